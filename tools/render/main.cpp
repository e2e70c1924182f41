// brambleway-render: streams a WAV file (or a built-in demo) through the VST3 or LV2 plug-in with a
// playing transport and writes the result as a WAV file.

#include "BlockSizes.h"
#include "Render.h"

#include <cstdint>
#include <iostream>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// The text printed for -h or --help. Each option it lists is one that parse accepts, and each
// default it names is applied either in parse or in the render.
constexpr const char* usage =
    R"(usage: brambleway-render [options]
  -i, --input FILE         WAV file to process (default: a built-in demo of a few bars)
      --sidechain FILE     WAV file fed to the side-chain input alongside the input (same sample rate)
      --midi FILE          standard MIDI file whose notes play during the render, as a clip from bar 1
                           at the render's tempos
  -o, --output FILE        WAV file to write (default: brambleway-demo.wav, or INPUT-brambleway.wav)
  -t, --tempo BPM          host tempo from bar 1, in quarter notes a minute (default 120)
      --tempo-at BAR[.BEAT]:BPM
                           the tempo from that position of the song on, e.g. 9:140 (repeatable)
      --meter N/D          the song's meter from bar 1 (default 4/4); D is 1, 2, 4, 8, 16 or 32
      --start BAR[.BEAT]   where in the song the input's first sample sits (default 1)
      --loop BAR[.BEAT]-BAR[.BEAT]
                           play from the loop's start again each time playback reaches its end
  -r, --sample-rate HZ     sample rate of the demo signal (default 48000)
  -b, --block-size N|random[:SEED]
                           samples per audio block (default 512); random: sizes from 1 to 2048 drawn
                           for each block, with an empty block now and then, the same in every
                           render with the same SEED (a whole number, default 20240917)
      --bars N             length of the demo in bars (default 4)
  -s, --set ID=VALUE       set a parameter in its own units, e.g. block00=1, Speed0=8n, CutOff0=800
      --step LINE:STEP=LEVEL,CHANCE,REPEATS
                           set a step's values: LINE 0-4, STEP 0-31, LEVEL and CHANCE in percent
                           (0-100), REPEATS 1-4, e.g. 0:4=70,50,2; with --set, in the order given;
                           into the pattern PATTERN asks for, or --edit-pattern's
      --seed N             the seed chance steps play by, a whole number from 0 to 2^64-1
      --at BAR[.BEAT]:ID=VALUE
                           change a parameter where a bar or beat of the song starts (counted
                           from 1), on that sample, e.g. 5:PATTERN=2, 3.2:block04=1
      --edit-pattern N     the block (--set blockLS=...) and --step settings after it write into
                           pattern N (1-16), whichever pattern plays; before it, into the pattern
                           PATTERN asks for; e.g. --edit-pattern 3 --set block00=1 --set PATTERN=3
      --preset NAME|NUMBER apply a stored preset (factory or the user's) before the settings: by
                           number, "Category/Name" or name (User/ for the user's own)
      --state FILE         load a saved state (from a host or --save-state) before the preset
      --save-state FILE    write the state once the settings are applied and the render is done
      --stopped            the host's transport stays stopped at --start
  -p, --plugin PATH        bundle to load (default: the one this build made)
      --format vst3|lv2    plug-in format (default: by the bundle's extension, else vst3)
      --list-presets       print the programs with their numbers as Category/Name, then stop
      --list-parameters    print every parameter with its range or choices and default, then stop
  -q, --quiet              no progress display
  -h, --help               this text
)";

// Everything parse fills from the command line: the render's options, plus the switches that
// decide whether main prints help, lists presets or parameters, or renders.
struct Arguments
{
    brambleway::RenderOptions options;
    bool quiet = false;
    bool help = false;
    // If both list switches are given, main lists the presets only, because it tests listPresets
    // first.
    bool listPresets = false;
    bool listParameters = false;
};

// Flags that take no value.
bool* switchFor(const juce::String& flag, Arguments& parsed)
{
    // Each switch maps to the bool it sets, so parse can handle every flag that takes no value
    // with one branch.
    if (flag == "-h" || flag == "--help")
        return &parsed.help;
    if (flag == "-q" || flag == "--quiet")
        return &parsed.quiet;
    if (flag == "--list-presets")
        return &parsed.listPresets;
    if (flag == "--list-parameters")
        return &parsed.listParameters;
    if (flag == "--stopped")
        return &parsed.options.stopped;
    // A null result tells parse that the flag is not a switch, so it takes the next argument as
    // the flag's value. An unknown flag also comes this way and is rejected further on.
    return nullptr;
}

// Only the characters are checked. The value is whatever getDoubleValue reads from the trimmed
// text, so "120" gives 120.0 and " 8.5 " gives 8.5.
juce::Result parseNumber(const juce::String& flag, const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly("+-0123456789.eE"))
        return juce::Result::fail(flag + " needs a number, not \"" + text + "\"");
    value = trimmed.getDoubleValue();
    return juce::Result::ok();
}

// The most that parseWhole reads: nine digits.
constexpr int noHighest = 999999999;

// A whole number within [lowest, highest]; what it is named in the message when it is not one.
juce::Result parseWhole(const juce::String& text, int lowest, int highest, const juce::String& what,
                        int& value)
{
    const auto trimmed = text.trim();
    // The nine-digit limit keeps getIntValue within int range, since 999999999 is below 2^31-1.
    // Signs are refused, so "-3" fails, while "0042" passes as 42.
    const bool whole = trimmed.isNotEmpty() && trimmed.length() <= 9 && trimmed.containsOnly("0123456789");
    // A text that is not a whole number leaves value at 0, so the caller never sees a partly read
    // number.
    value = whole ? trimmed.getIntValue() : 0;
    if (!whole || value < lowest || value > highest)
        return juce::Result::fail(what + " must be a whole number " +
                                  (highest == noHighest
                                       ? "of at least " + juce::String(lowest)
                                       : "from " + juce::String(lowest) + " to " + juce::String(highest)) +
                                  ", not \"" + text + "\"");
    return juce::Result::ok();
}

juce::Result parseStep(const juce::String& text, brambleway::StepSetting& step)
{
    const auto place = text.upToFirstOccurrenceOf("=", false, false);
    juce::StringArray values;
    values.addTokens(text.fromFirstOccurrenceOf("=", false, false), ",", "");
    if (!text.containsChar('=') || !place.containsChar(':') || values.size() != 3)
        return juce::Result::fail("--step needs LINE:STEP=LEVEL,CHANCE,REPEATS, not \"" + text + "\"");

    // Each tuple holds a piece of text, its inclusive range, its name for messages and the field
    // it fills. The first piece out of range ends the parse, and the fields before it have already
    // been written.
    for (const auto& [part, lowest, highest, what, value] :
         {std::tuple{place.upToFirstOccurrenceOf(":", false, false), 0, brambleway::numLines - 1, "line",
                     &step.line},
          std::tuple{place.fromFirstOccurrenceOf(":", false, false), 0, brambleway::numSteps - 1, "step",
                     &step.step},
          std::tuple{values[0], 0, 100, "level", &step.level},
          std::tuple{values[1], 0, 100, "chance", &step.chance},
          std::tuple{values[2], 1, 4, "repeats", &step.repeats}})
        if (auto result = parseWhole(part, lowest, highest, juce::String("--step ") + what, *value);
            result.failed())
            return result;
    return juce::Result::ok();
}

// BAR[.BEAT] of the meter; what names it in messages.
juce::Result parsePosition(const juce::String& text, const brambleway::Meter& meter, const juce::String& what,
                           brambleway::SongPosition& position)
{
    // A bar has no upper limit, but a beat must lie within the meter's numerator. With 3/4, "5.3"
    // is accepted and "5.4" is refused, so the meter has to be final before any position is read.
    if (auto result = parseWhole(text.upToFirstOccurrenceOf(".", false, false), 1, noHighest, what + " bar",
                                 position.bar);
        result.failed())
        return result;
    // A position without '.' means the bar's first beat, so "9" is read as bar 9, beat 1.
    position.beat = 1;
    if (!text.containsChar('.'))
        return juce::Result::ok();
    return parseWhole(text.fromFirstOccurrenceOf(".", false, false), 1, meter.numerator, what + " beat",
                      position.beat);
}

// BAR[.BEAT]:ID=VALUE; the ID and the value are checked against the plug-in once it is loaded.
juce::Result parseTimedSetting(const juce::String& text, const brambleway::Meter& meter,
                               brambleway::TimedSetting& timed)
{
    // Only the first ':' and the first '=' after it split the text. In "3.2:block04=1" the
    // position is bar 3, beat 2, the ID is "block04" and the value is "1". Any later '=' stays in
    // the value.
    const auto setting = text.fromFirstOccurrenceOf(":", false, false);
    const auto id = setting.upToFirstOccurrenceOf("=", false, false).trim();
    if (!text.containsChar(':') || !setting.containsChar('=') || id.isEmpty())
        return juce::Result::fail("--at needs BAR[.BEAT]:ID=VALUE, not \"" + text + "\"");
    if (auto result = parsePosition(text.upToFirstOccurrenceOf(":", false, false), meter, "--at", timed.at);
        result.failed())
        return result;

    timed.setting = {id, setting.fromFirstOccurrenceOf("=", false, false).trim()};
    // The whole argument is kept as it was given, next to its parsed parts.
    timed.argument = text;
    return juce::Result::ok();
}

// BAR[.BEAT]:BPM; the tempo's range is the render's to check, as for --tempo.
juce::Result parseTempoChange(const juce::String& text, const brambleway::Meter& meter,
                              brambleway::TempoChange& change)
{
    const juce::String flag = "--tempo-at";
    // For example, "9:140" gives bar 9, beat 1 and 140 BPM. The BPM text goes through parseNumber
    // like --tempo does.
    if (!text.containsChar(':'))
        return juce::Result::fail(flag + " needs BAR[.BEAT]:BPM, not \"" + text + "\"");
    if (auto result = parsePosition(text.upToFirstOccurrenceOf(":", false, false), meter, flag, change.at);
        result.failed())
        return result;
    return parseNumber(flag, text.fromFirstOccurrenceOf(":", false, false), change.bpm);
}

// BAR[.BEAT]-BAR[.BEAT]
juce::Result parseLoop(const juce::String& text, const brambleway::Meter& meter, brambleway::SongLoop& loop)
{
    // The split is at the first '-'. A position can never contain one, because parseWhole refuses
    // signs. "5-9" gives a start of 5.1 and an end of 9.1, and the two are not compared here.
    if (!text.containsChar('-'))
        return juce::Result::fail("--loop needs BAR[.BEAT]-BAR[.BEAT], not \"" + text + "\"");
    if (auto result =
            parsePosition(text.upToFirstOccurrenceOf("-", false, false), meter, "--loop start", loop.start);
        result.failed())
        return result;
    return parsePosition(text.fromFirstOccurrenceOf("-", false, false), meter, "--loop end", loop.end);
}

// N/D
juce::Result parseMeter(const juce::String& text, brambleway::Meter& meter)
{
    if (!text.containsChar('/'))
        return juce::Result::fail("--meter needs N/D, e.g. 3/4 or 7/8, not \"" + text + "\"");
    // The numerator is both the count of beats in a bar and the highest beat that parsePosition
    // accepts.
    if (auto result = parseWhole(text.upToFirstOccurrenceOf("/", false, false), 1, noHighest,
                                 "--meter numerator", meter.numerator);
        result.failed())
        return result;
    const auto denominator = text.fromFirstOccurrenceOf("/", false, false);
    // A denominator that is not a number at all gets the same list of allowed values as an
    // unsupported one such as 3.
    if (parseWhole(denominator, 1, noHighest, "--meter denominator", meter.denominator).failed() ||
        !brambleway::Meter::isDenominator(meter.denominator))
        return juce::Result::fail("--meter denominator must be 1, 2, 4, 8, 16 or 32, not \"" + denominator +
                                  "\"");
    return juce::Result::ok();
}

// The options that name song positions, read once the meter is known wherever --meter stands.
bool isPlaced(const juce::String& flag)
{
    // These four flags are collected during the main loop and parsed only after it. That way
    // "--start 2.5 --meter 5/4" works: the beat is checked against 5, not the default 4.
    return flag == "--start" || flag == "--at" || flag == "--tempo-at" || flag == "--loop";
}

juce::Result parsePlaced(const juce::String& flag, const juce::String& value,
                         brambleway::RenderOptions& options)
{
    // By the time this runs, options.meter holds the last --meter given, or the default.
    const auto& meter = options.meter;
    if (flag == "--start")
        return parsePosition(value, meter, flag, options.start);
    // emplace replaces any earlier loop, so the last --loop wins. --tempo-at and --at are
    // different: each one adds an entry in command-line order.
    if (flag == "--loop")
        return parseLoop(value, meter, options.loop.emplace());
    if (flag == "--tempo-at")
        return parseTempoChange(value, meter, options.tempoChanges.emplace_back());
    // parsePlaced is only reached for isPlaced flags, so the remaining case here is --at.
    return parseTimedSetting(value, meter, options.automation.emplace_back());
}

// A seed of 64 bits; what names it in the message when it is not one.
juce::Result parseSeed(const juce::String& text, const juce::String& what, std::uint64_t& seed)
{
    const auto trimmed = text.trim();
    bool valid = trimmed.isNotEmpty() && trimmed.containsOnly("0123456789");
    seed = 0;
    for (auto p = trimmed.getCharPointer(); valid && !p.isEmpty(); ++p)
    {
        const auto digit = (std::uint64_t)(*p - '0');
        // Before the multiply, the check makes sure seed*10+digit cannot pass UINT64_MAX. At seed
        // 1844674407370955161, digit 5 gives exactly the maximum, while digit 6 fails because
        // (UINT64_MAX-6)/10 is 1844674407370955160.
        valid = seed <= (UINT64_MAX - digit) / 10;
        seed = seed * 10 + digit;
    }
    if (!valid)
        return juce::Result::fail(what + " must be a whole number from 0 to 18446744073709551615, not \"" +
                                  text + "\"");
    return juce::Result::ok();
}

// N, or random[:SEED] for sizes drawn afresh for every block.
juce::Result parseBlockSize(const juce::String& flag, const juce::String& text,
                            brambleway::RenderOptions& options)
{
    const auto trimmed = text.trim();
    // Plain "random" uses BlockSizes' default seed, and "random:N" uses N. Both leave blockSize as
    // it was.
    if (trimmed == "random")
    {
        options.randomBlocks = brambleway::BlockSizes::defaultSeed;
        return juce::Result::ok();
    }
    if (trimmed.startsWith("random:"))
        return parseSeed(trimmed.fromFirstOccurrenceOf(":", false, false), flag + " random seed",
                         options.randomBlocks.emplace());
    double number = 0.0;
    if (parseNumber(flag, text, number).failed())
        return juce::Result::fail(flag + " needs a number or random[:SEED], not \"" + text + "\"");
    // The number is truncated toward zero, so "300.9" gives 300. No range is checked here.
    options.blockSize = (int) number;
    // Clearing randomBlocks lets a later fixed size override an earlier "random". Whichever -b
    // comes last decides.
    options.randomBlocks.reset();
    return juce::Result::ok();
}

// parse walks the arguments once. A switch sets its bool; any other flag consumes the next
// argument. Most values overwrite earlier ones, while --set, --step, --edit-pattern and --seed all
// append to a single settings list in the order given. Positions are parsed at the end, and then
// the plug-in, format and output defaults are filled in.
juce::Result parse(const juce::StringArray& args, Arguments& parsed)
{
    auto& options = parsed.options;
    // The format is kept apart from options until the loop ends, so an explicit --format can win
    // over the bundle's extension.
    std::optional<brambleway::PluginFormat> format;
    std::vector<std::pair<juce::String, juce::String>> placed; // flag and value, in order

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (auto* on = switchFor(flag, parsed))
        {
            *on = true;
            continue;
        }
        // When an argument has no following value, a dash-led one is reported as a flag missing
        // its value. Anything else is reported as a stray argument.
        if (i + 1 >= args.size())
            return juce::Result::fail(flag.startsWith("-") ? flag + " needs a value"
                                                           : "unexpected argument: " + flag);

        // The next argument is always the value, even if it starts with '-', so "--tempo -5"
        // reaches parseNumber with "-5".
        const auto value = args[++i];
        // File options are resolved against the current directory, so a relative path like
        // "in.wav" names a file there.
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        double number = 0.0;
        juce::Result result = juce::Result::ok();

        if (flag == "-i" || flag == "--input")
            options.input = cwd.getChildFile(value);
        else if (flag == "--sidechain")
            options.sidechain = cwd.getChildFile(value);
        else if (flag == "--midi")
            options.midi = cwd.getChildFile(value);
        else if (flag == "-o" || flag == "--output")
            options.output = cwd.getChildFile(value);
        else if (flag == "-p" || flag == "--plugin")
            options.plugin = cwd.getChildFile(value);
        else if (flag == "--format")
        {
            format = brambleway::formatNamed(value);
            if (!format.has_value())
                result = juce::Result::fail("--format must be vst3 or lv2, not \"" + value + "\"");
        }
        else if (flag == "--preset")
            options.preset = value;
        else if (flag == "--state")
            options.state = cwd.getChildFile(value);
        else if (flag == "--save-state")
            options.saveState = cwd.getChildFile(value);
        else if (flag == "-t" || flag == "--tempo")
            result = parseNumber(flag, value, options.tempo);
        else if (flag == "-r" || flag == "--sample-rate")
            result = parseNumber(flag, value, options.sampleRate);
        else if (flag == "-b" || flag == "--block-size")
            result = parseBlockSize(flag, value, options);
        else if (flag == "--bars")
        {
            // The number is truncated and then checked, so "4.9" gives 4 bars. Numbers that
            // truncate below 1 or above 256 are refused.
            result = parseNumber(flag, value, number);
            options.demoBars = (int) number;
            if (result.wasOk() && (options.demoBars < 1 || options.demoBars > 256))
                result = juce::Result::fail("--bars must be between 1 and 256");
        }
        else if (flag == "-s" || flag == "--set")
        {
            // The ID before the first '=' must not be empty. Both the ID and the value are
            // trimmed, so "CutOff0 = 800" sets CutOff0 to "800".
            if (!value.containsChar('=') || value.upToFirstOccurrenceOf("=", false, false).isEmpty())
                return juce::Result::fail(flag + " needs ID=VALUE, not \"" + value + "\"");
            options.settings.push_back(
                brambleway::ParameterSetting{value.upToFirstOccurrenceOf("=", false, false).trim(),
                                             value.fromFirstOccurrenceOf("=", false, false).trim()});
        }
        else if (flag == "--step")
        {
            // The step is stored before its result is checked. If the parse failed, parse returns
            // anyway right after the chain of branches.
            brambleway::StepSetting step;
            result = parseStep(value, step);
            options.settings.push_back(step);
        }
        else if (flag == "--meter")
            result = parseMeter(value, options.meter);
        else if (isPlaced(flag))
            placed.emplace_back(flag, value);
        else if (flag == "--edit-pattern")
        {
            brambleway::PatternChoice choice;
            result = parseWhole(value, 1, brambleway::numPatterns, flag, choice.pattern);
            // The command line counts patterns from 1, but the setting stores them from 0, so
            // "--edit-pattern 3" stores 2.
            --choice.pattern;
            options.settings.push_back(choice);
        }
        else if (flag == "--seed")
        {
            brambleway::SeedSetting seed;
            result = parseSeed(value, flag, seed.seed);
            options.settings.push_back(seed);
        }
        else
            return juce::Result::fail("unknown option: " + flag);

        if (result.failed())
            return result;
    }

    // Placed options are parsed in the order they were given, now that the meter is final.
    for (const auto& [flag, value] : placed)
        if (auto result = parsePlaced(flag, value, options); result.failed())
            return result;

    // The bundle names its format; without one, the bundle this build made in the format asked for.
    if (options.plugin == juce::File())
        options.plugin = juce::File(format == brambleway::PluginFormat::lv2 ? BRAMBLEWAY_LV2_BUNDLE_PATH
                                                                            : BRAMBLEWAY_BUNDLE_PATH);
    // The format comes from --format first, then from the bundle's extension, then falls back to
    // VST3. Without --plugin, the bundle chosen just above already matches the format asked for.
    options.format =
        format.value_or(brambleway::formatOf(options.plugin).value_or(brambleway::PluginFormat::vst3));

    // With no input, the output goes to brambleway-demo.wav in the current directory. With input
    // /x/song.wav, it goes to /x/song-brambleway.wav beside the input.
    if (options.output == juce::File())
        options.output = options.input == juce::File()
                             ? juce::File::getCurrentWorkingDirectory().getChildFile("brambleway-demo.wav")
                             : options.input.getSiblingFile(options.input.getFileNameWithoutExtension() +
                                                            "-brambleway.wav");
    return juce::Result::ok();
}

