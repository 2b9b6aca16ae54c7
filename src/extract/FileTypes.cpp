#include "extract/FileTypes.h"

#include <array>

namespace nearkit {

namespace {

constexpr std::array kFileTypes {
    FileType { "pdf", Route::Pdf, "com.adobe.pdf" },

    FileType { "png", Route::Image, "public.png" },
    FileType { "jpg", Route::Image, "public.jpeg" },
    FileType { "jpeg", Route::Image, "public.jpeg" },
    FileType { "heic", Route::Image, "public.heic" },
    FileType { "heif", Route::Image, "public.heif" },
    FileType { "tif", Route::Image, "public.tiff" },
    FileType { "tiff", Route::Image, "public.tiff" },
    FileType { "gif", Route::Image, "com.compuserve.gif" },
    FileType { "bmp", Route::Image, "com.microsoft.bmp" },
    FileType { "webp", Route::Image, "org.webmproject.webp" },

    FileType { "docx", Route::Document, "org.openxmlformats.wordprocessingml.document" },
    FileType { "doc", Route::Document, "com.microsoft.word.doc" },
    FileType { "odt", Route::Document, "org.oasis-open.opendocument.text" },
    FileType { "rtfd", Route::Document, "com.apple.rtfd" },
    FileType { "hwp", Route::Document, "com.hancom.hwp" },
    FileType { "hwpx", Route::Document, "com.hancom.hwpx" },
    FileType { "xlsx", Route::Document, "org.openxmlformats.spreadsheetml.sheet" },
    FileType { "ods", Route::Document, "org.oasis-open.opendocument.spreadsheet" },
    FileType { "pptx", Route::Document, "org.openxmlformats.presentationml.presentation" },
    FileType { "odp", Route::Document, "org.oasis-open.opendocument.presentation" },
    FileType { "epub", Route::Document, "org.idpf.epub-container" },
    FileType { "rtf", Route::RichText, "public.rtf" },

    FileType { "txt", Route::Text, "public.plain-text" },
    FileType { "md", Route::Text, "net.daringfireball.markdown" },
    FileType { "markdown", Route::Text, "net.daringfireball.markdown" },
    FileType { "csv", Route::Text, "public.comma-separated-values-text" },
    FileType { "tsv", Route::Text, "public.tab-separated-values-text" },
    FileType { "json", Route::Text, "public.json" },
    FileType { "xml", Route::Text, "public.xml" },
    FileType { "html", Route::Text, "public.html" },
    FileType { "htm", Route::Text, "public.html" },
    FileType { "log", Route::Text, "public.log" },
    FileType { "yaml", Route::Text, "public.plain-text" },
    FileType { "yml", Route::Text, "public.plain-text" },
    FileType { "toml", Route::Text, "public.plain-text" },
    FileType { "ini", Route::Text, "public.plain-text" },
    FileType { "srt", Route::Text, "public.plain-text" },
    FileType { "vtt", Route::Text, "public.plain-text" },
    FileType { "tex", Route::Text, "public.plain-text" },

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

}

FileType fileTypeOf(std::string_view extension)
{
    for (const FileType& type : kFileTypes) {
        if (type.extension == extension)
            return type;
    }
    return FileType { extension, Route::Unknown, "public.data" };
}

}
