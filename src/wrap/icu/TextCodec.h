#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace nearkit::icu {

// The encodings that plain-text files are tried in, after UTF-8 (which needs no converter).
enum class StrictEncoding { Utf16LE, Utf16BE, Cp949, Windows1252 };

// What a strict decoder says of a piece: Invalid at the first invalid or unassigned sequence (a
// truncated sequence at the end, an unpaired surrogate, one of windows-1252's five undefined
// bytes, or a code page 949 code without a character); otherwise its text,
// StandingAlone when every code point in it stands alone as a character (standsAlone).
enum class Decoded { Invalid, Text, StandingAlone };

// The same of UTF-8, which needs no decoding: Invalid unless `bytes` are well-formed UTF-8 as
// isValidUtf8 says, which this checks in the same pass.
Decoded checkUtf8(std::string_view bytes);

// The same, a piece at a time, so that a large file is never held whole: a character may be cut
// between pieces. Not thread-safe.
enum class Piece { More, Last };
class StrictDecoder {
public:
    explicit StrictDecoder(StrictEncoding encoding);
    ~StrictDecoder();
    StrictDecoder(const StrictDecoder&) = delete;
    StrictDecoder& operator=(const StrictDecoder&) = delete;

    // Appends the piece's text to `out`; Invalid at the first invalid sequence (a cut sequence is
    // invalid only at the end of the last piece), with `out` holding an unspecified prefix.
    Decoded decode(std::string_view bytes, Piece piece, std::string& out);

private:
    struct Converter;
    StrictEncoding m_encoding;
    std::unique_ptr<Converter> m_converter;
};

// Whether CodePageDecoder has a table of its own for the code page, rather than reading it as 1252.
bool hasCodePage(int codePage);

// Decodes text that a document declares to be in a Windows code page (1252, 949, 932, …), as RTF
// and old Word files do. Forgiving: a byte sequence without a character becomes U+FFFD, because one
// bad byte must not cost the user the rest of the document. An unknown code page reads as 1252.
// Each call decodes a complete run of bytes. Not thread-safe.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage);
    ~CodePageDecoder();
    CodePageDecoder(CodePageDecoder&&) noexcept;
    CodePageDecoder& operator=(CodePageDecoder&&) noexcept;

    int codePage() const { return m_codePage; }
    void decode(std::string_view bytes, std::string& out);

private:
    struct Converter;
    int m_codePage;
    std::unique_ptr<Converter> m_converter;
};

}
