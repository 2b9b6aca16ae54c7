#include "pdf/TextLayer.h"

#include "base/Text.h"

namespace nearkit::TextExtractor {

namespace {

bool isPrivateUse(char32_t c)
{
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}

double unreadableShare(std::string_view text)
{
    int64_t visible = 0, unreadable = 0;
    for (size_t at = 0; at < text.size();) {
        // ASCII, most of most text layers, without decoding: this runs over every page read.
        if (auto byte = static_cast<unsigned char>(text[at]); byte < 0x80) {
            ++at;
            if (byte == ' ' || (byte >= '\t' && byte <= '\r'))
                continue;
            ++visible;
            unreadable += byte < 0x20 || byte == 0x7F;
            continue;
        }
        char32_t c = nextCodePoint(text, at);
        if (isWhiteSpace(c, Blank::SpacesAndNewlines))
            continue;
        ++visible;
        unreadable += c == 0xFFFD || isPrivateUse(c) || isControl(c);
    }
    return visible == 0 ? 0.0 : static_cast<double>(unreadable) / static_cast<double>(visible);
}

bool isUsableTextLayer(std::string_view trimmedText, int64_t characters)
{
    return characters >= kNearlyEmptyBelow && unreadableShare(trimmedText) < kUnreadableShareLimit;
}

}
