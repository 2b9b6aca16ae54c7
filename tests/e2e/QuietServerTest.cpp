#include "McpSession.h"

namespace nearkit::test {
namespace {

using namespace std::string_literals;

// Damaged files make the document, image and PDF libraries want to complain. In server mode
// standard output carries the protocol and standard error stays silent, so every complaint must
// stay inside the server and only the answer may speak of the damage.
TEST(QuietServer, DamagedFilesLeaveStandardErrorEmpty)
{
    TempFolder home;
    auto fixture = [](const char* name) { return readFile(dataPath(std::string("extract/") + name)); };
    std::string doc = fixture("fields.doc");
    std::string docx = fixture("table.docx");
    std::string png = fixture("text-line.png");
    std::string jpg = fixture("text-line.jpg");
    std::string tif = fixture("two-pages.tif");
    std::string heic = fixture("text-line.heic");
    std::string webp = fixture("text-line.webp");
    std::string pdf = fixture("locked-user-password.pdf");
    auto scramble = [](std::string bytes, size_t from) {
        for (size_t i = from; i < bytes.size(); i += 7)
            bytes[i] = char(bytes[i] ^ 0x5a);
        return bytes;
    };
    const std::pair<const char*, std::string> files[] = {
        // An OLE2 container whose sectors point nowhere, and one cut short.
        { "scrambled.doc", scramble(doc, 512) },
        { "cut.doc", doc.substr(0, doc.size() / 3) },
        { "header-only.doc", doc.substr(0, 512) },
        { "cut.docx", docx.substr(0, docx.size() / 2) },
        { "scrambled.docx", scramble(docx, 64) },
        { "cut.png", png.substr(0, png.size() / 2) },
        { "scrambled.png", scramble(png, 40) },
        { "cut.jpg", jpg.substr(0, jpg.size() / 2) },
        { "cut.tif", tif.substr(0, tif.size() / 2) },
        { "cut.heic", heic.substr(0, heic.size() / 2) },
        { "cut.webp", webp.substr(0, webp.size() / 2) },
        { "blank.png", fixture("transparent-text.png") },
        { "cut.pdf", pdf.substr(0, pdf.size() / 2) },
        { "no-xref.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >> endobj\n"
                         "4 0 obj << /Length 99 >> stream\nBT /F9 12 Tf (x) Tj ET\nendstream endobj\n"
                         "trailer << /Root 1 0 R >>\n%%EOF\n" },
        { "garbage.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset129 Gulim;}}\\'\\u-99999999999?{{{{{"s },
    };
    for (const auto& [name, bytes] : files)
        home.write(std::string("Damaged/") + name, bytes);

    {
        Server server(home);
        int id = 1;
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name);
            std::string path = std::string("~/Damaged/") + name;
            server.call(Server::toolRequest("local_extract_text", { { "path", path } }, id++));
            if (std::string_view(name).ends_with(".pdf"))
                server.call(Server::toolRequest("local_pdf_info", { { "path", path } }, id++));
        }
        server.call(Server::toolRequest("local_search_files", { { "query", "table" }, { "folder", "~/Damaged" } }, id++));
        server.process().closeInput();
        EXPECT_EQ(server.process().wait(), 0);
        EXPECT_EQ(server.process().standardError(), "");
    }
}

}
}
