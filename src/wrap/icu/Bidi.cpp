#include "wrap/icu/Bidi.h"

#include <memory>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace nearkit::icu {

namespace {

struct StrongLetters {
    int leftToRight = 0;
    int rightToLeft = 0;
};

StrongLetters strongLetters(std::string_view utf8)
{
    StrongLetters counts;
    int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(utf8.data(), i, length, c);
        if (c < 0x80) {   // ASCII: letters are the only strong characters
            counts.leftToRight += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            continue;
        }
        switch (u_charDirection(c)) {
        case U_LEFT_TO_RIGHT: ++counts.leftToRight; break;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC: ++counts.rightToLeft; break;
        default: break;
        }
    }
    return counts;
}

struct BidiCloser {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

}

bool hasRightToLeft(std::string_view utf8)
{
    // Every page line passes here: skip ASCII and ask ICU only within the right-to-left blocks.
    int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(utf8.data(), i, length, c);
        bool inRightToLeftBlock = (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
            || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
        if (inRightToLeftBlock && (u_charDirection(c) == U_RIGHT_TO_LEFT || u_charDirection(c) == U_RIGHT_TO_LEFT_ARABIC))
            return true;
    }
    return false;
}

bool isMostlyRightToLeft(std::string_view utf8)
{
    StrongLetters letters = strongLetters(utf8);
    return letters.rightToLeft > letters.leftToRight;
}

std::string logicalOrder(std::string_view visualUtf8)
{
    StrongLetters letters = strongLetters(visualUtf8);
    if (letters.rightToLeft == 0)
        return std::string(visualUtf8);

    ::icu::UnicodeString visual = ::icu::UnicodeString::fromUTF8(::icu::StringPiece(visualUtf8.data(), static_cast<int32_t>(visualUtf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(visual.length(), 0, &status));
    if (U_FAILURE(status))
        return std::string(visualUtf8);
    // Reordering the visual text as if it were logical undoes the reordering that made it, for
    // text that the ordinary algorithm laid out.
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    UBiDiLevel level = letters.rightToLeft > letters.leftToRight ? UBIDI_RTL : UBIDI_LTR;
    ubidi_setPara(bidi.get(), visual.getBuffer(), visual.length(), level, nullptr, &status);
    if (U_FAILURE(status))
        return std::string(visualUtf8);

    ::icu::UnicodeString logical;
    int32_t capacity = visual.length() * 2 + 16;   // room for the marks the inverse mode may add
    UChar* buffer = logical.getBuffer(capacity);
    int32_t written = ubidi_writeReordered(bidi.get(), buffer, capacity, UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    logical.releaseBuffer(U_SUCCESS(status) ? written : 0);
    if (U_FAILURE(status))
        return std::string(visualUtf8);
    std::string out;
    logical.toUTF8String(out);
    return out;
}

}
