#include "PresetFunctions.h"
#include "ParameterLayout.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

BramblewayProgram::BramblewayProgram(juce::String presetName)
    : automation((size_t) numLines, std::vector<AutomationLine>((size_t) valueTreeNames.size())),
      name(std::move(presetName))
{
    values.reserve(parameterDescriptions().size());
    for (const auto& parameter : parameterDescriptions())
        values.push_back(parameter.spec.defaultFor(parameter.line));
}

namespace presets
{
namespace
{
juce::String blockKey(int line, int block)
{
    return valueTreeNames[Stem::block] + juce::String(line) + juce::String(block);
}

juce::String valueKey(int stem, int line)
{
    return valueTreeNames[stem] + juce::String(line);
}

// Ambiguity follows from the table itself: two stems that differ only by trailing digits.
bool extendsByDigits(const juce::String& longer, const juce::String& shorter)
{
    return longer.length() > shorter.length() && longer.startsWith(shorter) &&
           longer.substring(shorter.length()).containsOnly("0123456789");
}

bool computeAmbiguity(int stem)
{
    const auto& name = valueTreeNames[stem];
    for (const auto& other : valueTreeNames)
        if (extendsByDigits(other, name) || extendsByDigits(name, other))
            return true;
    return false;
}

// Keys no reader before step values, or patterns, looked up: no stem is named so, and none starts with
// ptrSTR.
const juce::String stepValuesKey{"StepValues"}, seedKey{"StepSeed"}, patternsKey{"Patterns"},
    categoryKey{"Category"};

// The parameters appended after the first set, in host order, which is their order in the file too.
template <typename Visit> void forEachAppended(Visit&& visit)
{
    const auto& all = parameterDescriptions();
    for (auto i = (size_t) numFirstParameters; i < all.size(); ++i)
        visit(all[i]);
}

// A block's place in a record. The file holds blocks as whole numbers; reading one truncates toward zero.
size_t blockPlace(int line, int block)
{
    return (size_t) describedParameter(blockKey(line, block))->position;
}

void writeProgram(juce::DynamicObject& object, const BramblewayProgram& program)
{
    object.setProperty("PresetName", program.name);
    // Only factory records carry the key, so the user's records are written as they always were.
    if (program.category.isNotEmpty())
        object.setProperty(categoryKey, program.category);
    for (int k = 0; k < numStems; ++k)
    {
        const auto& stem = valueTreeNames[k];
        if (k == Stem::block)
        {
            for (int line = 0; line < numLines; ++line)
                for (int block = 0; block < numBlocks; ++block)
                    object.setProperty(blockKey(line, block), (int) program.values[blockPlace(line, block)]);
            continue;
        }
        if (isGlobalStem(k))
        {
            object.setProperty(stem, (double) plainValueIn(program, describedStem(k, 0)));
            continue;
        }
        for (int line = 0; line < numLines; ++line)
        {
            const auto& points = program.automation[(size_t) line][(size_t) k];
            object.setProperty(valueKey(k, line), (double) plainValueIn(program, describedStem(k, line)));
            object.setProperty(countKey(k, line), (double) points.size());
            for (size_t p = 0; p < points.size(); ++p)
            {
                object.setProperty(pointKey(k, line, (int) p, 'x'), (double) points[p].x);
                object.setProperty(pointKey(k, line, (int) p, 'y'), (double) points[p].y);
            }
        }
    }

    for (int k = 0; k < numStems; ++k)
        if (hasAmbiguousKeys(k) && !isGlobalStem(k))
            for (int line = 0; line < numLines; ++line)
                object.setProperty(exactKey(k, line),
                                   encodeExact(program.automation[(size_t) line][(size_t) k]));

    forEachAppended([&](const ParameterDescription& parameter)
                    { object.setProperty(parameter.id, (double) plainValueIn(program, parameter)); });

    if (const auto steps = stepRecords::toJson(program.steps); steps.size() > 0)
        object.setProperty(stepValuesKey, steps);
    if (program.seed)
        object.setProperty(seedKey, stepRecords::seedText(*program.seed));
    // Even with every pattern empty: without the key, a record is read as one from before patterns.
    object.setProperty(patternsKey, stepRecords::patternsToJson(program.patterns));
}

// A record's keys, each found in one step. A record holds a few thousand keys, and the framework's
// object looks each one up by walking them all: reading a bank of presets that way took seconds, on every
// instance a host loads.
class RecordKeys
{
public:
    explicit RecordKeys(const juce::var& object)
    {
        if (auto* properties = object.getDynamicObject())
            for (const auto& property : properties->getProperties())
                values.emplace(property.name.toString(), &property.value);
    }

