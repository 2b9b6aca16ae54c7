#include "documents/DocumentReader.h"
#include "documents/SpreadsheetCells.h"
#include "documents/OdsReader.h"
#include "documents/XlsxReader.h"
#include "extract/TextExtractor.h"
#include "wrap/zip/ZipArchive.h"

#include "support/OfficeFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

TEST(SpreadsheetCells, ParsesCellReferences)
{
    struct Case {
        const char* text;
        std::optional<std::pair<uint32_t, uint32_t>> rowAndColumn;
    };
    const Case cases[] = {
        { "A1", std::pair { 0u, 0u } }, { "B3", std::pair { 2u, 1u } }, { "Z9", std::pair { 8u, 25u } },
        { "AA10", std::pair { 9u, 26u } }, { "$C$4", std::pair { 3u, 2u } }, { "xfd1048576", std::pair { 1048575u, 16383u } },
        { "XFE1", std::nullopt }, { "A1048577", std::nullopt }, { "A0", std::nullopt }, { "1A", std::nullopt },
        { "A", std::nullopt }, { "", std::nullopt }, { "A1B", std::nullopt }, { "AAAAAAAAAAAAAAAAAAAAAAA1", std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        auto parsed = parseCellReference(test.text);
        ASSERT_EQ(parsed.has_value(), test.rowAndColumn.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->row, test.rowAndColumn->first);
            EXPECT_EQ(parsed->column, test.rowAndColumn->second);
        }
    }
}

TEST(SpreadsheetCells, TellsDateFormats)
{
    const std::pair<const char*, bool> codes[] = {
        { "yyyy-mm-dd", true }, { "d/m/yy h:mm", true }, { "[h]:mm:ss", true }, { "mmm\\ yyyy", true },
        { "yyyy\"년\" m\"월\" d\"일\"", true }, { "[$-412]yyyy-mm-dd", true },
        { "General", false }, { "0.00", false }, { "#,##0 \"days\"", false }, { "[Red]0.00", false },
        { "0.00E+00", false }, { "@", false }, { "\"Sum: \"0", false }, { "0;[Red]-0;\"d\"", false }, { "_-* #,##0_-", false },
    };
    for (const auto& [code, isDate] : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(isDateFormatCode(code), isDate);
    }
    EXPECT_TRUE(isDateFormat(14));
    EXPECT_TRUE(isDateFormat(22));
    EXPECT_TRUE(isDateFormat(31));   // a Korean date format
    EXPECT_FALSE(isDateFormat(0));
    EXPECT_FALSE(isDateFormat(49));
}

TEST(SpreadsheetCells, TurnsSerialsIntoIsoDates)
{
    struct Case {
        const char* serial;
        bool from1904;
        std::optional<std::string> iso;
    };
    const Case cases[] = {
        { "1", false, "1900-01-01" }, { "59", false, "1900-02-28" }, { "60", false, "1900-02-29" },
        { "61", false, "1900-03-01" }, { "45322", false, "2024-01-31" }, { "45322.5", false, "2024-01-31T12:00:00" },
        { "0.75", false, "18:00:00" }, { "45322.99999999", false, "2024-02-01" }, { "0", true, "1904-01-01" },
        { "43860", true, "2024-01-31" }, { "2958465", false, "9999-12-31" }, { "2958466", false, std::nullopt },
        { "-1", false, std::nullopt }, { "abc", false, std::nullopt }, { "1e400", false, std::nullopt }, { "", false, std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.serial);
        EXPECT_EQ(isoDateFromSerial(test.serial, test.from1904), test.iso);
    }
}

