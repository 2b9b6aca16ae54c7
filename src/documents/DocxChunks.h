#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nearkit {

namespace zip {
class ZipArchive;
}

// The parts that a .docx imports at a w:altChunk (HTML, plain text, RTF or WordprocessingML that
// Word shows in the chunk's place): found through the relationships of word/document.xml and read
// by the reader for the part's content type. Nothing outside the package is ever read.
class DocxChunks {
public:
    // Reads the package's relationships of word/document.xml and its content types; a package
    // without them has no chunks.
    explicit DocxChunks(const zip::ZipArchive& archive);

    // The text of the chunk that relationship `id` names; nothing when it names no part of the
    // package (an external target included), a part of a type without a reader, or a part that
    // cannot be read.
    std::optional<std::string> text(std::string_view id) const;

private:
    const zip::ZipArchive& m_archive;
    std::map<std::string, std::string, std::less<>> m_targets;     // relationship id → part name
    std::map<std::string, std::string, std::less<>> m_overrides;   // lower-cased part name → content type
    std::map<std::string, std::string, std::less<>> m_defaults;    // lower-cased extension → content type
};

// The text of a chunk of `contentType`; nothing for a type without a reader or content that
// its reader refuses.
std::optional<std::string> chunkText(std::string_view contentType, std::string bytes);

}
