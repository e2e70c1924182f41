// Rewrites the LV2 bundle's data JUCE writes into the form the LV2 schemas define, keeping what hosts read
// from it. Run over a freshly written bundle; running it again changes nothing.

#include "PluginProcessor.h"

#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum class Kind
{
    toggle,
    integer,
    other
};

// The processor is the one source of what each parameter is; the data only says "float" for all.
std::map<std::string, Kind> parameterKinds()
{
    BramblewayAudioProcessor processor;
    std::map<std::string, Kind> kinds;
    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = *dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto kind = ranged.isBoolean()                                             ? Kind::toggle
                          : dynamic_cast<juce::AudioParameterInt*>(parameter) != nullptr ? Kind::integer
                                                                                         : Kind::other;
        kinds[ranged.getParameterID().toStdString()] = kind;
    }
    return kinds;
}

void replaceFirst(std::string& text, const std::string& from, const std::string& to)
{
    if (const auto at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), to);
}

// JUCE writes each scale point's value normalised (0 to 1) beside a range in plain values, so hosts that
// label a control by its scale points (JUCE's own LV2 hosting among them) would show the wrong choice for
// every value. The points are evenly spread over the range, one per step.
std::string plainPoints(const std::string& block)
{
    static const std::regex minimum(R"(lv2:minimum ([-0-9.e+]+))");
    static const std::regex maximum(R"(lv2:maximum ([-0-9.e+]+))");
    static const std::regex point(R"(rdf:value [-0-9.e+]+ ;)");

    std::smatch low, high;
    if (!std::regex_search(block, low, minimum) || !std::regex_search(block, high, maximum))
        return block;
    const auto count = std::distance(std::sregex_iterator(block.begin(), block.end(), point), {});
    if (count < 2)
        return block;

    const double from = std::stod(low[1]), to = std::stod(high[1]);
    std::string result;
    auto rest = block.cbegin();
    long index = 0;
    for (std::sregex_iterator it(block.begin(), block.end(), point), end; it != end; ++it, ++index)
    {
        std::ostringstream value;
        value.precision(9);
        value << "rdf:value " << from + (to - from) * (double) index / (double) (count - 1) << " ;";
        result.append(rest, (*it)[0].first).append(value.str());
        rest = (*it)[0].second;
    }
    return result.append(rest, block.cend());
}

// Port properties belong to ports: a parameter states its kind by the type of its values, and a choice is
// named by its scale points alone. Choices keep float values, which JUCE's LV2 hosting sends unrounded (as
// integers it would truncate 6.9999995 to 6).
std::string typedParameter(std::string block, const std::map<std::string, Kind>& kinds)
{
    static const std::regex subject(R"(^plug:(\S+)\n\ta lv2:Parameter ;)");
    std::smatch id;
    if (!std::regex_search(block, id, subject) || kinds.count(id[1]) == 0)
        return block;
    switch (kinds.at(id[1]))
    {
    case Kind::toggle:
        replaceFirst(block, "\trdfs:range atom:Float ;\n", "\trdfs:range atom:Bool ;\n");
        replaceFirst(block, "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n", "");
        break;
    case Kind::integer:
        replaceFirst(block, "\trdfs:range atom:Float ;\n", "\trdfs:range atom:Int ;\n");
        break;
    case Kind::other:
        replaceFirst(block, "\tlv2:portProperty lv2:enumeration ;\n", "");
        break;
    }
    return block;
}

// doap:maintainer and doap:release describe a project; hosts read the maintainer from the plug-in itself.
std::string pluginAsProject(std::string block)
{
    replaceFirst(block, "\ta lv2:Plugin ;\n", "\ta lv2:Plugin , doap:Project ;\n");
    return block;
}

std::string rewriteDsp(const std::string& data)
{
    const auto kinds = parameterKinds();
    std::string rewritten;
    // Subjects are separated by blank lines.
    for (std::size_t start = 0; start < data.size();)
    {
        const auto gap = data.find("\n\n", start);
        const auto end = gap == std::string::npos ? data.size() : gap + 2;
        rewritten += pluginAsProject(typedParameter(plainPoints(data.substr(start, end - start)), kinds));
        start = end;
    }
    return rewritten;
}

// The presets' state names the program it selects by a property of the plug-in's own; it is defined here
// for the data to say what it is.
std::string rewriteManifest(const std::string& data)
{
    static const std::regex stateProperty(R"(state:state \[ (<[^>]+>))");
    std::smatch property;
    if (!std::regex_search(data, property, stateProperty))
        return data;
    const auto subject = property[1].str() + "\n\ta rdf:Property";
    if (data.find(subject) != std::string::npos)
        return data;
    return data +
           "@prefix owl:   <http://www.w3.org/2002/07/owl#> .\n"
           "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n" +
           subject +
           " , owl:DatatypeProperty ;\n"
           "\trdfs:label \"program\" ;\n"
           "\trdfs:comment \"The index of the factory preset a preset selects.\" ;\n"
           "\trdfs:range xsd:int .\n";
}

// Removes one object, not the last, from the list a predicate of the UI's description gives.
void removeObject(std::string& data, const std::string& predicate, const std::string& object)
{
    const auto start = data.find("\t" + predicate + "\n");
    if (start == std::string::npos)
        return;
    const auto item = "\t\t" + object + " ,\n";
    if (const auto at = data.find(item, start); at < data.find_first_of(";.", start))
        data.erase(at, item.size());
}

// ui:noUserResize is a feature (of a UI the user cannot resize, which this one is not), opts:interface
// extension data the UI already lists as such.
std::string rewriteUi(const std::string& original)
{
    auto data = original;
    removeObject(data, "lv2:extensionData", "ui:noUserResize");
    removeObject(data, "lv2:optionalFeature", "opts:interface");
    return data;
}

bool rewrite(const std::string& path, std::string (*rewriter)(const std::string&))
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
    {
        std::cerr << "brambleway-lv2-data: cannot read " << path << "\n";
        return false;
    }
    const auto rewritten = rewriter(text.str());
    std::ofstream out(path, std::ios::trunc);
    out << rewritten;
    if (!out.flush())
    {
        std::cerr << "brambleway-lv2-data: cannot write " << path << "\n";
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: brambleway-lv2-data BUNDLE\n";
        return 2;
    }
    const std::string bundle = argv[1];
    const bool ok = rewrite(bundle + "/dsp.ttl", rewriteDsp) &&
                    rewrite(bundle + "/manifest.ttl", rewriteManifest) &&
                    rewrite(bundle + "/ui.ttl", rewriteUi);
    return ok ? 0 : 1;
}