TEST(SpreadsheetCells, LaysOutRowsAsWideAsTheSheet)
{
    SheetText sheet(1000);
    sheet.cell({ 2, 1 }, "b3");           // leading empty rows are dropped, leading columns kept
    sheet.cell({ 2, 3 }, "d3\twith\ttabs");
    sheet.cell({ 2, 4 }, "");             // trailing empty cell
    sheet.cell({ 4, 0 }, "a5\nline");     // an empty row between is left out, a short one filled
    sheet.cell({ 9, 0 }, "");             // trailing empty row
    EXPECT_EQ(sheet.take(), "\tb3\t\td3 with tabs\na5 line\t\t\t\n");

    SheetText merged(1000);
    merged.cell({ 0, 1 }, "wide", 3);     // spans B to D: every row reaches D
    merged.cell({ 1, 0 }, "a2");
    merged.cell({ 2, 1 }, "empty", 0);    // no span is one column
    EXPECT_EQ(merged.take(), "\twide\t\t\na2\t\t\t\n\tempty\t\t\n");

    // Filling the rows counts against the budget: rows past it are left out.
    SheetText filled(10);
    filled.cell({ 0, 0 }, "a");
    filled.cell({ 1, 0 }, "b");
    filled.cell({ 2, 0 }, "c");
    filled.cell({ 2, 9 }, "j");
    EXPECT_EQ(filled.take(), "a\t\t\t\t\t\t\t\t\t\n");

    // Found by the cell reader's fuzzer: rows far apart must not fill memory with empty lines.
    SheetText gap(100);
    gap.cell({ 0, 0 }, "top");
    gap.cell({ UINT32_MAX, UINT32_MAX }, "far");
    EXPECT_TRUE(gap.full());
    EXPECT_EQ(gap.take(), "top\n" + std::string(96, '\t') + "\n");

    SheetText small(8);
    for (uint32_t row = 0; row < 100; ++row)
        small.cell({ row, 0 }, "12345");
    EXPECT_TRUE(small.full());
    EXPECT_EQ(small.take(), "12345\n12345\n");
}

std::string styles()
{
    return "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;년&quot; m&quot;월&quot;\"/></numFmts>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
           "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/></cellXfs>"
           "</styleSheet>";
}

Result<std::string> readWorkbook(const test::Workbook& workbook, size_t maxSheetBytes = SIZE_MAX)
{
    test::TempFolder folder;
    std::string path = folder.file("book.xlsx");
    TRY(zip::writeZip(path, test::xlsxMembers(workbook)));
    return readDocument(path, "xlsx", maxSheetBytes);
}

// Found by the cell reader's fuzzer: an attribute value the parser has to rewrite (an entity,
// bytes that are not UTF-8) lives only during the call for its element, so a reader that keeps
// one for a later element (a cell's type, a style's name) must copy it.
TEST(XlsxText, KeepsAttributesItNeedsAfterTheirElement)
{
    auto text = xlsxSheetText("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"&#105;nlineStr\"><is><t>kept</t></is></c>"
                              "<c r=\"B1\" t=\"&#98;\"><v>1</v></c></row></sheetData></worksheet>",
        WorkbookCells {}, SIZE_MAX);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "kept\tTRUE\n");
    auto ods = odsText("<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:style=\"s\" xmlns:text=\"x\">"
                       "<office:automatic-styles><style:style style:name=\"t&amp;a\"><style:table-properties table:display=\"false\"/>"
                       "</style:style></office:automatic-styles><office:body><office:spreadsheet>"
                       "<table:table table:name=\"S\" table:style-name=\"t&amp;a\"><table:table-row><table:table-cell "
                       "office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row></table:table>"
                       "</office:spreadsheet></office:body></office:document-content>",
        SIZE_MAX);
    ASSERT_TRUE(ods) << ods.error().description;
    EXPECT_EQ(*ods, "Sheet: S (hidden)\nx\n");
}

TEST(XlsxText, ReadsEverySheetWithItsCells)
{
    test::Workbook workbook;
    workbook.sharedStrings = { "Region", "매출", "Seoul" };
    workbook.styles = styles();
    workbook.hiddenSheets = { "Notes" };
    workbook.sheets = {
        { "Sales",
          "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
          "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"3\"><v>12.5</v></c><c r=\"C2\" s=\"1\"><v>45322</v></c>"
          "<c r=\"D2\" s=\"2\"><v>45322.25</v></c><c r=\"E2\" t=\"b\"><v>1</v></c><c r=\"F2\"><f>B2*2</f><v>25</v></c>"
          "<c r=\"G2\" t=\"str\"><f>A2&amp;\"!\"</f><v>Seoul!</v></c><c r=\"H2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"I2\" s=\"1\"/></row>"
          "<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><t>inline </t><r><t>rich</t></r><rPh><t>フリ</t></rPh></is></c></row>" },
        { "Notes", "<row><c t=\"inlineStr\"><is><t>no references</t></is></c><c t=\"inlineStr\"><is><t>at all</t></is></c></row>" },
        { "Empty", "" },
    };
    auto text = readWorkbook(workbook);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text,
        "Sheet: Sales\n"
        "Region\t매출\t\t\t\t\t\t\n"
        "Seoul\t12.50\t2024-01-31\t2024-01-31T06:00:00\tTRUE\t25\tSeoul!\t#DIV/0!\n"
        "\tinline rich\t\t\t\t\t\t\n"
        "Sheet: Notes (hidden)\n"
        "no references\tat all\n"
        "Sheet: Empty\n");
}

