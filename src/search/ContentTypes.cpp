#include "search/ContentTypes.h"

#include "base/Paths.h"

#include <algorithm>
#include <array>

namespace nearkit::search {

namespace {

struct TypeDeclaration {
    std::string_view type;
    std::string_view parent;   // empty at the roots
};

// A small tree after the platform's uniform type identifiers: each type names its nearest parent.
constexpr std::array kDeclarations {
    TypeDeclaration { "public.item", "" },
    TypeDeclaration { "public.directory", "public.item" },
    TypeDeclaration { "public.folder", "public.directory" },
    TypeDeclaration { "public.data", "public.item" },
    TypeDeclaration { "public.content", "public.data" },
    TypeDeclaration { "public.composite-content", "public.content" },
    TypeDeclaration { "com.adobe.pdf", "public.composite-content" },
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
    TypeDeclaration { "com.apple.rtfd", "public.composite-content" },
    TypeDeclaration { "org.openxmlformats.wordprocessingml.document", "public.composite-content" },
    TypeDeclaration { "com.microsoft.word.doc", "public.composite-content" },
    TypeDeclaration { "org.oasis-open.opendocument.text", "public.composite-content" },
};

struct ExtensionType {
    std::string_view extension;   // lower case
    std::string_view type;
};

constexpr std::array kExtensions {
    ExtensionType { "pdf", "com.adobe.pdf" },
    ExtensionType { "png", "public.png" },
    ExtensionType { "jpg", "public.jpeg" },
    ExtensionType { "jpeg", "public.jpeg" },
    ExtensionType { "tif", "public.tiff" },
    ExtensionType { "tiff", "public.tiff" },
    ExtensionType { "gif", "com.compuserve.gif" },
    ExtensionType { "bmp", "com.microsoft.bmp" },
    ExtensionType { "webp", "org.webmproject.webp" },
    ExtensionType { "heic", "public.heic" },
    ExtensionType { "heif", "public.heif" },
    ExtensionType { "txt", "public.plain-text" },
    ExtensionType { "text", "public.plain-text" },
    ExtensionType { "md", "net.daringfireball.markdown" },
    ExtensionType { "markdown", "net.daringfireball.markdown" },
    ExtensionType { "log", "public.log" },
    ExtensionType { "c", "public.source-code" },
    ExtensionType { "h", "public.source-code" },
    ExtensionType { "cc", "public.source-code" },
    ExtensionType { "cpp", "public.source-code" },
    ExtensionType { "hpp", "public.source-code" },
    ExtensionType { "py", "public.source-code" },
    ExtensionType { "js", "public.source-code" },
    ExtensionType { "ts", "public.source-code" },
    ExtensionType { "sh", "public.source-code" },
    ExtensionType { "swift", "public.source-code" },
    ExtensionType { "java", "public.source-code" },
    ExtensionType { "rs", "public.source-code" },
    ExtensionType { "go", "public.source-code" },
    ExtensionType { "csv", "public.comma-separated-values-text" },
    ExtensionType { "tsv", "public.tab-separated-values-text" },
    ExtensionType { "json", "public.json" },
    ExtensionType { "xml", "public.xml" },
    ExtensionType { "html", "public.html" },
    ExtensionType { "htm", "public.html" },
    ExtensionType { "rtf", "public.rtf" },
    ExtensionType { "rtfd", "com.apple.rtfd" },
    ExtensionType { "docx", "org.openxmlformats.wordprocessingml.document" },
    ExtensionType { "doc", "com.microsoft.word.doc" },
    ExtensionType { "odt", "org.oasis-open.opendocument.text" },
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
    std::string extension = pathExtension(name);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const auto& entry : kExtensions) {
        if (entry.extension == extension)
            return entry.type;
    }
    return kUnknownFileType;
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

bool conformsTo(std::string_view type, std::string_view ancestor)
{
    for (std::string_view step = type; !step.empty(); step = parentOf(step)) {
        if (step == ancestor)
            return true;
    }
    return false;
}

}
