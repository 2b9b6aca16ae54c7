// The answer cut on arbitrary bytes: never reads outside the text, never splits a character,
// never keeps more than the bounds allow.
#include "base/Text.h"
#include "mcp/TokenEstimate.h"
#include "wrap/icu/Graphemes.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose small bounds so that both of them get hit.
    nearkit::mcp::AnswerBounds bounds { data[0], data[1] };
    std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    nearkit::mcp::KeptText kept = nearkit::mcp::keptForAnswer(text, bounds);
    if (kept.bytes > text.size() || kept.characters > bounds.characters || kept.isWhole != (kept.bytes == text.size()))
        std::abort();
    if (nearkit::isValidUtf8(text)) {
        std::string_view prefix = text.substr(0, kept.bytes);
        if (nearkit::icu::prefixOfGraphemes(text, kept.characters) != kept.bytes
            || nearkit::mcp::estimatedTokens(prefix) > bounds.tokens)
            std::abort();
    }
    return 0;
}
