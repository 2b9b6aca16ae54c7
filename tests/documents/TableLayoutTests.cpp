/*
 * Tests that table extraction in every reader lays a table out as a tab-separated grid: each row
 * has as many positions as the table has columns, and a merged cell's text sits in its first
 * position. TableGrid is tested directly with spans given per cell. After that, each format's
 * reader gets the same 3×3 table with a two-column merge and a two-row merge, and its output is
 * compared with kMergedGrid. The helpers build XML fragments or zip packages in temporary folders
 * and pass them to the section readers or to readDocument. The last two tests cover tables inside
 * a paragraph and the remapping of Hancom private-use characters.
 */
#include "documents/DocxReader.h"
#include "documents/DocumentReader.h"
#include "documents/EpubReader.h"
#include "documents/HancomCharacters.h"
#include "documents/HtmlRenderer.h"
#include "documents/HwpReader.h"
#include "documents/HwpxReader.h"
#include "documents/OdtReader.h"
#include "text/PlainText.h"
#include "text/TableGrid.h"
#include "wrap/zip/ZipArchive.h"

#include "support/HwpBuilder.h"
#include "support/OfficeFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

// The table every format writes below: "Name" spans two columns, "Kim" two rows.
//   Name  .    Age
//   Kim   a    1
//   .     b    2
const std::string kMergedGrid = "Name\t\tAge\nKim\ta\t1\n\tb\t2\n";

// Each case feeds its rows through add and endRow, then compares text(). In the first case, "Name"
// spans two columns, so row one reads "Name", an empty position, then "Age". "Kim" spans two rows,
// so row three's first position is covered and "b" lands in column 1.
TEST(TableGrid, PlacesMergedCellsAndCoversTheirPositions)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<std::string, CellPlace>>> rows;
        std::string expected;
    };
    // Builds a CellPlace with explicit column and row spans; cells written as {} keep CellPlace's
    // default placement.
    auto spans = [](uint32_t columns, uint32_t rows) {
        CellPlace place;
        place.columns = columns;
        place.rows = rows;
        return place;
    };
    // In the middle-column case, "tall" covers column 1 of rows two and three, so their two cells
    // fill columns 0 and 2. A span of UINT32_MAX columns stops at kMaxColumns positions, which are
    // joined by kMaxColumns - 1 tabs.
    const Case cases[] = {
        { "column and row spans", { { { "Name", spans(2, 1) }, { "Age", {} } }, { { "Kim", spans(1, 2) }, { "a", {} }, { "1", {} } }, { { "b", {} }, { "2", {} } } },
          kMergedGrid },
        { "a row span in the middle column", { { { "a", {} }, { "tall", spans(1, 3) }, { "c", {} } }, { { "d", {} }, { "f", {} } }, { { "g", {} }, { "i", {} } } },
          "a\ttall\tc\nd\t\tf\ng\t\ti\n" },
        { "short rows are filled to the table's width", { { { "a", {} }, { "b", {} }, { "c", {} } }, { { "d", {} } } }, "a\tb\tc\nd\t\t\n" },
        { "tabs and line breaks in a cell become spaces", { { { "one\ttwo\nthree", {} }, { "x", {} } } }, "one two three\tx\n" },
        { "hostile spans stop at the table's bounds", { { { "wide", spans(UINT32_MAX, 1) } } }, "wide" + std::string(TableGrid::kMaxColumns - 1, '\t') + "\n" },
    };
    // A new grid is built per case, so nothing from one case's placement carries into the next.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TableGrid grid;
        for (const auto& row : test.rows) {
            for (const auto& [text, place] : row)
                grid.add(text, place);
            grid.endRow();
        }
        EXPECT_EQ(grid.text(), test.expected);
    }
}

// Runs hwpSectionText on raw HWP record bytes, writing into a PlainText. TRY returns any reader
// error to the caller, who checks the Result before reading the text.
Result<std::string> hwpText(const std::string& records)
{
    PlainText text;
    TRY(hwpSectionText(records, text));
    return text.take();
}