    // A missing key reads as a void var, as the framework's lookup gives.
    const juce::var& getProperty(const juce::String& key) const
    {
        const auto found = values.find(key);
        return found != values.end() ? *found->second : missing;
    }
    bool hasProperty(const juce::String& key) const { return values.count(key) > 0; }

private:
    std::unordered_map<juce::String, const juce::var*> values;
    const juce::var missing;
};

AutomationLine readAutomation(const RecordKeys& object, int k, int line)
{
    if (hasAmbiguousKeys(k))
        if (auto exact = decodeExact(object.getProperty(exactKey(k, line)).toString());
            exact && !exact->empty())
            return *exact;

    const float n = (float) (double) object.getProperty(countKey(k, line));
    if (n == 0.0f)
        return defaultAutomationLine();
    if (!(n > 0.0f))
        return {};
    // A fractional count rounds up: points are read while their index is below it.
    const int count = (int) std::ceil(juce::jmin(n, (float) maxBreakpoints));
    return readBreakpoints(k, line, count,
                           [&object](const juce::String& key)
                           { return (float) (double) object.getProperty(key); });
}

// FNV-1a, 64 bits.
class Hash
{
public:
    void add(const void* data, size_t size)
    {
        for (auto* byte = static_cast<const unsigned char*>(data); size > 0; --size, ++byte)
            value = (value ^ *byte) * 1099511628211ull;
    }
    template <typename Plain> void add(Plain item) { add(&item, sizeof(item)); }
    std::uint64_t value = 14695981039346656037ull;
};

// A writer that holds the lock this long has hung: changing nothing beats freezing the editor.
constexpr int lockTimeoutMs = 10000;

// Locks taken with fcntl belong to the whole process and any close releases them, so the instances of
// one process exclude each other here first, and only one of them holds a lock object at a time.
std::mutex& inProcessLock()
{
    static std::mutex mutex;
    return mutex;
}

juce::String lockName(const juce::File& file)
{
    return "Brambleway-presets-" + juce::String::toHexString(file.getFullPathName().hashCode64());
}

BramblewayProgram readProgram(const juce::var& record)
{
    const RecordKeys object(record);
    BramblewayProgram program(object.getProperty("PresetName").toString());
    program.category = object.getProperty(categoryKey).toString();
    const auto number = [&object](const juce::String& key)
    { return (float) (double) object.getProperty(key); };

    for (int k = 0; k < numStems; ++k)
    {
        if (k == Stem::block)
        {
            for (int line = 0; line < numLines; ++line)
                for (int block = 0; block < numBlocks; ++block)
                    program.values[blockPlace(line, block)] = (float) (int) number(blockKey(line, block));
            continue;
        }
        if (isGlobalStem(k))
        {
            storePlainValue(program, describedStem(k, 0), number(valueTreeNames[k]));
            continue;
        }
        for (int line = 0; line < numLines; ++line)
        {
            storePlainValue(program, describedStem(k, line), number(valueKey(k, line)));
            program.automation[(size_t) line][(size_t) k] = readAutomation(object, k, line);
        }
    }
    // Older records lack these keys and keep the defaults.
    forEachAppended(
        [&](const ParameterDescription& parameter)
        {
            if (object.hasProperty(parameter.id))
                storePlainValue(program, parameter, number(parameter.id));
        });
    program.steps = stepRecords::fromJson(object.getProperty(stepValuesKey));
    program.seed = stepRecords::parseSeed(object.getProperty(seedKey).toString());
    if (const auto& patterns = object.getProperty(patternsKey); patterns.isArray())
        program.patterns = stepRecords::patternsFromJson(patterns);
    else
        program.patterns = stepRecords::firstPatternOf(
            [&program](int line, int step) { return program.values[blockPlace(line, step)] == 1.0f; },
            program.steps);
    return program;
}
} // namespace

BramblewayProgram asStored(const BramblewayProgram& program)
{
    const juce::var object(new juce::DynamicObject());
    writeProgram(*object.getDynamicObject(), program);
    return readProgram(object);
}

float plainValueIn(const BramblewayProgram& program, const ParameterDescription& parameter)
{
    return program.values[(size_t) parameter.position];
}

void storePlainValue(BramblewayProgram& program, const ParameterDescription& parameter, float plain)
{
    program.values[(size_t) parameter.position] = plain;
}

juce::String countKey(int stem, int line)
{
    return ptrSTR + valueTreeNames[stem] + juce::String(line);
}

juce::String pointKey(int stem, int line, int point, char axis)
{
    return countKey(stem, line) + juce::String(point) + juce::String::charToString((juce::juce_wchar) axis);
}

bool hasAmbiguousKeys(int stem)
{
    static const auto table = []
    {
        std::array<bool, numStems> ambiguous{};
        for (int k = 0; k < numStems; ++k)
            ambiguous[(size_t) k] = computeAmbiguity(k);
        return ambiguous;
    }();
    return stem >= 0 && stem < numStems && table[(size_t) stem];
}

// "ModExact" never begins a count or point key: no stem starts with "Exact".
juce::String exactKey(int stem, int line)
{
    return ptrSTR + "Exact_" + valueTreeNames[stem] + "_" + juce::String(line);
}

juce::String encodeExact(const AutomationLine& points)
{
    // A var prints a double in its shortest form that reads back exactly.
    const auto number = [](float value) { return juce::var((double) value).toString(); };
    juce::String text(juce::String((int) points.size()));
    for (const auto& point : points)
        text << ' ' << number(point.x) << ' ' << number(point.y);
    return text;
}

std::optional<AutomationLine> decodeExact(const juce::String& text)
{
    // A curve is digits, signs, points, exponents and spaces. Anything else is damage, bytes that are no
    // text among it, and those the splitting below would step past the end of.
    const char* raw = text.toRawUTF8();
    if (raw[std::strspn(raw, "0123456789.+-eE ")] != '\0')
        return std::nullopt;
    juce::StringArray tokens;
    tokens.addTokens(text, " ", "");
    tokens.removeEmptyStrings();
    // A count with more digits than the largest allowed one is damage, and would not fit an int.
    static const int maxCountDigits = juce::String(maxBreakpoints).length();
    if (tokens.isEmpty() || !tokens[0].containsOnly("0123456789") || tokens[0].length() > maxCountDigits)
        return std::nullopt;

    const int count = tokens[0].getIntValue();
    if (count > maxBreakpoints || tokens.size() != 1 + 2 * count)
        return std::nullopt;

    AutomationLine points;
    points.reserve((size_t) count);
    for (int p = 0; p < count; ++p)
        points.emplace_back((float) tokens[1 + 2 * p].getDoubleValue(),
                            (float) tokens[2 + 2 * p].getDoubleValue());
    return points;
}

juce::var toJson(const std::vector<BramblewayProgram>& programs)
{
    juce::Array<juce::var> list;
    for (const auto& program : programs)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        writeProgram(*object, program);
        list.add(juce::var(object.release()));
    }
    auto top = std::make_unique<juce::DynamicObject>();
    top->setProperty("Presets", list);
    return juce::var(top.release());
}

