// Rewrites the scale points of the LV2 bundle's parameter data in plain values. JUCE writes each point's
// value normalised (0 to 1) beside a range in plain values, so hosts that label a control by its scale
// points (JUCE's own LV2 hosting among them) show the wrong choice for every value.

#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One parameter's description: the points are evenly spread over its range, one per step.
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
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: brambleway-lv2-scale-points DSP.ttl\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
    {
        std::cerr << "brambleway-lv2-scale-points: cannot read " << argv[1] << "\n";
        return 1;
    }

    // Subjects are separated by blank lines.
    std::string all = text.str(), rewritten;
    for (std::size_t start = 0; start < all.size();)
    {
        const auto gap = all.find("\n\n", start);
        const auto end = gap == std::string::npos ? all.size() : gap + 2;
        rewritten += plainPoints(all.substr(start, end - start));
        start = end;
    }

    std::ofstream out(argv[1], std::ios::trunc);
    out << rewritten;
    if (!out.flush())
    {
        std::cerr << "brambleway-lv2-scale-points: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