// Wraps a body fragment in a section root that declares the hs and hp prefixes the fragments use,
// so callers pass only paragraphs.
Result<std::string> hwpxSection(const std::string& body)
{
    std::string out;
    TRY(hwpxSectionText("<hs:sec xmlns:hs=\"s\" xmlns:hp=\"p\">" + body + "</hs:sec>", out));
    return out;
}

// HWPX cells carry an explicit address and span, so the arguments are column, row, column span,
// row span, in that order, matching the attribute order written.
std::string hwpxCell(const std::string& text, int column, int row, int columns, int rows)
{
    return "<hp:tc><hp:subList><hp:p><hp:run><hp:t>" + text + "</hp:t></hp:run></hp:p></hp:subList><hp:cellAddr colAddr=\"" + std::to_string(column)
        + "\" rowAddr=\"" + std::to_string(row) + "\"/><hp:cellSpan colSpan=\"" + std::to_string(columns) + "\" rowSpan=\"" + std::to_string(rows)
        + "\"/></hp:tc>";
}

// Properties go inside tcPr, where the tests put gridSpan or vMerge markup.
std::string docxCell(const std::string& text, const std::string& properties = "")
{
    return "<w:tc><w:tcPr>" + properties + "</w:tcPr><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
}

// Attributes are appended right after the element name, so each must begin with a space.
std::string odtCell(const std::string& text, const std::string& attributes = "")
{
    return "<table:table-cell" + attributes + "><text:p>" + text + "</text:p></table:table-cell>";
}

// As with odtCell, attributes need a leading space; the tests pass gridSpan, rowSpan, hMerge and
// vMerge here.
std::string pptxCell(const std::string& text, const std::string& attributes = "")
{
    return "<a:tc" + attributes + "><a:txBody><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></a:txBody></a:tc>";
}

// Writes a one-slide pptx into a temporary folder and reads it back by path. The read finishes
// before the function returns and the folder goes out of scope.
Result<std::string> pptxSlideText(const std::string& shapes)
{
    test::TempFolder folder;
    std::string path = folder.file("table.pptx");
    TRY(zip::writeZip(path, test::pptxMembers({ { shapes, "" } })));
    return readDocument(path, "pptx");
}

// The extension names both the file and the format passed to readDocument, so the two always
// agree.
Result<std::string> readPackage(const test::Members& members, const char* extension)
{
    test::TempFolder folder;
    std::string path = folder.file(std::string("table.") + extension);
    TRY(zip::writeZip(path, members));
    return readDocument(path, extension);
}

