#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nearkit::mcp {

// The AI apps refuse a tool answer above a token limit, and text in Korean, Chinese or Japanese
// costs several times more tokens per character than English. Without the app's own tokenizer
// we estimate: a fixed weight per user-perceived character by script, chosen to lie above the
// count of the public tokenizer on every calibration sample (bench/tokens), so that a cut made
// with the estimate errs towards a shorter answer, never towards a rejected one.

struct AnswerBounds {
    int64_t characters;   // user-perceived characters
    int64_t tokens;       // estimated tokens
};

struct KeptText {
    int64_t characters = 0;   // user-perceived characters kept
    size_t bytes = 0;         // their length in UTF-8, a prefix of the text
    bool isWhole = true;      // the text fits both bounds and is kept entire
};

// The longest prefix of `text` (UTF-8) within both bounds, never splitting a character.
// Walks the text once and stops at the first character that would exceed either bound.
KeptText keptForAnswer(std::string_view text, AnswerBounds bounds);

// The estimated token count of the whole text, rounded up.
int64_t estimatedTokens(std::string_view text);

}
