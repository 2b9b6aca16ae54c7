/*
 * Writes a PDF as text. Objects are collected as strings, the page tree is filled in once the page
 * numbers are known, and then each object is appended while its byte offset is recorded. The xref
 * table lists those offsets, and the trailer points to the table's own offset. Page text goes into
 * a literal string unescaped.
 */
#include "support/MinimalPdf.h"

#include <cstdio>

namespace nearkit::test {

std::string minimalPdf(const std::vector<std::string>& pageTexts)
{
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content stream per text.
    std::vector<std::string> objects { "<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" };
    std::string kids;
    for (const auto& text : pageTexts) {
        // Objects are numbered from 1, so the first page is 4 with contents 5, and the second is 6
        // with 7.
        size_t page = objects.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1)
            + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        std::string stream = "BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET";
        // Length counts the stream bytes alone, excluding the newlines around them.
        objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageTexts.size()) + " >>";

    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // The subsection starts at object 0, the free-list head, so it has one entry more than there
    // are objects.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // Each entry is exactly 20 bytes: a 10-digit offset, generation 00000, n, a space and a
        // newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}
