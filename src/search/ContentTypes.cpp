#include "search/ContentTypes.h"
#include "base/Paths.h"

#include "extract/FileTypes.h"

#include <algorithm>
#include <array>

namespace nearkit::search {

namespace {

struct TypeDeclaration {
    std::string_view type;
    std::string_view parent;   // empty at the roots
};

// The tree a search's kind is read from (FileSearch::contentType names the kinds' types), each
// type naming its nearest parent. The names are those an index stores for its items, so they
// stay as they are.
constexpr std::array kDeclarations {
    TypeDeclaration { "public.item", "" },
    TypeDeclaration { "public.directory", "public.item" },
    TypeDeclaration { "public.folder", "public.directory" },
    TypeDeclaration { "public.data", "public.item" },
    TypeDeclaration { "public.content", "public.data" },
    TypeDeclaration { "com.adobe.pdf", "public.content" },
    TypeDeclaration { "public.image", "public.content" },
    TypeDeclaration { "public.png", "public.image" },
    TypeDeclaration { "public.jpeg", "public.image" },
    TypeDeclaration { "public.tiff", "public.image" },
    TypeDeclaration { "com.compuserve.gif", "public.image" },
    TypeDeclaration { "com.microsoft.bmp", "public.image" },
    TypeDeclaration { "org.webmproject.webp", "public.image" },
    TypeDeclaration { "public.heic", "public.image" },
    TypeDeclaration { "public.heif", "public.image" },
    TypeDeclaration { "public.text", "public.content" },
    TypeDeclaration { "public.plain-text", "public.text" },
    TypeDeclaration { "public.utf8-plain-text", "public.plain-text" },
    TypeDeclaration { "net.daringfireball.markdown", "public.plain-text" },
    TypeDeclaration { "public.log", "public.plain-text" },
    TypeDeclaration { "public.source-code", "public.plain-text" },
    TypeDeclaration { "public.delimited-values-text", "public.text" },
    TypeDeclaration { "public.comma-separated-values-text", "public.delimited-values-text" },
    TypeDeclaration { "public.tab-separated-values-text", "public.delimited-values-text" },
    TypeDeclaration { "public.json", "public.text" },
    TypeDeclaration { "public.xml", "public.text" },
    TypeDeclaration { "public.html", "public.text" },
    TypeDeclaration { "public.rtf", "public.text" },
    TypeDeclaration { "com.apple.rtfd", "public.content" },
    TypeDeclaration { "org.openxmlformats.wordprocessingml.document", "public.content" },
    TypeDeclaration { "com.microsoft.word.doc", "public.content" },
    TypeDeclaration { "org.oasis-open.opendocument.text", "public.content" },
    TypeDeclaration { "com.hancom.hwp", "public.content" },
    TypeDeclaration { "com.hancom.hwpx", "public.content" },
    TypeDeclaration { "org.openxmlformats.spreadsheetml.sheet", "public.content" },
    TypeDeclaration { "com.microsoft.excel.xls", "public.content" },
    TypeDeclaration { "org.oasis-open.opendocument.spreadsheet", "public.content" },
    TypeDeclaration { "org.openxmlformats.presentationml.presentation", "public.content" },
    TypeDeclaration { "com.microsoft.powerpoint.ppt", "public.content" },
    TypeDeclaration { "org.oasis-open.opendocument.presentation", "public.content" },
    TypeDeclaration { "org.idpf.epub-container", "public.content" },
};

std::string_view parentOf(std::string_view type)
{
    for (const auto& declaration : kDeclarations) {
        if (declaration.type == type)
            return declaration.parent;
    }
    return {};
}

}

std::string_view contentTypeOfFile(std::string_view name)
{
    // The table's types are static strings: the view outlives the extension it was looked up by.
    return fileTypeOf(lowercasedExtension(name)).contentType;
}

std::vector<std::pair<std::string_view, std::string_view>> conformancePairs()
{
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    for (const auto& declaration : kDeclarations) {
        for (std::string_view ancestor = declaration.type; !ancestor.empty(); ancestor = parentOf(ancestor))
            pairs.emplace_back(declaration.type, ancestor);
    }
    return pairs;
}

}