// An inline-string cell keeps its text in the cell itself, so the workbook needs no shared string
// table.
std::string xlsxCell(const std::string& reference, const std::string& text)
{
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A spreadsheet's covered cells often keep what they held before the merge: it is not shown.
test::Workbook mergedWorkbook()
{
    // Row one holds "stale" in B1, and row three holds "Kim again" in A3. Both positions are
    // covered by the merges below, so neither may appear in the output.
    test::Workbook workbook;
    workbook.sheets = { { "S", "<row r=\"1\">" + xlsxCell("A1", "Name") + xlsxCell("B1", "stale") + xlsxCell("C1", "Age") + "</row><row r=\"2\">"
                                   + xlsxCell("A2", "Kim") + xlsxCell("B2", "a") + xlsxCell("C2", "1") + "</row><row r=\"3\">"
                                   + xlsxCell("A3", "Kim again") + xlsxCell("B3", "b") + xlsxCell("C3", "2") + "</row>" } };
    // A1:B1 merges "Name" across two columns, and A2:A3 merges "Kim" down two rows, giving the
    // same shape as kMergedGrid.
    workbook.afterRows = { { "S", "<mergeCells count=\"2\"><mergeCell ref=\"A1:B1\"/><mergeCell ref=\"A2:A3\"/></mergeCells>" } };
    return workbook;
}

// Every format that writes tables keeps the grid of a merged table: each row as many cells as
// the table has columns, a merged cell's text in its first position.
TEST(MergedCells, KeepTheGridInEveryFormat)
{
    // The same markup is read twice, once as HTML and once wrapped as XHTML for the EPUB path.
    const std::string html = "<table><tr><td colspan=\"2\">Name</td><td>Age</td></tr><tr><td rowspan=\"2\">Kim</td><td>a</td><td>1</td></tr>"
                             "<tr><td>b</td><td>2</td></tr></table>";
    // Holding the Result lets every case be read while the array is built, with failures reported
    // per case in the loop.
    struct Case {
        const char* name;
        Result<std::string> text;
        std::string expected;
    };
    // Each reader marks covered positions in its own way. Docx uses vMerge restart to open a
    // vertical merge and a bare vMerge to continue it, so "Kim again" is dropped. gridBefore 1
    // shifts a row one column right, giving a leading tab. In ODF formats, covered-table-cell
    // holds a position even when it carries text or a value, and number-columns-repeated 2 counts
    // as two positions. Pptx uses hMerge and vMerge to mark continuation cells. Slide and sheet
    // formats prefix their headings.
    Case cases[] = {
        { "HWP", hwpText(test::hwp::placedTable(0, 3, 3,
                     { { 0, 0, 2, 1, "Name" }, { 0, 2, 1, 1, "Age" }, { 1, 0, 1, 2, "Kim" }, { 1, 1, 1, 1, "a" }, { 1, 2, 1, 1, "1" },
                         { 2, 1, 1, 1, "b" }, { 2, 2, 1, 1, "2" } })),
          kMergedGrid },
        { "HWPX", hwpxSection("<hp:p><hp:run><hp:tbl><hp:tr>" + hwpxCell("Name", 0, 0, 2, 1) + hwpxCell("Age", 2, 0, 1, 1) + "</hp:tr><hp:tr>"
                      + hwpxCell("Kim", 0, 1, 1, 2) + hwpxCell("a", 1, 1, 1, 1) + hwpxCell("1", 2, 1, 1, 1) + "</hp:tr><hp:tr>"
                      + hwpxCell("b", 1, 2, 1, 1) + hwpxCell("2", 2, 2, 1, 1) + "</hp:tr></hp:tbl></hp:run></hp:p>"),
          kMergedGrid },
        { ".docx", docxBodyText("<w:document xmlns:w=\"w\"><w:body><w:tbl><w:tr>" + docxCell("Name", "<w:gridSpan w:val=\"2\"/>") + docxCell("Age")
                       + "</w:tr><w:tr>" + docxCell("Kim", "<w:vMerge w:val=\"restart\"/>") + docxCell("a") + docxCell("1") + "</w:tr><w:tr>"
                       + docxCell("Kim again", "<w:vMerge/>") + docxCell("b") + docxCell("2") + "</w:tr></w:tbl></w:body></w:document>"),
          kMergedGrid },
        { ".docx row that starts past the first column",
            docxBodyText("<w:document xmlns:w=\"w\"><w:body><w:tbl><w:tr>" + docxCell("a") + docxCell("b") + docxCell("c")
                + "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr>" + docxCell("B") + docxCell("C") + "</w:tr></w:tbl></w:body></w:document>"),
            "a\tb\tc\n\tB\tC\n" },
        { ".odt", odtBodyText("<office:document-content xmlns:office=\"o\" xmlns:text=\"t\" xmlns:table=\"b\"><office:body><office:text><table:table>"
                              "<table:table-row>" + odtCell("Name", " table:number-columns-spanned=\"2\"") + "<table:covered-table-cell/>" + odtCell("Age")
                      + "</table:table-row><table:table-row>" + odtCell("Kim", " table:number-rows-spanned=\"2\"") + odtCell("a") + odtCell("1")
                      + "</table:table-row><table:table-row><table:covered-table-cell><text:p>Kim again</text:p></table:covered-table-cell>"
                      + odtCell("b") + odtCell("2") + "</table:table-row></table:table></office:text></office:body></office:document-content>"),
          kMergedGrid },
        { ".odt repeated covered cells", odtBodyText("<office:document-content xmlns:office=\"o\" xmlns:text=\"t\" xmlns:table=\"b\"><office:body>"
                                                     "<office:text><table:table><table:table-row>" + odtCell("Title", " table:number-columns-spanned=\"3\"")
                                             + "<table:covered-table-cell table:number-columns-repeated=\"2\"/></table:table-row><table:table-row>"
                                             + odtCell("a") + odtCell("b") + odtCell("c") + "</table:table-row></table:table></office:text></office:body>"
                                                                                            "</office:document-content>"),
          "Title\t\t\na\tb\tc\n" },
        { "HTML of an imported chunk", htmlText(html), kMergedGrid },
        { "XHTML of an EPUB chapter", [&]() -> Result<std::string> {
             // The XHTML reader writes into an out-parameter, so the lambda adapts it to the
             // Result shape the other cases use.
             std::string out;
             // The default namespace is the standard XHTML one, as in an EPUB chapter.
             TRY(xhtmlText("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" + html + "</body></html>", out));
             return out;
         }(),
          kMergedGrid },
        { ".odp", readPackage(test::openDocumentMembers("application/vnd.oasis.opendocument.presentation",
                                  "<office:document-content xmlns:office=\"o\" xmlns:draw=\"d\" xmlns:text=\"t\" xmlns:table=\"b\"><office:body>"
                                  "<office:presentation><draw:page><draw:frame><table:table><table:table-row>"
                                      + odtCell("Name", " table:number-columns-spanned=\"2\"") + "<table:covered-table-cell/>" + odtCell("Age")
                                      + "</table:table-row><table:table-row>" + odtCell("Kim", " table:number-rows-spanned=\"2\"") + odtCell("a")
                                      + odtCell("1") + "</table:table-row><table:table-row><table:covered-table-cell/>" + odtCell("b") + odtCell("2")
                                      + "</table:table-row></table:table></draw:frame></draw:page></office:presentation></office:body>"
                                        "</office:document-content>"),
                      "odp"),
          "Slide 1\n" + kMergedGrid },
        { ".xlsx", readPackage(test::xlsxMembers(mergedWorkbook()), "xlsx"), "Sheet: S\n" + kMergedGrid },
        { ".ods", readPackage(test::openDocumentMembers("application/vnd.oasis.opendocument.spreadsheet",
                                  "<office:document-content xmlns:office=\"o\" xmlns:text=\"t\" xmlns:table=\"b\"><office:body><office:spreadsheet>"
                                  "<table:table table:name=\"S\"><table:table-row>"
                                      + odtCell("Name", " table:number-columns-spanned=\"2\"") + "<table:covered-table-cell><text:p>stale</text:p>"
                                      + "</table:covered-table-cell>" + odtCell("Age") + "</table:table-row><table:table-row>"
                                      + odtCell("Kim", " table:number-rows-spanned=\"2\"") + odtCell("a") + odtCell("1")
                                      + "</table:table-row><table:table-row><table:covered-table-cell office:value-type=\"float\" office:value=\"9\"/>"
                                      + odtCell("b") + odtCell("2") + "</table:table-row></table:table></office:spreadsheet></office:body>"
                                        "</office:document-content>"),
                      "ods"),
          "Sheet: S\n" + kMergedGrid },
        { ".pptx", pptxSlideText("<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr>" + pptxCell("Name", " gridSpan=\"2\"") + pptxCell("", " hMerge=\"1\"")
                       + pptxCell("Age") + "</a:tr><a:tr>" + pptxCell("Kim", " rowSpan=\"2\"") + pptxCell("a") + pptxCell("1") + "</a:tr><a:tr>"
                       + pptxCell("Kim", " vMerge=\"1\"") + pptxCell("b") + pptxCell("2") + "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>"),
          "Slide 1\n" + kMergedGrid },
    };
    // ASSERT_TRUE ends the test at the first failed read, before the Result is dereferenced.
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(test.text) << test.text.error().description;
        EXPECT_EQ(*test.text, test.expected);
    }
}

