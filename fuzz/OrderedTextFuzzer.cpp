// Random line boxes through the reading-order rules and the column order: every line's text
// must come out exactly once, whatever the boxes and blocks (a cell may take in its wrapped line).

#include "layout/ReadingOrder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace nearkit::TextExtractor;

namespace {

// Four 16-bit numbers per line, spread over -0.1 to 1.1 so that boxes also stick out of the image.
double coordinate(const uint8_t* bytes)
{
    uint16_t raw;
    std::memcpy(&raw, bytes, sizeof raw);
    return -0.1 + 1.2 * raw / 65535.0;
}

void expectEveryTextOnce(const std::string& text, size_t count)
{
    std::multiset<std::string> seen;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\n\t ", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            seen.insert(text.substr(start, end - start));
        start = end + 1;
    }
    if (seen.size() != count)
        std::abort();
    for (size_t i = 0; i < count; ++i) {
        if (seen.count("w" + std::to_string(i)) != 1)
            std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Line> lines;
    for (size_t offset = 0; offset + 8 <= size && lines.size() < 200; offset += 8) {
        double width = coordinate(data + offset + 4) + 0.1;    // never negative
        double height = coordinate(data + offset + 6) + 0.1;
        int block = data[offset] & 3;   // text layers group lines in blocks; the low bits vary the grouping
        lines.push_back(Line { "w" + std::to_string(lines.size()), coordinate(data + offset), coordinate(data + offset + 2), width, height, block });
    }
    expectEveryTextOnce(orderedText(lines), lines.size());
    std::vector<Line> reordered = inColumnOrder(lines);
    if (reordered.size() != lines.size())
        std::abort();
    expectEveryTextOnce(orderedText(reordered), lines.size());
    return 0;
}