TEST(XlsxText, CountsDatesFrom1904WhenTheWorkbookSaysSo)
{
    test::Workbook workbook;
    workbook.styles = styles();
    workbook.workbookExtra = "<workbookPr date1904=\"1\"/>";
    workbook.sheets = { { "S", "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43860</v></c></row>" } };
    auto text = readWorkbook(workbook);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "Sheet: S\n2024-01-31\n");
}

TEST(XlsxText, StopsEachSheetAtTheBudgetButReadsEverySheet)
{
    std::string rows;
    for (int row = 1; row <= 1000; ++row)
        rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" + std::to_string(row) + "</v></c></row>";
    test::Workbook workbook;
    workbook.sheets = { { "Long", rows }, { "Second", "<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>" } };
    auto text = readWorkbook(workbook, 20);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "Sheet: Long\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nSheet: Second\n7\n");
}

TEST(XlsxText, FailsForBrokenWorkbooks)
{
    test::Workbook good;
    good.sheets = { { "S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" } };
    auto withoutWorkbook = test::xlsxMembers(good);
    std::erase_if(withoutWorkbook, [](const auto& member) { return member.first == "xl/workbook.xml"; });
    auto brokenSheet = test::xlsxMembers(good);
    for (auto& member : brokenSheet) {
        if (member.first == "xl/worksheets/sheet1.xml")
            member.second = "<worksheet><sheetData><row>";
    }
    test::TempFolder folder;
    for (const auto& [name, members] : { std::pair { "no workbook", withoutWorkbook }, std::pair { "broken sheet", brokenSheet } }) {
        SCOPED_TRACE(name);
        std::string path = folder.file("broken.xlsx");
        ASSERT_TRUE(zip::writeZip(path, members));
        EXPECT_FALSE(readDocument(path, "xlsx"));
    }
}

TEST(XlsxText, ReadsLargeSheetsInSlicesWhateverTheirPrefix)
{
    // Over a megabyte of rows, so that they are parsed in several slices; with and without a prefix.
    for (std::string prefix : { "", "x:" }) {
        SCOPED_TRACE(prefix.empty() ? "no prefix" : "prefix");
        std::string xml = "<?xml version=\"1.0\"?><" + prefix + "worksheet xmlns" + (prefix.empty() ? "" : ":x") + "=\"main\"><"
            + prefix + "dimension ref=\"A1:B30000\"/><" + prefix + "sheetData>";
        std::string expected;
        for (int row = 1; row <= 30000; ++row) {
            std::string r = std::to_string(row);
            xml += "<" + prefix + "row r=\"" + r + "\"><" + prefix + "c r=\"A" + r + "\"><" + prefix + "v>" + r + "</" + prefix + "v></"
                + prefix + "c><" + prefix + "c r=\"B" + r + "\" t=\"inlineStr\"><" + prefix + "is><" + prefix + "t>row " + r + "</"
                + prefix + "t></" + prefix + "is></" + prefix + "c></" + prefix + "row>";
            expected += r + "\trow " + r + "\n";
        }
        xml += "</" + prefix + "sheetData><" + prefix + "mergeCells count=\"0\"/></" + prefix + "worksheet>";
        ASSERT_GT(xml.size(), size_t(1) << 20);
        auto text = xlsxSheetText(xml, WorkbookCells {}, SIZE_MAX);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, expected);

        auto early = xlsxSheetText(xml, WorkbookCells {}, 100);
        ASSERT_TRUE(early) << early.error().description;
        EXPECT_TRUE(expected.starts_with(*early));
        EXPECT_LT(early->size(), 200u);
    }
    auto unclosed = xlsxSheetText("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", WorkbookCells {}, SIZE_MAX);
    EXPECT_FALSE(unclosed);
    auto empty = xlsxSheetText("<worksheet><sheetData/></worksheet>", WorkbookCells {}, SIZE_MAX);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "");
}

