#include "support/CharacterErrorRate.h"

#include "base/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nearkit::test {

namespace {

std::u32string normalised(std::string_view text, Spaces spaces)
{
    std::u32string out;
    size_t offset = 0;
    bool pendingSpace = false;
    bool pendingTab = false;
    while (offset < text.size()) {
        char32_t c = nextCodePoint(text, offset);
        if (isWhiteSpace(c, Blank::SpacesAndNewlines)) {
            pendingSpace = true;
            pendingTab = pendingTab || (c == U'\t' && spaces == Spaces::KeepTabs);
            continue;
        }
        if (pendingSpace && !out.empty())
            out += pendingTab ? U'\t' : U' ';
        pendingSpace = pendingTab = false;
        out += c;
    }
    return out;
}

size_t editDistance(const std::u32string& a, const std::u32string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[b.size()];
}

}

double characterErrorRate(std::string_view expected, std::string_view got, Spaces spaces)
{
    std::u32string reference = normalised(expected, spaces);
    return 100.0 * static_cast<double>(editDistance(reference, normalised(got, spaces)))
        / static_cast<double>(std::max<size_t>(reference.size(), 1));
}

}
