// The LV2 bundle given the host's time through lilv, as lilv-based hosts load it: time:Position objects as
// Ardour 7 writes them (the bar and the beat in the bar, no beat from the song's start), sent as seldom as
// a host may, when the transport starts or something changes, at any frame of a block. JUCE's own LV2
// hosting, which the other host tests use, sends a whole position on every block and would hide a play
// head that needs one.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{
const std::string pluginUri = "https://brambleway.audio/plugins/brambleway";
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 1024;

class UridMap
{
public:
    LV2_URID map(const char* uri) { return urids.emplace(uri, (LV2_URID) (urids.size() + 1)).first->second; }

    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle self, const char* uri)
                         { return static_cast<UridMap*>(self)->map(uri); }};

private:
    std::map<std::string, LV2_URID> urids;
};

// An atom sequence port's buffer, which the host fills (an input) or the plug-in writes (an output).
struct SequenceBuffer
{
    explicit SequenceBuffer(size_t capacity) : words(capacity / sizeof(std::uint64_t)) {}

    void* data() { return words.data(); }
    size_t capacity() const { return words.size() * sizeof(std::uint64_t); }

    std::vector<std::uint64_t> words; // atoms are 64-bit aligned
};

// Where a session plays from, as bar and beat in the bar (both counted from 0) at 90 bpm in 4/4.
struct SessionPoint
{
    std::int64_t bar;
    double barBeat;
};

constexpr double sessionTempo = 90.0;
constexpr int samplesPerBeat = 32000; // at 90 bpm and 48 kHz

// The built bundle, instantiated through lilv and connected as Ardour connects it: both audio channels,
// the control input and output, the latency, free-wheeling and enabled ports, and the time input.
class LilvHost
{
public:
    LilvHost()
    {
        auto* bundle = lilv_new_file_uri(world, nullptr, BRAMBLEWAY_LV2_BUNDLE_PATH "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        auto* uri = lilv_new_uri(world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        if (plugin == nullptr)
            return;
        instance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
        if (instance == nullptr)
            return;
        connectPorts();
        lilv_instance_activate(instance);
    }

    ~LilvHost()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        lilv_world_free(world);
    }

    bool isReady() const { return instance != nullptr; }
    LV2_URID map(const char* uri) { return urids.map(uri); }

    // The port a message goes to, for the block the next run plays.
    LV2_Atom_Forge& input(const std::string& symbol) { return inputs.at(symbol).forge; }

    // As an LV2 host's generic controls set the plug-in's parameters (Ardour's among them), in plain values.
    void setParameter(const std::string& id, float value)
    {
        auto& forge = input("in");
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &object, 0, map(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, map((pluginUri + ":" + id).c_str()));
        lv2_atom_forge_key(&forge, map(LV2_PATCH__value));
        lv2_atom_forge_float(&forge, value);
        lv2_atom_forge_pop(&forge, &object);
    }

