#pragma once

#include "text/TextSink.h"

#include <optional>
#include <string>
#include <string_view>

namespace nearkit::TextExtractor {

// The text of a plain-text file with the name of the encoding it was read in:
// "utf-8", "utf-16", "cp949" or "windows-1252".
struct DecodedText {
    std::string text;
    std::string encoding;

    friend bool operator==(const DecodedText&, const DecodedText&) = default;
};

// Decodes a whole file: a byte-order mark decides alone; otherwise a zero byte in the first
// 8192 bytes means the file is no text, and UTF-8, code page 949 and windows-1252 are tried in
// that order, each strictly. Takes the bytes by value so that UTF-8 — the common case — becomes
// the text without a copy.
std::optional<DecodedText> decodeText(std::string bytes);

// The same for the file at `path`, read and decoded a block at a time into `sink`, which is
// restarted for each encoding tried: the name of the encoding, or nothing. Stops early once the
// sink is full. Refuses anything but a regular file without blocking, and a symbolic link at the
// end of the path when asked to (the index never reads through one).
enum class FinalLink { Follow, Refuse };
std::optional<std::string> decodeTextFile(const std::string& path, TextSink& sink, FinalLink link = FinalLink::Follow);

// Whether the first bytes of a file look like UTF-8 text: not empty, no zero byte, and valid
// UTF-8 once up to three bytes are dropped from the end (a character cut by the sample's end).
bool looksLikeTextBytes(std::string_view firstBytes);
// The same for the first 4096 bytes of the file at `path`; false when it cannot be read.
bool looksLikeText(const std::string& path);

}
