#include "mcp/TokenEstimate.h"

#include "base/Text.h"
#include "wrap/icu/Graphemes.h"

namespace nearkit::mcp {

namespace {

// What a character costs depends mostly on its script, and for Latin letters, digits, spaces
// and punctuation on whether it continues a run of its kind: the tokenizer merges common
// words, numbers and runs of white space or punctuation into few tokens.
enum class Script {
    None,
    AsciiLetter,
    Digit,
    Space,
    LineBreak,
    Punctuation,
    HangulSyllable,
    HangulJamo,
    Ideograph,
    Kana,
    OtherLetter,
    WideSymbol,
    Rare,
};

// Hundredths of a token: for the first character of a run, and for each further one.
struct Weight {
    int first;
    int following;
};

// Calibrated with bench/tokens against the public tokenizer; every weight errs high.
// Korean prose costs about 1.5 tokens a syllable there, Chinese 1.2 an ideograph, kana 1.1.
Weight weightOf(Script script)
{
    switch (script) {
    case Script::AsciiLetter: return { 100, 20 };   // a word is a token or two, whatever its length
    case Script::Digit: return { 100, 50 };         // numbers split into groups of a few digits
    case Script::Space: return { 10, 25 };          // one space joins the next word; runs do not
    case Script::LineBreak: return { 100, 20 };
    case Script::Punctuation: return { 100, 50 };
    case Script::HangulSyllable: return { 200, 200 };
    case Script::HangulJamo: return { 250, 250 };   // lone jamo (ㅋㅋ) cost two tokens each
    case Script::Ideograph: return { 150, 150 };
    case Script::Kana: return { 140, 140 };
    case Script::OtherLetter: return { 160, 150 };   // below U+0800: accented Latin, Greek, Cyrillic, Arabic…
    case Script::WideSymbol: return { 200, 200 };    // general and CJK punctuation, halfwidth forms
    case Script::None:
    case Script::Rare: break;
    }
    return { 0, 0 };
}

bool inRange(char32_t c, char32_t first, char32_t last)
{
    return c >= first && c <= last;
}

Script scriptOf(char32_t c)
{
    if (inRange(c, 0xFF01, 0xFF5E))
        c -= 0xFEE0;   // fullwidth Latin letters, digits and punctuation count as their ASCII forms
    if (c < 0x80) {
        if (inRange(c, 'a', 'z') || inRange(c, 'A', 'Z'))
            return Script::AsciiLetter;
        if (inRange(c, '0', '9'))
            return Script::Digit;
        if (c == ' ' || c == '\t')
            return Script::Space;
        if (inRange(c, '\n', '\r'))
            return Script::LineBreak;
        return Script::Punctuation;
    }
    if (isWhiteSpace(c, Blank::SpacesAndTabs))
        return Script::Space;
    if (isWhiteSpace(c, Blank::SpacesAndNewlines))
        return Script::LineBreak;
    // A leading conjoining jamo starts a cluster that normalisation composes into a syllable.
    if (inRange(c, 0xAC00, 0xD7A3) || inRange(c, 0x1100, 0x115F) || inRange(c, 0xA960, 0xA97F))
        return Script::HangulSyllable;
    if (inRange(c, 0x1160, 0x11FF) || inRange(c, 0x3130, 0x318F) || inRange(c, 0xD7B0, 0xD7FF) || inRange(c, 0xFFA0, 0xFFDC))
        return Script::HangulJamo;
    if (inRange(c, 0x4E00, 0x9FFF))
        return Script::Ideograph;
    if (inRange(c, 0x3040, 0x30FF) || inRange(c, 0x31F0, 0x31FF))
        return Script::Kana;
    if (c < 0x800)
        return Script::OtherLetter;
    if (inRange(c, 0x2000, 0x206F) || inRange(c, 0x3000, 0x303F) || inRange(c, 0xFF00, 0xFFEF))
        return Script::WideSymbol;
    return Script::Rare;
}

// Everything without a row of its own — symbols, emoji, private-use glyphs, rare ideographs,
// Indic and South-East Asian scripts — is charged a token per UTF-8 byte, the most that a
// byte-level tokenizer can spend on it.
int rareWeight(char32_t c)
{
    return c < 0x10000 ? 300 : 400;
}

// Marks, joiners, variation selectors and skin tones inside a cluster cost about two tokens
// each; the vowel and final jamo of a decomposed syllable and the LF of a CR LF cost nothing.
int followerWeight(char32_t c)
{
    if (c == '\n' || inRange(c, 0x1160, 0x11FF) || inRange(c, 0xD7B0, 0xD7FF))
        return 0;
    return 200;
}

class TokenMeter {
public:
    // The cost of the next cluster in hundredths of a token.
    int costOf(std::string_view cluster)
    {
        size_t offset = 0;
        char32_t first = nextCodePoint(cluster, offset);
        Script script = scriptOf(first);
        int cost = 0;
        if (script == Script::Rare) {
            cost = rareWeight(first);
        } else {
            Weight weight = weightOf(script);
            cost = script == m_previous ? weight.following : weight.first;
        }
        m_previous = script;
        while (offset < cluster.size())
            cost += followerWeight(nextCodePoint(cluster, offset));
        return cost;
    }

private:
    Script m_previous = Script::None;
};

}

KeptText keptForAnswer(std::string_view text, AnswerBounds bounds)
{
    KeptText kept;
    TokenMeter meter;
    int64_t hundredths = 0;
    const int64_t tokenBound = bounds.tokens * 100;
    icu::forEachGrapheme(text, [&](std::string_view cluster) {
        hundredths += meter.costOf(cluster);
        if (kept.characters == bounds.characters || hundredths > tokenBound) {
            kept.isWhole = false;
            return false;
        }
        ++kept.characters;
        kept.bytes = static_cast<size_t>(cluster.data() + cluster.size() - text.data());
        return true;
    });
    return kept;
}

int64_t estimatedTokens(std::string_view text)
{
    TokenMeter meter;
    int64_t hundredths = 0;
    icu::forEachGrapheme(text, [&](std::string_view cluster) {
        hundredths += meter.costOf(cluster);
        return true;
    });
    return (hundredths + 99) / 100;
}

}
