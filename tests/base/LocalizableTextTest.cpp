/*
 * Checks that english() replaces each %N with the Nth argument in a single pass. Inserted text is
 * not rescanned, placeholders without an argument and lone percent signs stay, and a placeholder
 * may repeat.
 */
#include "base/LocalizableText.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

TEST(LocalizableText, InsertsArgumentsInOnePass)
{
    struct Case { const char* key; std::vector<std::string> arguments; const char* english; };
    const Case cases[] = {
        { "Could not write %1.", { "/a/b.json" }, "Could not write /a/b.json." },
        { "%2 before %1", { "one", "two" }, "two before one" },
        { "an argument holding %1 stays", { "50%2", "x" }, "an argument holding 50%2 stays" },
        { "no value for %3, a lone % and %", { "a" }, "no value for %3, a lone % and %" },
        { "%1%1", { "ab" }, "abab" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ((LocalizableText { "Context", c.key, c.arguments }.english()), c.english);
    }
}

}
}
