#include "extract/FileTypes.h"

#include <array>

namespace nearkit {

namespace {

constexpr std::array kFileTypes {
    FileType { "pdf", Route::Pdf, "com.adobe.pdf", Family::Pdf },

    FileType { "png", Route::Image, "public.png", Family::Image },
    FileType { "jpg", Route::Image, "public.jpeg", Family::Image },
    FileType { "jpeg", Route::Image, "public.jpeg", Family::Image },
    FileType { "heic", Route::Image, "public.heic", Family::Image },
    FileType { "heif", Route::Image, "public.heif", Family::Image },
    FileType { "tif", Route::Image, "public.tiff", Family::Image },
    FileType { "tiff", Route::Image, "public.tiff", Family::Image },
    FileType { "gif", Route::Image, "com.compuserve.gif", Family::Image },
    FileType { "bmp", Route::Image, "com.microsoft.bmp", Family::Image },
    FileType { "webp", Route::Image, "org.webmproject.webp", Family::Image },

    FileType { "docx", Route::Document, "org.openxmlformats.wordprocessingml.document", Family::WordProcessor },
    FileType { "doc", Route::Document, "com.microsoft.word.doc", Family::WordProcessor },
    FileType { "odt", Route::Document, "org.oasis-open.opendocument.text", Family::WordProcessor },
    FileType { "rtfd", Route::Document, "com.apple.rtfd", Family::WordProcessor },
    FileType { "hwp", Route::Document, "com.hancom.hwp", Family::Hwp },
    FileType { "hwpx", Route::Document, "com.hancom.hwpx", Family::Hwp },
    FileType { "xlsx", Route::Document, "org.openxmlformats.spreadsheetml.sheet", Family::Spreadsheet },
    FileType { "ods", Route::Document, "org.oasis-open.opendocument.spreadsheet", Family::Spreadsheet },
    FileType { "pptx", Route::Document, "org.openxmlformats.presentationml.presentation", Family::Presentation },
    FileType { "odp", Route::Document, "org.oasis-open.opendocument.presentation", Family::Presentation },
    FileType { "epub", Route::Document, "org.idpf.epub-container", Family::Ebook },
    FileType { "rtf", Route::RichText, "public.rtf", Family::WordProcessor },

    FileType { "txt", Route::Text, "public.plain-text", Family::Text },
    FileType { "md", Route::Text, "net.daringfireball.markdown", Family::Text },
    FileType { "markdown", Route::Text, "net.daringfireball.markdown", Family::Text },
    FileType { "csv", Route::Text, "public.comma-separated-values-text", Family::Text },
    FileType { "tsv", Route::Text, "public.tab-separated-values-text", Family::Text },
    FileType { "json", Route::Text, "public.json", Family::Text },
    FileType { "xml", Route::Text, "public.xml", Family::Text },
    FileType { "html", Route::Text, "public.html", Family::Text },
    FileType { "htm", Route::Text, "public.html", Family::Text },
    FileType { "log", Route::Text, "public.log", Family::Text },
    FileType { "yaml", Route::Text, "public.plain-text", Family::Text },
    FileType { "yml", Route::Text, "public.plain-text", Family::Text },
    FileType { "toml", Route::Text, "public.plain-text", Family::Text },
    FileType { "ini", Route::Text, "public.plain-text", Family::Text },
    FileType { "srt", Route::Text, "public.plain-text", Family::Text },
    FileType { "vtt", Route::Text, "public.plain-text", Family::Text },
    FileType { "tex", Route::Text, "public.plain-text", Family::Text },

    FileType { "text", Route::Sniffed, "public.plain-text" },
    FileType { "c", Route::Sniffed, "public.source-code" },
    FileType { "h", Route::Sniffed, "public.source-code" },
    FileType { "cc", Route::Sniffed, "public.source-code" },
    FileType { "cpp", Route::Sniffed, "public.source-code" },
    FileType { "hpp", Route::Sniffed, "public.source-code" },
    FileType { "py", Route::Sniffed, "public.source-code" },
    FileType { "js", Route::Sniffed, "public.source-code" },
    FileType { "ts", Route::Sniffed, "public.source-code" },
    FileType { "sh", Route::Sniffed, "public.source-code" },
    FileType { "swift", Route::Sniffed, "public.source-code" },
    FileType { "java", Route::Sniffed, "public.source-code" },
    FileType { "rs", Route::Sniffed, "public.source-code" },
    FileType { "go", Route::Sniffed, "public.source-code" },
};

// How each family is named; those with their extensions listed name every one of them.
struct FamilyName {
    Family family;
    std::string_view name;
    bool listsExtensions;
};

constexpr FamilyName kFamilyNames[] {
    { Family::Pdf, "a PDF", false },
    { Family::Image, "an image", true },
    { Family::WordProcessor, "a Word, OpenDocument or RTF document", true },
    { Family::Hwp, "an HWP document", true },
    { Family::Spreadsheet, "a spreadsheet", true },
    { Family::Presentation, "a presentation", true },
    { Family::Ebook, "an EPUB e-book", false },
    { Family::Text, "a plain text file", false },
};

}

std::string readableKinds()
{
    std::string sentence;
    for (size_t at = 0; at < std::size(kFamilyNames); ++at) {
        const FamilyName& family = kFamilyNames[at];
        if (at > 0)
            sentence += at + 1 == std::size(kFamilyNames) ? ", or " : ", ";
        sentence += family.name;
        if (!family.listsExtensions)
            continue;
        std::string extensions;
        for (const FileType& type : kFileTypes) {
            if (type.family == family.family)
                extensions.append(extensions.empty() ? "" : ", ").append(type.extension);
        }
        sentence += " (" + extensions + ")";
    }
    return sentence;
}

FileType fileTypeOf(std::string_view extension)
{
    for (const FileType& type : kFileTypes) {
        if (type.extension == extension)
            return type;
    }
    return FileType { extension, Route::Unknown, "public.data", Family::Unlisted };
}

}
