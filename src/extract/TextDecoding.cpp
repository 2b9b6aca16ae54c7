#include "extract/TextDecoding.h"

#include "base/Text.h"
#include "base/FileContents.h"
#include "wrap/icu/TextCodec.h"

#include <algorithm>

namespace nearkit::TextExtractor {

namespace {

constexpr size_t kZeroByteWindow = 8192;
constexpr size_t kSniffLength = 4096;

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

std::optional<DecodedText> decodeStrictly(std::string_view bytes, icu::StrictEncoding encoding, const char* name)
{
    DecodedText decoded { {}, name };
    // Neither code page needs more than three UTF-8 bytes for one byte, and Korean text needs
    // three for two; reserving for the common case keeps a long file from being copied as it grows.
    reserveLargeBuffer(decoded.text, bytes.size() + bytes.size() / 2);
    if (!icu::decodeStrictly(bytes, encoding, decoded.text))
        return std::nullopt;
    return decoded;
}

}

std::optional<DecodedText> decodeText(std::string bytes)
{
    std::string_view view(bytes);
    if (startsWith(view, "\xEF\xBB\xBF")) {
        if (!isValidUtf8(view.substr(3)))
            return std::nullopt;
        bytes.erase(0, 3);
        return DecodedText { std::move(bytes), "utf-8" };
    }
    if (startsWith(view, "\xFF\xFE"))
        return decodeStrictly(view.substr(2), icu::StrictEncoding::Utf16LE, "utf-16");
    if (startsWith(view, "\xFE\xFF"))
        return decodeStrictly(view.substr(2), icu::StrictEncoding::Utf16BE, "utf-16");

    if (view.substr(0, kZeroByteWindow).find('\0') != std::string_view::npos)
        return std::nullopt;
    if (isValidUtf8(view))
        return DecodedText { std::move(bytes), "utf-8" };
    if (auto korean = decodeStrictly(view, icu::StrictEncoding::Cp949, "cp949"))
        return korean;
    return decodeStrictly(view, icu::StrictEncoding::Windows1252, "windows-1252");
}

bool looksLikeTextBytes(std::string_view firstBytes)
{
    if (firstBytes.empty() || firstBytes.find('\0') != std::string_view::npos)
        return false;
    for (size_t dropped = 0; dropped <= 3 && dropped <= firstBytes.size(); ++dropped) {
        if (isValidUtf8(firstBytes.substr(0, firstBytes.size() - dropped)))
            return true;
    }
    return false;
}

bool looksLikeText(const std::string& path)
{
    auto start = readFileStart(path, kSniffLength);
    return start && looksLikeTextBytes(*start);
}

}
