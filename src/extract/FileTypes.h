#pragma once

#include <string>
#include <string_view>

namespace nearkit {

// Which reader a file goes to, decided by its extension alone.
enum class Route {
    Pdf,
    Image,
    Document,   // a word-processor, spreadsheet, slide or e-book document; may be a package folder
    RichText,   // RTF: read by the document reader, though no package
    Text,       // a listed plain-text type: a file that does not decode is broken
    Sniffed,    // a type the search calls text but the routing only tries as text
    Unknown,
};

// What a user calls a kind of file, as the sentence for an unsupported file lists them.
enum class Family { Pdf, Image, WordProcessor, Hwp, Spreadsheet, Presentation, Ebook, Text, Unlisted };

struct FileType {
    std::string_view extension;   // lower case, without the dot
    Route route;
    std::string_view contentType;   // the search's type identifier
    Family family = Family::Unlisted;
};

// The one table of known extensions, shared by the routing of local_extract_text and the
// search's kinds. `extension` must be lower case already; an unknown one gives Route::Unknown
// and the search's type for unknown data.
FileType fileTypeOf(std::string_view extension);

// The kinds of file local_extract_text reads, for the sentence that refuses another one: "a PDF,
// an image (png, jpg, …), …, or a plain text file", from the table above.
std::string readableKinds();

}
