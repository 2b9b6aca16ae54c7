#include "wrap/icu/Folding.h"

#include <algorithm>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace nearkit::icu {

std::string foldedForMatching(std::string_view utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const ::icu::Normalizer2* decompose = ::icu::Normalizer2::getNFDInstance(status);
    const ::icu::Normalizer2* compose = ::icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(utf8);
    ::icu::UnicodeString text = ::icu::UnicodeString::fromUTF8(::icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    ::icu::UnicodeString decomposed = decompose->normalize(text.foldCase(), status);
    if (U_FAILURE(status))
        return std::string(utf8);
    ::icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        i += U16_LENGTH(c);
    }
    ::icu::UnicodeString composed = compose->normalize(bare, status);
    std::string out;
    (U_FAILURE(status) ? bare : composed).toUTF8String(out);
    return out;
}

std::string foldedWidth(std::string_view utf8)
{
    std::string out;
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && !(c >= 'A' && c <= 'Z'); }))
        return out.assign(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const ::icu::Normalizer2* folding = ::icu::Normalizer2::getNFKCCasefoldInstance(status);
    ::icu::StringPiece piece(utf8.data(), static_cast<int32_t>(utf8.size()));
    if (U_FAILURE(status) || folding->isNormalizedUTF8(piece, status))
        return out.assign(utf8);
    ::icu::StringByteSink<std::string> sink(&out);
    folding->normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status))
        out.assign(utf8);
    return out;
}

}