// Text before and after a table in the same paragraph stands on lines of its own.
TEST(MergedCells, ATableAlwaysEndsItsLine)
{
    // The table sits in the same run between two text elements. "표" ends its line before the
    // table, each table row ends with a newline, and "끝" starts a fresh line before the next
    // paragraph.
    auto hwpx = hwpxSection("<hp:p><hp:run><hp:t>표</hp:t><hp:tbl><hp:tr>" + hwpxCell("A", 0, 0, 1, 1) + hwpxCell("0", 1, 0, 1, 1)
        + "</hp:tr></hp:tbl><hp:t>끝</hp:t></hp:run></hp:p><hp:p><hp:run><hp:t>table2</hp:t></hp:run></hp:p>");
    ASSERT_TRUE(hwpx) << hwpx.error().description;
    EXPECT_EQ(*hwpx, "표\nA\t0\n끝\ntable2\n");

    // HTML follows the same rule: text around a table inside a paragraph is split onto its own
    // lines.
    auto html = htmlText("<p>before<table><tr><td>A</td><td>0</td></tr></table>after</p>");
    ASSERT_TRUE(html) << html.error().description;
    EXPECT_EQ(*html, "before\nA\t0\nafter\n");
}

TEST(HancomCharacters, MapSymbolsWithAnEquivalentAndDropTheRest)
{
    // Private-use code points with a Unicode equivalent map to it, while those without one map to
    // nullopt and are dropped. Code points outside the private-use range, such as an ordinary
    // syllable or U+F900 just past the area's end at U+F8FF, pass through unchanged.
    const std::pair<char32_t, std::optional<char32_t>> cases[] = {
        { U'\uF06D', U'\u274D' },   // seen in a real form: Wingdings' shadowed white circle
        { U'\uF0B7', U'\u2022' },   // the Symbol font's bullet
        { U'\uF081', U'\u2460' },   // a circled one
        { U'\uF0AE', U'\u2192' },   // an arrow
        { U'\U000F080F', std::nullopt },   // seen in a real form: Hancom's own glyph
        { U'\uE000', std::nullopt },
        { U'가', U'가' },
        { U'\uF900', U'\uF900' },   // a compatibility ideograph, past the private-use area
    };
    for (const auto& [from, to] : cases) {
        // The code point is traced as an integer so a failing case can be identified even when it
        // has no printable glyph.
        SCOPED_TRACE(static_cast<uint32_t>(from));
        EXPECT_EQ(hancomCharacter(from), to);
    }
    // Through the HWP reader, U+F06D becomes ❍ and U+F080F disappears, so "끝" joins the preceding
    // space.
    auto hwp = hwpText(test::hwp::paragraph(0, "\uF06D 항목 \U000F080F끝"));
    ASSERT_TRUE(hwp) << hwp.error().description;
    EXPECT_EQ(*hwp, "❍ 항목 끝\n");
    // In HWPX, the Symbol bullet becomes • and the trailing Hancom glyph is dropped, leaving "점"
    // at the end of the line.
    auto hwpx = hwpxSection("<hp:p><hp:run><hp:t>\uF0B7 점\U000F080F</hp:t></hp:run></hp:p>");
    ASSERT_TRUE(hwpx) << hwpx.error().description;
    EXPECT_EQ(*hwpx, "• 점\n");
}

}
}
