// The tool table: the one place that says which tools Nearkit has.
#include "mcp/ToolTable.h"
#include "mcp/ToolArguments.h"

#include "base/Text.h"

#include <algorithm>

namespace nearkit::mcp {

namespace {

Result<ExtractTextRequest> readExtractText(const Json& arguments, SteadyClock::time_point start)
{
    auto path = TRY(requiredString("path", arguments));
    return ExtractTextRequest { std::move(path), pagesArgument(arguments), start };
}

Result<std::string> readPdfInfo(const Json& arguments, SteadyClock::time_point)
{
    return requiredString("path", arguments);
}

Result<SearchFilesRequest> readSearchFiles(const Json& arguments, SteadyClock::time_point)
{
    auto query = TRY(requiredString("query", arguments));
    return SearchFilesRequest {
        std::move(query),
        stringMember(arguments, "folder"),
        stringMember(arguments, "kind"),
        integerArgument(member(arguments, "limit")).value_or(20),
    };
}

Result<FindInFileRequest> readFindInFile(const Json& arguments, SteadyClock::time_point)
{
    auto path = TRY(requiredString("path", arguments));
    auto query = TRY(requiredString("query", arguments));
    // Line breaks alone are no words either.
    if (isBlank(query, Blank::SpacesAndNewlines))
        return fail(Error { "Missing \"query\"." });
    int64_t limit = integerArgument(member(arguments, "limit")).value_or(kDefaultFindLimit);
    return FindInFileRequest { std::move(path), std::move(query), pagesArgument(arguments), std::clamp<int64_t>(limit, 1, kMaxFindLimit) };
}

const std::vector<ToolRow>& rows()
{
    static const std::vector<ToolRow> table {
        {
            "local_extract_text",
            "Read a PDF, scan or image as text (on this computer)",
            "Extract the text of a PDF, scanned PDF, image (png, jpg, heic, tiff\u2026), document (Word, OpenDocument, RTF, HWP, "
            "spreadsheet, slides, EPUB) or text file on this computer. "
            "Uses the PDF text layer, and Tesseract OCR (Korean and English) for scanned pages and images. "
            "Prefer this over reading a PDF or image directly: plain text uses far fewer tokens. "
            "For long PDFs call local_pdf_info first and read a page range. The file never leaves this computer.",
            {
                { "path", "string", "Absolute path, or a path starting with ~" },
                { "pages", "string",
                    "Pages to read, 1-based, e.g. \"1-3,7\" or \"10-\". For documents and text files a page is about 4,000 "
                    "characters. Default: all pages." },
            },
            { "path" },
            readsInto(readExtractText, &ToolEngines::extractText),
        },
        {
            "local_pdf_info",
            "PDF page count and outline",
            "Page count, title, author, outline (bookmarks with page numbers) and whether the first pages are scans, "
            "for a PDF on this computer. Fast: does not read the pages. "
            "Use it before local_extract_text on a long PDF to pick the pages you need.",
            { { "path", "string", "Absolute path to a .pdf, or a path starting with ~" } },
            { "path" },
            readsInto(readPdfInfo, &ToolEngines::pdfInfo),
        },
        {
            "local_search_files",
            "Find files by words",
            "Find files on this computer by words in their name or contents, using Nearkit's own file index. "
            "Returns paths, newest first. Then read one with local_extract_text.",
            {
                { "query", "string", "Words that must all appear in the file name or contents" },
                { "folder", "string", "Only search under this folder, e.g. ~/Documents" },
                { "kind", "string", "Only this kind of file", { { "enum", { "pdf", "image", "text", "document" } } } },
                { "limit", "integer", "Default 20", { { "minimum", 1 }, { "maximum", 100 } } },
            },
            { "query" },
            readsInto(readSearchFiles, &ToolEngines::searchFiles),
        },
        {
            "local_find_in_file",
            "Find the pages of a file that hold words",
            "Find which pages of a PDF, scan, image, document or text file on this computer hold the given words, with "
            "each page's line around the first occurrence, best pages first. Prefer this over reading a long file whole: "
            "it costs a few lines instead of every page. Then read only those pages with local_extract_text. "
            "Words match as in local_search_files: case and width do not count, and a word is found inside longer words. "
            "The file never leaves this computer.",
            {
                { "path", "string", "Absolute path, or a path starting with ~" },
                { "query", "string", "Words that must all appear on the page" },
                { "pages", "string", "Pages to search, 1-based, as for local_extract_text, e.g. \"1-50\". Default: all pages." },
                { "limit", "integer", "Pages to list. Default 20", { { "minimum", 1 }, { "maximum", kMaxFindLimit } } },
            },
            { "path", "query" },
            readsInto(readFindInFile, &ToolEngines::findInFile),
        },
    };
    return table;
}

}

std::span<const ToolRow> toolTable()
{
    return rows();
}

const ToolRow* findTool(std::string_view name)
{
    auto table = toolTable();
    auto found = std::find_if(table.begin(), table.end(), [&](const ToolRow& tool) { return tool.name == name; });
    return found == table.end() ? nullptr : &*found;
}

}
