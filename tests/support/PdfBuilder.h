#pragma once

#include "base/GreyImage.h"

#include <map>
#include <string>
#include <vector>

namespace nearkit::test {

// Text placed on a page: `x` and `baseline` in points from the page's top left corner. Any text
// of the Basic Multilingual Plane (Korean, Hebrew, Arabic…), drawn left to right in the order
// given, one glyph per character: a right-to-left text must be given in visual order, as most
// producers draw it.
struct PlacedText {
    double x = 0;
    double baseline = 0;
    std::string text;   // UTF-8
    double size = 10;
    // Glyph by glyph from the right end leftwards: how some producers draw right-to-left text,
    // which is then given in reading order.
    bool backwards = false;
    // In a second font of the same glyphs, marked bold: a run-in heading's label.
    bool bold = false;
};

// Writes small PDFs by hand, so that tests can make exactly the structure they need (broken
// outlines, odd media boxes, thousands of pages) without sample files.
class PdfBuilder {
public:
    PdfBuilder();

    // A page of 12-point Helvetica text from the top left corner, one line per entry.
    // `pageEntries` go into the page dictionary as written ("/Rotate 90").
    int addTextPage(const std::vector<std::string>& lines, double width = 612, double height = 792, const std::string& pageEntries = "");
    // A page of placed texts in a font whose glyphs map to Unicode (not embedded: text layers
    // only need the mapping).
    int addPlacedTextPage(const std::vector<PlacedText>& texts, double width = 612, double height = 792, const std::string& pageEntries = "");
    // The advance of `text` in that font: 0.556 em for ASCII (0.278 for a space), 1 em otherwise.
    static double textWidth(const std::string& text, double size);

    // A page of 12-point text like addTextPage whose first `unmappedLines` lines are set in a font
    // without a Unicode map: it draws lower-case letters and spaces as Helvetica does, but its codes
    // (1 to 27) name glyphs that mean nothing, so the text layer holds U+FFFD for each of them.
    // Other characters of those lines are left out.
    int addUnmappedTextPage(const std::vector<std::string>& lines, size_t unmappedLines);
    // A page showing only the image, stretched over the media box: a scanned page.
    int addImagePage(const GreyImage& image, double width, double height);
    // A page whose content is `content` as given.
    int addPage(const std::string& content, const std::string& mediaBox, const std::string& resources = "", const std::string& pageEntries = "");

    int reserve() { return m_next++; }
    void set(int number, std::string body) { m_objects[number] = std::move(body); }
    int add(std::string body);

    // Extra entries of the catalogue ("/Outlines 9 0 R") and of the trailer ("/Info 8 0 R").
    void addToCatalog(std::string entries) { m_catalog += " " + std::move(entries); }
    void addToTrailer(std::string entries) { m_trailer += " " + std::move(entries); }

    std::string build() const;

private:
    std::map<int, std::string> m_objects;
    std::vector<int> m_pages;
    std::string m_catalog;
    std::string m_trailer;
    int unmappedFont();

    int m_next = 4;   // 1 catalogue, 2 page tree, 3 font
    int m_unmappedFont = 0;
    int m_unicodeFont = 0;   // made at the first page that needs it, with its bold twin
    int m_boldFont = 0;
};

// A PDF literal string with (, ) and \ escaped.
std::string pdfString(const std::string& text);

}