void showProgress(double fraction)
{
    // The last percent written is kept across calls, so the line is only rewritten when the whole
    // percent changes. Starting at -1 makes 0% the first output.
    static int shown = -1;
    // The value is truncated, so 0.999 shows as 99%.
    const int percent = (int) (fraction * 100.0);
    if (percent != shown)
    {
        shown = percent;
        // '\r' returns to the start of the line, so each percent overwrites the one before it.
        std::cerr << "\rrendering " << percent << "%" << std::flush;
    }
}
} // namespace

int main(int argc, char* argv[])
{
    // JUCE is set up before any plug-in is loaded and stays set up until main returns.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    // argv[0] is skipped, and each argument is read as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    Arguments parsed;
    if (auto result = parse(args, parsed); result.failed())
    {
        std::cerr << "brambleway-render: " << result.getErrorMessage() << " (see --help)\n";
        // Exit code 2 means the command line was wrong, 1 means listing or rendering failed, and 0
        // means success.
        return 2;
    }
    // Help is only checked after parsing, so an invalid option is reported even when --help is
    // present.
    if (parsed.help)
    {
        std::cout << usage;
        return 0;
    }

    if (parsed.listPresets || parsed.listParameters)
    {
        juce::StringArray lines;
        // Listing only needs the parsed options, so it can run with a different plug-in, e.g. with
        // --plugin or --format.
        const auto listed = parsed.listPresets ? brambleway::listPresets(parsed.options, lines)
                                               : brambleway::listParameters(parsed.options, lines);
        if (listed.failed())
        {
            std::cerr << "brambleway-render: " << listed.getErrorMessage() << "\n";
            return 1;
        }
        std::cout << lines.joinIntoString("\n") << "\n";
        return 0;
    }

    // Progress only when someone is watching a terminal.
    if (!parsed.quiet && isatty(STDERR_FILENO) != 0)
        parsed.options.progress = showProgress;

    brambleway::RenderSummary summary;
    const auto result = brambleway::render(parsed.options, summary);
    // The fourteen spaces blank out a progress line as long as "rendering 100%" before the summary
    // is printed.
    if (parsed.options.progress)
        std::cerr << "\r              \r";
    if (result.failed())
    {
        std::cerr << "brambleway-render: " << result.getErrorMessage() << "\n";
        return 1;
    }

    // The summary goes to stdout and errors go to stderr. Seconds get two decimals, the sample
    // rate none and the levels one. For example: "8.00 s, 2 ch at 48000 Hz, peak -3.2 dBFS, RMS
    // -15.4 dBFS -> /path/out.wav".
    std::cout << juce::String(summary.seconds, 2) << " s, " << summary.channels << " ch at "
              << juce::String(summary.sampleRate, 0) << " Hz, peak " << juce::String(summary.peakDb, 1)
              << " dBFS, RMS " << juce::String(summary.rmsDb, 1) << " dBFS -> "
              << parsed.options.output.getFullPathName() << "\n";
    return 0;
}