std::vector<BramblewayProgram> fromJson(const juce::var& json)
{
    std::vector<BramblewayProgram> programs;
    if (const auto* list = json.getProperty("Presets", {}).getArray())
        for (const auto& object : *list)
            programs.push_back(readProgram(object));
    return programs;
}

std::vector<BramblewayProgram> readFile(const juce::File& file)
{
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return {};
    // The text ends at the first zero byte; whatever follows it is ignored.
    return fromJson(juce::JSON::parse(stream.readString()));
}

bool writeFile(const juce::File& file, const std::vector<BramblewayProgram>& programs)
{
    const auto text = juce::JSON::toString(toJson(programs), false, 15);

    juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream stream(temporary.getFile());
        if (!stream.openedOk() || !stream.writeString(text))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    ::chmod(temporary.getFile().getFullPathName().toRawUTF8(), 0644);
    return temporary.overwriteTargetFileWithTemporary();
}

std::optional<Stamp> stamp(const juce::File& file)
{
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return Stamp{(std::uint64_t) info.st_ino, (std::uint64_t) info.st_size,
                 (std::int64_t) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec};
}

std::uint64_t fingerprint(const BramblewayProgram& program)
{
    Hash hash;
    const auto name = program.name.toStdString();
    hash.add(name.c_str(), name.size() + 1);
    const auto category = program.category.toStdString();
    hash.add(category.c_str(), category.size() + 1);
    for (float value : program.values)
        hash.add(value);
    for (const auto& line : program.steps)
        for (const auto& step : line)
            for (int value : {step.level, step.chance, step.repeats})
                hash.add(value);
    hash.add(program.seed.has_value());
    hash.add(program.seed.value_or(0));
    for (const auto& pattern : program.patterns)
        for (const auto& line : pattern)
            for (const auto& step : line)
                for (int value : {(int) step.on, step.value.level, step.value.chance, step.value.repeats})
                    hash.add(value);
    for (const auto& line : program.automation)
        for (const auto& points : line)
        {
            hash.add(points.size());
            for (const auto& point : points)
            {
                hash.add(point.x);
                hash.add(point.y);
            }
        }
    return hash.value;
}

