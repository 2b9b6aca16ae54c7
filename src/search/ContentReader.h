#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace nearkit::search {

class Crawler;
class FileIndex;

// The most text kept of one file; the rest of a longer file is not searchable.
inline constexpr size_t kMaxIndexedTextBytes = 1 << 20;

// Gives the text of a file for the index, at most kMaxIndexedTextBytes of valid UTF-8, or
// nothing when the file has no text of its own to offer (an image, an unreadable file).
// Called on indexing threads, several at a time.
using ContentReader = std::function<std::optional<std::string>(const std::string& path)>;

struct ItemRecord;

// Reads the text of `file` with `reader`. A text that starts with a private key withholds the
// file from the index, name and all: its words must never be found, nor its path listed.
void readInto(ItemRecord& file, const ContentReader& reader);

// The readers of this build, chosen by the route of the file's extension: plain text in its four
// encodings, the text layer of PDFs (no OCR), and the documents local_extract_text reads.
ContentReader standardContentReader();

// Re-reads the files of the index whose pages a tool call recognised since the last time, in this
// process or another: their words are new while their dates are not, so no walk would read them.
void rereadRecognizedFiles(FileIndex& index, Crawler& crawler);

}