// Merged ranges follow the rows in the part, yet decide how the rows come out: covered cells show
// empty whatever they store, and a range gives the sheet its full width.
TEST(XlsxText, KeepsTheGridOfMergedRanges)
{
    auto cell = [](const std::string& reference, const std::string& text) {
        return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    std::string manyRows, manyMerges, manyExpected;
    for (int row = 29; row >= 10; --row)   // listed bottom-up, as nothing requires an order
        manyMerges += "<x:mergeCell ref=\"B" + std::to_string(row) + ":A" + std::to_string(row) + "\"></x:mergeCell>";
    for (int row = 10; row <= 29; ++row) {
        std::string r = std::to_string(row);
        manyRows += "<x:row r=\"" + r + "\"><x:c r=\"A" + r + "\"><x:v>" + r + "</x:v></x:c><x:c r=\"B" + r + "\"><x:v>0</x:v></x:c></x:row>";
        manyExpected += r + "\t\n";
    }
    struct Case {
        const char* name;
        std::string xml;
        std::string expected;
    };
    const Case cases[] = {
        { "a range past the row's last stored cell",
            "<worksheet><sheetData><row r=\"1\">" + cell("A1", "Title") + "</row><row r=\"2\">" + cell("A2", "a") + cell("B2", "b")
                + "</row></sheetData><mergeCells><mergeCell ref=\"A1:D1\"/></mergeCells></worksheet>",
            "Title\t\t\t\na\tb\t\t\n" },
        { "a row only covered is left out",
            "<worksheet><sheetData><row r=\"1\">" + cell("A1", "x") + cell("B1", "tall") + "</row><row r=\"2\">" + cell("B2", "old")
                + "</row><row r=\"3\">" + cell("A3", "z") + cell("B3", "older") + "</row></sheetData><mergeCells count=\"1\">"
                + "<mergeCell ref=\"$B$1:$B$3\"/><mergeCell ref=\"not a range\"/></mergeCells></worksheet>",
            "x\ttall\nz\t\n" },
        { "an empty top-left cell gives no width", "<worksheet><sheetData><row r=\"1\">" + cell("A1", "a") + "</row></sheetData>"
                + "<mergeCells><mergeCell ref=\"B1:F2\"/></mergeCells></worksheet>",
            "a\n" },
        { "prefixed, out of order and read in slices",
            "<x:worksheet xmlns:x=\"main\"><x:sheetData>" + manyRows + "</x:sheetData><x:mergeCells>" + manyMerges
                + "</x:mergeCells><x:pageMargins left=\"0.7\"/></x:worksheet>",
            manyExpected },
    };
    for (const auto& test : cases) {
        // Slices of every size down to none, which once cut the merged ranges into empty slices for ever.
        for (size_t sliceBytes : { size_t(0), size_t(64), kSheetSliceBytes }) {
            SCOPED_TRACE(std::string(test.name) + ", slices of " + std::to_string(sliceBytes));
            auto text = xlsxSheetText(test.xml, WorkbookCells {}, SIZE_MAX, sliceBytes);
            ASSERT_TRUE(text) << text.error().description;
            EXPECT_EQ(*text, test.expected);
        }
    }
}

TEST(XlsxText, KeepsItsTextValidUtf8WhenTheFileIsNot)
{
    // Found by the cell reader's fuzzer: the XML parser passes invalid bytes through.
    auto text = xlsxSheetText("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>45\xAC" "2</v></c></row></sheetData></worksheet>",
        WorkbookCells { {}, { "", "yyyy-mm-dd" }, false }, SIZE_MAX);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "45\uFFFD2\n");
    auto ods = odsText("<office:document-content xmlns:office=\"o\" xmlns:table=\"t\"><office:body><office:spreadsheet>"
                       "<table:table table:name=\"S\xFF\"><table:table-row><table:table-cell office:value-type=\"float\" "
                       "office:value=\"1\xC3\"/></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>",
        SIZE_MAX);
    ASSERT_TRUE(ods) << ods.error().description;
    EXPECT_EQ(*ods, "Sheet: S\uFFFD\n1\uFFFD\n");
}

