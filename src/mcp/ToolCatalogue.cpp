#include "mcp/ToolCatalogue.h"

namespace nearkit::mcp {

namespace {

Json property(const char* type, const char* description)
{
    return { { "type", type }, { "description", description } };
}

Json tool(const char* name, const char* title, const char* description, Json properties, const char* required)
{
    return {
        { "name", name },
        { "title", title },
        { "description", description },
        { "inputSchema", { { "type", "object" }, { "properties", std::move(properties) }, { "required", Json::array({ required }) } } },
        { "annotations", { { "readOnlyHint", true }, { "openWorldHint", false } } },
    };
}

}

Json toolCatalogue()
{
    Json kind = property("string", "Only this kind of file");
    kind["enum"] = Json::array({ "pdf", "image", "text", "document" });
    Json limit = property("integer", "Default 20");
    limit["minimum"] = 1;
    limit["maximum"] = 100;

    return Json::array({
        tool("local_extract_text",
            "Read a PDF, scan or image as text (on this computer)",
            "Extract the text of a PDF, scanned PDF, image (png, jpg, heic, tiff\u2026), document (Word, OpenDocument, RTF, HWP, "
            "spreadsheet, slides, EPUB) or text file on this computer. "
            "Uses the PDF text layer, and Tesseract OCR (Korean and English) for scanned pages and images. "
            "Prefer this over reading a PDF or image directly: plain text uses far fewer tokens. "
            "For long PDFs call local_pdf_info first and read a page range. The file never leaves this computer.",
            {
                { "path", property("string", "Absolute path, or a path starting with ~") },
                { "pages", property("string", "Pages to read, 1-based, e.g. \"1-3,7\" or \"10-\". For documents and text files a page is about 4,000 characters. Default: all pages.") },
            },
            "path"),
        tool("local_pdf_info",
            "PDF page count and outline",
            "Page count, title, author, outline (bookmarks with page numbers) and whether the first pages are scans, "
            "for a PDF on this computer. Fast: does not read the pages. "
            "Use it before local_extract_text on a long PDF to pick the pages you need.",
            { { "path", property("string", "Absolute path to a .pdf, or a path starting with ~") } },
            "path"),
        tool("local_search_files",
            "Find files by words",
            "Find files on this computer by words in their name or contents, using Nearkit's own file index. "
            "Returns paths, newest first. Then read one with local_extract_text.",
            {
                { "query", property("string", "Words that must all appear in the file name or contents") },
                { "folder", property("string", "Only search under this folder, e.g. ~/Documents") },
                { "kind", std::move(kind) },
                { "limit", std::move(limit) },
            },
            "query"),
    });
}

}