std::vector<Listed> list(const std::vector<BramblewayProgram>& programs)
{
    std::vector<Listed> listed;
    listed.reserve(programs.size());
    for (const auto& program : programs)
        listed.push_back({(int) listed.size(), program.name, fingerprint(program), program.category});
    return listed;
}

int locate(const std::vector<Listed>& now, const Listed& record)
{
    if (record.position < 0)
        return -1;
    if (juce::isPositiveAndBelow(record.position, (int) now.size()) &&
        now[(size_t) record.position].fingerprint == record.fingerprint)
        return record.position;

    int found = -1;
    for (const auto& entry : now)
        if (entry.fingerprint == record.fingerprint)
        {
            if (found >= 0)
                return -1;
            found = entry.position;
        }
    return found;
}

namespace
{
// A file that held something but gave no records is damaged, or from a newer version: a change would
// replace it with the edited empty list, so a copy stays beside it for the user to recover.
void keepUnreadable(const juce::File& file, size_t recordsBeforeEdit)
{
    if (recordsBeforeEdit == 0 && file.getSize() > 0)
        file.copyFileTo(file.getSiblingFile(file.getFileName() + ".unreadable").getNonexistentSibling(false));
}
} // namespace

Update update(const juce::File& file, const Edit& edit)
{
    const std::lock_guard<std::mutex> inProcess(inProcessLock());
    juce::InterProcessLock acrossProcesses(lockName(file));
    if (!acrossProcesses.enter(lockTimeoutMs))
        return {readFile(file), false};
    const juce::ScopeGuard release{[&acrossProcesses] { acrossProcesses.exit(); }};

    Update result{readFile(file), false};
    const auto recordsRead = result.programs.size();
    if (!edit(result.programs))
        return result;
    keepUnreadable(file, recordsRead);
    result.written = writeFile(file, result.programs);
    if (!result.written)
        result.programs = readFile(file);
    return result;
}

juce::File locateFile()
{
    const auto binary = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    // Brambleway.vst3/Contents/<architecture>/Brambleway.so
    const auto contents = binary.getParentDirectory().getParentDirectory();
    const auto folder =
        contents.getFileName() == "Contents" ? contents.getParentDirectory() : binary.getParentDirectory();
    return folder.getChildFile(fileName);
}
} // namespace presets