// Text cells follow OpenDocument's white-space rules, as .odt and .odp text does: runs of white
// space in the XML are one space, none at a paragraph's start, and text:s counts its spaces.
TEST(OdsText, ReadsSheetsWithRepeatsTypesAndHiddenTables)
{
    std::string content = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0">
<office:automatic-styles>
  <style:style style:name="ta1" style:family="table"><style:table-properties table:display="true"/></style:style>
  <style:style style:name="ta2" style:family="table"><style:table-properties table:display="false"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
 <table:table table:name="Sales" table:style-name="ta1">
  <table:table-column table:number-columns-repeated="3"/>
  <table:table-row><table:table-cell office:value-type="string"><text:p>Region</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>매출</text:p></table:table-cell></table:table-row>
  <table:table-row><table:table-cell office:value-type="string"><text:p>Seoul</text:p><text:p>North</text:p></table:table-cell>
   <table:table-cell office:value-type="float" office:value="12.5"><text:p>12.50</text:p></table:table-cell>
   <table:table-cell office:value-type="date" office:date-value="2024-01-31"><text:p>31/01/24</text:p></table:table-cell>
   <table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>WAHR</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>  lead  runs<text:s text:c="3"/>end</text:p></table:table-cell>
   <table:table-cell table:number-columns-repeated="16378"/></table:table-row>
  <table:table-row table:number-rows-repeated="2"><table:table-cell/><table:table-cell office:value-type="float" office:value="1"/></table:table-row>
  <table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>
 </table:table>
 <table:table table:name="Secret" table:style-name="ta2">
  <table:table-row><table:table-cell table:number-columns-repeated="2" office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row>
 </table:table>
</office:spreadsheet></office:body></office:document-content>)";
    test::TempFolder folder;
    std::string path = folder.file("book.ods");
    ASSERT_TRUE(zip::writeZip(path, test::openDocumentMembers("application/vnd.oasis.opendocument.spreadsheet", content)));
    auto text = readDocument(path, "ods");
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text,
        "Sheet: Sales\nRegion\t매출\t\t\t\nSeoul North\t12.5\t2024-01-31\tTRUE\tlead runs   end\n\t1\t\t\t\n\t1\t\t\t\n"
        "Sheet: Secret (hidden)\nx\tx\n");
}

// The faults of cells shown as stored (0.62293333333333334 for 62%, 2500 for $2,500.00, a
// duration as PT00H00M01.00224S), end to end: each format's own way of naming a cell's format.
TEST(Spreadsheets, ShowCellsAsTheirNumberFormatsDo)
{
    test::Workbook workbook;
    workbook.styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"6\">"
                      "<numFmt numFmtId=\"164\" formatCode=\"&quot;$&quot;#,##0.00\"/>"
                      "<numFmt numFmtId=\"165\" formatCode=\"[$\u20AC-407] #,##0.00\"/>"
                      "<numFmt numFmtId=\"166\" formatCode=\"# ?/?\"/><numFmt numFmtId=\"167\" formatCode=\"[h]:mm:ss\"/>"
                      "<numFmt numFmtId=\"168\" formatCode=\"[&gt;100]0\"/><numFmt numFmtId=\"3\" formatCode=\"#,##0\"/></numFmts>"
                      "<cellXfs count=\"11\"><xf numFmtId=\"0\"/><xf numFmtId=\"9\"/><xf numFmtId=\"164\"/><xf numFmtId=\"3\"/>"
                      "<xf numFmtId=\"2\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"14\"/><xf numFmtId=\"168\"/>"
                      "<xf numFmtId=\"165\"/><xf numFmtId=\"7\"/></cellXfs></styleSheet>";
    const std::pair<const char*, const char*> cells[] = {
        { "1", "0.62293333333333334" }, { "2", "2500" }, { "3", "1234567" }, { "3", "-1234" }, { "4", "3.14159" }, { "5", "1.5" },
        { "6", "1.1600000000000001E-5" }, { "7", "45322" }, { "8", "5.5" }, { "9", "2500" }, { "10", "2500" }, { "0", "0.30000000000000004" },
    };
    std::string rows;
    int row = 0;
    for (const auto& [style, value] : cells) {
        std::string r = std::to_string(++row);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + style + "\"><v>" + value + "</v></c></row>";
    }
    workbook.sheets = { { "Formats", rows } };

    std::string ods = R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0">
<office:automatic-styles>
  <number:currency-style style:name="N2P0"><number:currency-symbol>$</number:currency-symbol>
    <number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>
  <number:currency-style style:name="N2"><style:text-properties fo:color="#ff0000" xmlns:fo="f"/><number:text>-</number:text>
    <number:currency-symbol>$</number:currency-symbol><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>
    <style:map style:condition="value()&gt;=0" style:apply-style-name="N2P0"/></number:currency-style>
  <number:number-style style:name="N3"><number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
  <number:number-style style:name="N4"><number:fraction number:min-integer-digits="0" number:min-numerator-digits="1" number:min-denominator-digits="1"/></number:number-style>
  <number:time-style style:name="N5" number:truncate-on-overflow="false"><number:hours number:style="long"/><number:text>:</number:text>
    <number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
  <number:time-style style:name="N6"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>
  <number:number-style style:name="N7"><number:number number:decimal-places="2"><number:embedded-text number:position="1">x</number:embedded-text></number:number></number:number-style>
  <style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Percent"/>
  <style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="ce3" style:family="table-cell" style:data-style-name="N3"/>
  <style:style style:name="ce4" style:family="table-cell" style:data-style-name="N4"/>
  <style:style style:name="ce5" style:family="table-cell" style:data-style-name="N5"/>
  <style:style style:name="ce6" style:family="table-cell" style:data-style-name="N6"/>
  <style:style style:name="ce7" style:family="table-cell" style:data-style-name="N7"/>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Formats">
  <table:table-column/><table:table-column table:default-cell-style-name="ce3"/>
  <table:table-row><table:table-cell table:style-name="ce1" office:value-type="percentage" office:value="0.62293333333333334"/></table:table-row>
  <table:table-row><table:table-cell table:style-name="ce2" office:value-type="currency" office:currency="USD" office:value="2500"/>
   <table:table-cell table:style-name="ce2" office:value-type="currency" office:value="-2500"/></table:table-row>
  <table:table-row><table:table-cell office:value-type="string"><text:p>by column</text:p></table:table-cell>
   <table:table-cell office:value-type="float" office:value="1234567"/></table:table-row>
  <table:table-row><table:table-cell table:style-name="ce4" office:value-type="float" office:value="1.5"/></table:table-row>
  <table:table-row><table:table-cell table:style-name="ce5" office:value-type="time" office:time-value="PT00H00M01.00224S"/>
   <table:table-cell table:style-name="ce5" office:value-type="time" office:time-value="PT36H00M00S"/></table:table-row>
  <table:table-row><table:table-cell table:style-name="ce6" office:value-type="time" office:time-value="PT13H30M00S"/>
   <table:table-cell office:value-type="date" office:date-value="2024-01-31T12:30:00"/></table:table-row>
  <table:table-row><table:table-cell table:style-name="ce7" office:value-type="float" office:value="5.5"/></table:table-row>
</table:table></office:spreadsheet></office:body></office:document-content>)";
    std::string odsStyles = R"(<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0">