    // A time:Position with the keys, types and order of Ardour 7.3's.
    void sendPosition(const std::string& port, int offset, std::int64_t frame, float speed,
                      SessionPoint point)
    {
        auto& forge = input(port);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, offset);
        lv2_atom_forge_object(&forge, &object, 0, map(LV2_TIME__Position));
        lv2_atom_forge_key(&forge, map(LV2_TIME__frame));
        lv2_atom_forge_long(&forge, frame);
        lv2_atom_forge_key(&forge, map(LV2_TIME__speed));
        lv2_atom_forge_float(&forge, speed);
        lv2_atom_forge_key(&forge, map(LV2_TIME__barBeat));
        lv2_atom_forge_float(&forge, (float) point.barBeat);
        lv2_atom_forge_key(&forge, map(LV2_TIME__bar));
        lv2_atom_forge_long(&forge, point.bar);
        lv2_atom_forge_key(&forge, map(LV2_TIME__beatUnit));
        lv2_atom_forge_int(&forge, 4);
        lv2_atom_forge_key(&forge, map(LV2_TIME__beatsPerBar));
        lv2_atom_forge_float(&forge, 4.0f);
        lv2_atom_forge_key(&forge, map(LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float(&forge, (float) sessionTempo);
        lv2_atom_forge_pop(&forge, &object);
    }

    // Runs one block of a steady input on both channels and appends the first output channel to output.
    void run(int numSamples, float input, std::vector<float>& output)
    {
        for (auto& channel : audioIn)
            std::fill(channel.begin(), channel.begin() + numSamples, input);
        auto* out = static_cast<LV2_Atom_Sequence*>(controlOut.data());
        out->atom.type = 0;
        out->atom.size = (std::uint32_t)(controlOut.capacity() - sizeof(LV2_Atom));
        lilv_instance_run(instance, (std::uint32_t) numSamples);
        output.insert(output.end(), audioOut[0].begin(), audioOut[0].begin() + numSamples);
        for (auto& [symbol, port] : inputs)
            port.begin(urids);
    }

private:
    struct Input
    {
        Input() : buffer(1 << 16) {}
        void begin(UridMap& map)
        {
            lv2_atom_forge_init(&forge, &map.feature);
            lv2_atom_forge_set_buffer(&forge, static_cast<std::uint8_t*>(buffer.data()), buffer.capacity());
            lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        }

        SequenceBuffer buffer;
        LV2_Atom_Forge forge;
        LV2_Atom_Forge_Frame sequence;
    };

    void connectPorts()
    {
        const auto connect = [this](const char* symbol, void* data)
        {
            auto* node = lilv_new_string(world, symbol);
            const auto* port = lilv_plugin_get_port_by_symbol(plugin, node);
            lilv_node_free(node);
            ASSERT_NE(port, nullptr) << symbol;
            lilv_instance_connect_port(instance, lilv_port_get_index(plugin, port), data);
        };
        connect("audio_in_1", audioIn[0].data());
        connect("audio_in_2", audioIn[1].data());
        connect("audio_out_1", audioOut[0].data());
        connect("audio_out_2", audioOut[1].data());
        connect("latency", &latency);
        connect("freeWheeling", &freeWheeling);
        connect("enabled", &enabled);
        connect("out", controlOut.data());
        for (const auto* symbol : {"in", "time"})
        {
            auto& port = inputs[symbol];
            port.begin(urids);
            connect(symbol, port.buffer.data());
        }
    }

    UridMap urids;
    std::int64_t maxBlock = maxBlockSize;
    LV2_Options_Option options[2]{{LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength),
                                   sizeof(maxBlock), urids.map(LV2_ATOM__Long), &maxBlock},
                                  {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature mapFeature{LV2_URID__map, &urids.feature};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    LV2_Feature boundedBlocks{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    std::array<const LV2_Feature*, 4> features{&mapFeature, &optionsFeature, &boundedBlocks, nullptr};

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::array<std::vector<float>, 2> audioIn{std::vector<float>(maxBlockSize),
                                              std::vector<float>(maxBlockSize)};
    std::array<std::vector<float>, 2> audioOut{std::vector<float>(maxBlockSize),
                                               std::vector<float>(maxBlockSize)};
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    SequenceBuffer controlOut{1 << 17};
    std::map<std::string, Input> inputs;
};

// Samples where the output starts to sound after silence: from the first sample, which is silent while
// the transport stands.
std::vector<int> soundStarts(const std::vector<float>& output)
{
    std::vector<int> starts;
    for (size_t i = 0; i < output.size(); ++i)
        if (output[i] != 0.0f && (i == 0 || output[i - 1] == 0.0f))
            starts.push_back((int) i);
    return starts;
}

struct PlayCase
{
    const char* name;
    const char* port; // the input Ardour sends time to: "time", or "in" on a track with MIDI
    int blockSize;
    int playBlock;       // the block in which the transport starts rolling
    int offset;          // the frame of that block at which it does, and where its message lies
    SessionPoint from;   // where in the session it rolls from
    int resendEvery;     // blocks between later messages (the same timeline), 0 for none
    bool stoppedAtFirst; // a stopped position in the first block, as after a locate
};
} // namespace

// Line 1 gates a steady input on blocks 0, 4, 8 and 12 of its sixteen sixteenths: a gate opens on every
// beat. The plug-in's clock starts every line on the first sample of the block in which the host starts
// playing, so the gates open there and every 32000 samples after it at 90 bpm (24000 would be the 120
// bpm the plug-in assumes without a tempo), however seldom the host speaks.
TEST(Lv2HostTime, GatesOpenOnThePlayStartAndEveryBeatAtTheSessionsTempo)
{
    const PlayCase cases[] = {
        {"from 1|1|0, one message at the block's first frame", "time", 512, 20, 0, {0, 0.0}, 0, false},
        {"from 3|2|0, one message 137 frames into the block", "time", 512, 20, 137, {2, 1.0}, 0, false},
        {"after a locate, then a message every 50 blocks", "time", 512, 30, 300, {7, 2.5}, 50, true},
        {"on a track with MIDI: time on the control input", "in", 256, 41, 17, {0, 0.0}, 0, true},
        {"blocks of 1000, a message in the last frame", "time", 1000, 11, 999, {1, 3.0}, 97, false},
    };
    constexpr int beats = 12;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LilvHost host;
        ASSERT_TRUE(host.isReady()) << BRAMBLEWAY_LV2_BUNDLE_PATH;

        const int playStart = c.playBlock * c.blockSize;
        const int rollStart = playStart + c.offset;
        const std::int64_t fromFrame =
            (std::int64_t)((c.from.bar * 4 + c.from.barBeat) * samplesPerBeat) + 5; // a hair past it
        const auto sessionAt = [&](int sample)
        {
            const double beat =
                c.from.bar * 4 + c.from.barBeat + (double) (sample - rollStart) / samplesPerBeat;
            const auto bar = (std::int64_t)(beat / 4.0);
            return SessionPoint{bar, beat - (double) bar * 4.0};
        };

        std::vector<float> output;
        const int length = playStart + beats * samplesPerBeat;
        for (int block = 0; block * c.blockSize < length; ++block)
        {
            const int start = block * c.blockSize;
            if (block == 0)
            {
                for (const auto* id : {"block00", "block04", "block08", "block012"})
                    host.setParameter(id, 1.0f);
                host.setParameter("EFFECT0", 0.0f); // NO EFFECT
                if (c.stoppedAtFirst)
                    host.sendPosition(c.port, 0, fromFrame, 0.0f, c.from);
            }
            if (block == c.playBlock)
                host.sendPosition(c.port, c.offset, fromFrame, 1.0f, c.from);
            else if (block > c.playBlock && c.resendEvery > 0 && (block - c.playBlock) % c.resendEvery == 0)
                host.sendPosition(c.port, c.offset, fromFrame + start + c.offset - rollStart, 1.0f,
                                  sessionAt(start + c.offset));
            host.run(std::min(c.blockSize, length - start), 0.5f, output);
        }

        std::vector<int> expected;
        for (int beat = 0; beat < beats; ++beat)
            expected.push_back(playStart + beat * samplesPerBeat);
        EXPECT_EQ(soundStarts(output), expected);
    }
}