<office:styles><number:percentage-style style:name="N10"><number:number number:decimal-places="0" number:min-integer-digits="1"/>
  <number:text>%</number:text></number:percentage-style>
  <style:style style:name="Percent" style:family="table-cell" style:data-style-name="N10"/></office:styles></office:document-styles>)";

    test::TempFolder folder;
    std::string xlsx = folder.file("formats.xlsx");
    ASSERT_TRUE(zip::writeZip(xlsx, test::xlsxMembers(workbook)));
    std::string odsPath = folder.file("formats.ods");
    auto members = test::openDocumentMembers("application/vnd.oasis.opendocument.spreadsheet", ods);
    members.emplace_back("styles.xml", odsStyles);
    ASSERT_TRUE(zip::writeZip(odsPath, members));

    const std::pair<std::string, std::string> expected[] = {
        { xlsx,
            "Sheet: Formats\n62%\n$2,500.00\n1,234,567\n-1,234\n3.14\n1 1/2\n0:00:01\n2024-01-31\n5.5\n\u20AC 2,500.00\n2500\n0.3\n" },
        { odsPath,
            "Sheet: Formats\n62%\t\n$2,500.00\t-$2,500.00\nby column\t1,234,567\n1 1/2\t\n00:00:01\t36:00:00\n13:30:00\t2024-01-31T12:30:00\n5.5\t\n" },
    };
    for (const auto& [path, text] : expected) {
        SCOPED_TRACE(path);
        auto result = TextExtractor::extract(path, std::nullopt, TextExtractor::Ocr::Off, { 40000, 40 });
        ASSERT_TRUE(result) << result.error().description;
        EXPECT_EQ(result->text, text);
    }
}

TEST(Spreadsheets, AreReadThroughTheTool)
{
    test::Workbook workbook;
    workbook.sheets = { { "S", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>hello</t></is></c></row>" } };
    test::TempFolder folder;
    std::string path = folder.file("Book.XLSX");
    ASSERT_TRUE(zip::writeZip(path, test::xlsxMembers(workbook)));
    auto result = TextExtractor::extract(path, std::nullopt, TextExtractor::Ocr::Off, { 40000, 40 });
    ASSERT_TRUE(result) << result.error().description;
    EXPECT_EQ(result->text, "Sheet: S\nhello\n");
    EXPECT_EQ(result->method, "text");
}

}
}
