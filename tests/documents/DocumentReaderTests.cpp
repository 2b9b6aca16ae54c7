/*
 * Tests readDocument on sample files of each format and on damaged inputs. It then tests the
 * per-format extractors on built inputs and the member size cap of ZipArchive. Word files are
 * built in memory by wordFile and word6Document with put16 and put32, so a test can corrupt one
 * known field. They are also written into compound files to go through readDocument. A failure
 * shows as a false result whose error() carries kind, code and description.
 */
#include "documents/DocReader.h"
#include "documents/DocumentReader.h"
#include "documents/DocxReader.h"
#include "documents/OdtReader.h"
#include "documents/RtfReader.h"
#include "wrap/gsf/CompoundFile.h"
#include "wrap/zip/ZipArchive.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

using namespace std::string_literals;

// Every file in the first readDocument test holds this same letter, so one expected text serves
// several formats. Paragraphs end in a newline and table cells are joined by a tab.
const char* const kLetterText =
    "Quarterly letter\nDear team,\nthe figures are below.\nSee the full report online.\n"
    "Region\t매출\nSeoul\t12.50\nfirst point\n둘째 항목\nKind regards\n";

TEST(ReadDocument, ReadsEachFormatOfTheSameLetter)
{
    struct Case {
        const char* file;
        const char* extension;
        const char* text;
    };
    const Case cases[] = {
        { "table.docx", "docx", kLetterText },
        { "table.odt", "odt", kLetterText },
        { "fields.doc", "doc", kLetterText },   // the link is a HYPERLINK field: its code is dropped
        { "office-unicode.rtf", "rtf", kLetterText },
        { "korean.rtf", "rtf", "한글 문서\nCafé 똠방\n한글\n" },
        { "letter.rtfd", "rtfd", "Dear Jane,\n\nthe photo is attached.\n" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        // An rtfd is a folder; the failure cases show its text is expected in a TXT.rtf inside it.
        auto text = readDocument(test::dataPath(std::string("extract/") + test.file), test.extension);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, test.text);
    }
}

TEST(ReadDocument, FailsForDamagedOrForeignFiles)
{
    test::TempFolder folder;
    std::string docx = test::readFile(test::dataPath("extract/table.docx"));
    std::string ole = folder.file("encrypted.docx");   // Office writes an encrypted .docx as an OLE2 file
    ASSERT_TRUE(gsf::writeCompoundFile(ole, { { "EncryptedPackage", "\x01\x02\x03"s }, { "EncryptionInfo", "\x04"s } }));
    struct Case {
        const char* name;
        std::string path;
        const char* extension;
    };
    // Each case must fail: a zip cut in half, an OLE file named docx, and plain text named odt or
    // rtf. So must a docx read as odt or as doc, an rtfd without TXT.rtf, a missing path and a
    // device. The rtfd path keeps folder.path() plus the 11 characters of /empty.rtfd, which
    // leaves the folder holding only photo.png.
    const Case cases[] = {
        { "truncated docx", folder.write("cut.docx", docx.substr(0, docx.size() / 2)), "docx" },
        { "encrypted docx", ole, "docx" },
        { "text named odt", folder.write("plain.odt", "just words"), "odt" },
        { "zip without content.xml", test::dataPath("extract/table.docx"), "odt" },
        { "docx read as doc", test::dataPath("extract/table.docx"), "doc" },
        { "rtf that is not RTF", folder.write("plain.rtf", "just words"), "rtf" },
        { "rtfd without TXT.rtf", folder.write("empty.rtfd/photo.png", "x").substr(0, folder.path().size() + 11), "rtfd" },
        { "missing file", folder.file("gone.docx"), "docx" },
        { "device", "/dev/zero", "doc" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(readDocument(test.path, test.extension));
    }
}

// One input and its expected text, shared by the RTF, docx and odt tables.
struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(RtfText, InterpretsGroupsControlWordsAndEscapes)
{
    const TextCase cases[] = {
        { "paragraphs, lines and tabs", R"({\rtf1 one\par two\line three\tab four})", "one\ntwo\nthree\tfour" },
        { "escaped braces and backslash", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d" },
        { "line ends in the source are not text", "{\\rtf1 a\r\nb}", "ab" },
        { "destinations are skipped", R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0;}{\info{\title T}}{\*\unknown x}body})", "body" },
        { "field code dropped, result kept", R"({\rtf1 see {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt the link}} now})", "see the link now" },
        { "\\u with one replacement byte", R"({\rtf1\uc1 caf\u233?s})", "cafés" },
        { "\\uc0 has no replacement", R"({\rtf1\uc0 \u54620\u44544})", "한글" },
        { "negative \\u counts from 65536", R"({\rtf1\uc1 \u-3913?})", "\uF0B7" },
        { "surrogate pair", R"({\rtf1\uc1 \u-10179?\u-8704?})", "😀" },
        { "lone surrogate", R"({\rtf1\uc1 \u-10179? x})", "\uFFFD x" },
        { "\\u out of range", R"({\rtf1\uc1 a\u99999999?b})", "a\uFFFDb" },
        { "replacement skipping ends with the group", R"({\rtf1\uc2 {\u233}xy})", "éxy" },
        { "windows-1252 by default", R"({\rtf1 caf\'e9 \'93q\'94})", "café “q”" },
        { "ansicpg chooses the code page", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", "При" },
        { "font charset beats the document code page",
          R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset129 Gulim;}}\f1\'c7\'d1\f0\'e9})", "한é" },
        { "binary data is skipped", "{\\rtf1 a{\\pict\\bin4 }}{x}b}", "ab" },
        { "binary data in the body is skipped too", "{\\rtf1 a\\bin3 {\\}b}", "ab" },
        { "table cells and rows",
          R"({\rtf1\trowd\cellx100\cellx200\pard\intbl A\cell B1\par B2\cell\row\pard after\par})", "A\tB1 B2\nafter\n" },
        { "named characters", R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\~})", "—–•‘’“”\u00A0" },
        { "stray closing brace", "{\\rtf1 a}}b", "ab" },
        { "missing closing braces", "{\\rtf1 a{\\b bold", "abold" },
        { "leading white space before the header", " \r\n{\\rtf1 x}", "x" },
        { "cut in the middle of an escape", "{\\rtf1 x\\'e", "x" },
        { "control word at the very end", "{\\rtf1 x\\", "x" },
    };
    // \binN skips the N bytes after its space, so in the first binary case }}{x is data, not group
    // structure. Inside a table, \par becomes a space and \cell a tab, and the \cell\row ending a
    // row becomes one newline.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto text = rtfText(test.input);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, test.expected);
    }
}

TEST(RtfText, ReadsBytesInTheCharacterSetTheDocumentNames)
{
    // The character-set word chooses the table for \'xx bytes, so the same three bytes read
    // differently under each. \ansicpg overrides it, except for a code page with no table, such as
    // 1361.
    const TextCase cases[] = {
        { "\\mac is Mac Roman", R"({\rtf1\mac \'f1\'f2\'f3})", "ÒÚÛ" },
        { "\\pc is code page 437", R"({\rtf1\pc \'f1\'f2\'f3})", "±≥≤" },
        { "\\pca is code page 850", R"({\rtf1\pca \'f1\'f2\'f3})", "±‗¾" },
        { "\\ansi is windows-1252", R"({\rtf1\ansi \'f1\'f2\'f3})", "ñòó" },
        { "\\ansicpg after \\mac wins", R"({\rtf1\mac\ansicpg1251 \'c0})", "А" },
        { "a code page without a table leaves the character set", R"({\rtf1\mac\ansicpg1361 \'8e})", "é" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto text = rtfText(test.input);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, test.expected);
    }
}

TEST(RtfText, ReadsBytesInTheCodePageOfTheFontCharset)
{
    struct Case {
        int charset;
        const char* bytes;
        const char* expected;
    };
    // Each case gives a charset only to f1 and reads its bytes in f1. Two-byte cases such as 129
    // with \'c7\'d1 show a charset decoding a pair of bytes into one character.
    const Case cases[] = {
        { 0, R"(\'e9)", "é" }, { 1, R"(\'c0)", "А" }, { 77, R"(\'8e)", "é" }, { 78, R"(\'82\'a0)", "あ" },
        { 79, R"(\'c7\'d1)", "한" }, { 85, R"(\'e1)", "α" }, { 89, R"(\'80)", "А" }, { 128, R"(\'82\'a0)", "あ" },
        { 129, R"(\'c7\'d1)", "한" }, { 134, R"(\'d6\'d0)", "中" }, { 136, R"(\'a4\'a4)", "中" }, { 161, R"(\'e1)", "α" },
        { 162, R"(\'fe)", "ş" }, { 163, R"(\'e0)", "à" }, { 177, R"(\'e0)", "א" }, { 178, R"(\'c7)", "ا" },
        { 186, R"(\'e0)", "ą" }, { 204, R"(\'c0)", "А" }, { 222, R"(\'a1)", "ก" }, { 238, R"(\'b9)", "ą" },
        { 254, R"(\'82)", "é" }, { 255, R"(\'d0)", "ð" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.charset);
        // The document's own code page is 1251, so a charset that names none reads bytes as Cyrillic.
        std::string rtf = R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 A;}{\f1\fcharset)" + std::to_string(test.charset) + R"( B;}}\f1 )"
            + test.bytes + "}";
        auto text = rtfText(rtf);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, test.expected);
    }
}

TEST(RtfText, RefusesHostileNestingAndOtherFiles)
{
    // Each open group holds a copy of its parent's state: 100,000 of them are refused as too deep.
    std::string deep = "{\\rtf1 start";
    for (int i = 0; i < 100000; ++i)
        deep += "{\\b ";
    deep += "deep";
    auto text = rtfText(deep);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, Error::Kind::TooLarge);
    EXPECT_EQ(text.error().code, Error::kNesting);

    // Text without the RTF header is refused, whether empty, plain or cut inside the header.
    EXPECT_FALSE(rtfText(""));
    EXPECT_FALSE(rtfText("plain text"));
    EXPECT_FALSE(rtfText("{\\rt"));
}

// Wraps a body fragment in a document declaring the w prefix and the mc prefix that the
// AlternateContent case needs.
std::string docxBody(std::string_view body)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
           R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><w:body>)"
        + std::string(body) + "</w:body></w:document>";
}

TEST(DocxBodyText, KeepsTextAndLeavesOutWhatIsNotBodyText)
{
    // A w:tab in the paragraph properties is a tab stop and gives no text. A field keeps only its
    // text after the separate mark, and w:delText and w:sectPr give nothing. In a table,
    // paragraphs in a cell join with a space, cells with a tab, and rows end in a newline. Of
    // AlternateContent, only the Choice is read.
    const TextCase cases[] = {
        { "paragraphs and runs", docxBody("<w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:t>world</w:t></w:r></w:p><w:p/>"),
          "Hello world\n\n" },
        { "tabs and breaks, not tab stops",
          docxBody("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t></w:r></w:p>"),
          "a\tb\nc\nd\n" },
        { "field codes dropped, results kept",
          docxBody("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"),
          "7\n" },
        { "deleted text left out, inserted kept",
          docxBody("<w:p><w:del><w:r><w:delText>old</w:delText></w:r></w:del><w:ins><w:r><w:t>new</w:t></w:r></w:ins></w:p>"), "new\n" },
        { "table rows and cells",
          docxBody("<w:tbl><w:tblPr/><w:tr><w:tc><w:p><w:r><w:t>A</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B1</w:t></w:r></w:p><w:p><w:r><w:t>B2</w:t></w:r></w:p></w:tc></w:tr>"
                   "<w:tr><w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t>C</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>end</w:t></w:r></w:p>"),
          "A\tB1 B2\n\tC\nend\n" },
        { "legacy copy of a drawing left out",
          docxBody("<w:p><w:r><mc:AlternateContent><mc:Choice><w:t>box</w:t></mc:Choice><mc:Fallback><w:t>box</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>"),
          "box\n" },
        { "entities and CDATA", docxBody("<w:p><w:r><w:t>a &amp; b &lt;c&gt; &#xD55C;</w:t></w:r></w:p>"), "a & b <c> 한\n" },
        { "section properties hold no text", docxBody("<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:t>no</w:t></w:sectPr>"), "x\n" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto text = docxBodyText(test.input);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, test.expected);
    }
}

TEST(DocxBodyText, RefusesAMillionNestedElementsAndBrokenXml)
{
    // Nests a million unknown w:x elements between two body paragraphs. The call must fail as
    // TooLarge with kNesting rather than return the top text.
    std::string deep = R"(<w:document xmlns:w="w"><w:body><w:p><w:r><w:t>top</w:t></w:r></w:p>)";
    for (int i = 0; i < 1000000; ++i)
        deep += "<w:x>";
    deep += "<w:p><w:r><w:t>bottom</w:t></w:r></w:p>";
    for (int i = 0; i < 1000000; ++i)
        deep += "</w:x>";
    deep += "</w:body></w:document>";
    auto text = docxBodyText(deep);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, Error::Kind::TooLarge);
    EXPECT_EQ(text.error().code, Error::kNesting);

    // An unclosed element, a document without w:body and an empty input are refused too.
    EXPECT_FALSE(docxBodyText(docxBody("<w:p><w:r><w:t>open")));
    EXPECT_FALSE(docxBodyText("<w:document/>"));   // no body
    EXPECT_FALSE(docxBodyText(""));
}

// Wraps a fragment in office:text inside office:body, declaring the office, text and table
// prefixes the cases use.
std::string odtBody(std::string_view text)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)"
           R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
           R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:text>)"
        + std::string(text) + "</office:text></office:body></office:document-content>";
}

TEST(OdtBodyText, KeepsTextAndNotesAndLeavesOutComments)
{
    // text:s with text:c gives that many spaces, a run of XML white space collapses to one, and a
    // covered cell still adds a tab. A note's citation stays inline in brackets, and its body
    // follows the text after a blank line; an annotation gives nothing. The count 99999999999
    // yields 1000 spaces.
    const TextCase cases[] = {
        { "headings and paragraphs", odtBody("<text:h>Title</text:h><text:p>Body</text:p>"), "Title\nBody\n" },
        { "spaces, tabs and line breaks",
          odtBody("<text:p>a<text:s/>b<text:s text:c=\"3\"/>c<text:tab/>d<text:line-break/>e</text:p>"), "a b   c\td\ne\n" },
        { "white space in the XML collapses",
          odtBody("<text:p>  one \n  two  <text:span> three</text:span></text:p>"), "one two three\n" },
        { "lists",
          odtBody("<text:list><text:list-item><text:p>first</text:p></text:list-item><text:list-item><text:p>second</text:p></text:list-item></text:list>"),
          "first\nsecond\n" },
        { "tables with covered cells",
          odtBody("<table:table><table:table-row><table:table-cell><text:p>A</text:p></table:table-cell><table:covered-table-cell/><table:table-cell><text:p>B</text:p></table:table-cell></table:table-row></table:table>"),
          "A\t\tB\n" },
        { "a note after the text, a comment left out",
          odtBody("<text:p>see<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>note</text:p></text:note-body></text:note> here<office:annotation><text:p>comment</text:p></office:annotation></text:p>"),
          "see[1] here\n\n[1] note\n" },
        { "hostile space count is bounded", odtBody("<text:p>a<text:s text:c=\"99999999999\"/>b</text:p>"), "a" + std::string(1000, ' ') + "b\n" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto text = odtBodyText(test.input);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, test.expected);
    }
}

TEST(ZipArchive, StopsAMemberAtTheCapWhateverItClaims)
{
    // read takes a member name and a byte cap, and the cap is inclusive: the member's own size
    // passes and one byte less fails.
    auto archive = zip::ZipArchive::open(test::readFile(test::dataPath("extract/table.docx")));
    ASSERT_TRUE(archive);
    auto whole = archive->read("word/document.xml", 1 << 20);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(archive->read("word/document.xml", whole->size() - 1));
    EXPECT_TRUE(archive->read("word/document.xml", whole->size()));
    EXPECT_FALSE(archive->read("word/missing.xml", 1 << 20));
    // A buffer that only starts with the zip local header signature is no archive.
    EXPECT_FALSE(zip::ZipArchive::open("PK\x03\x04 not really"));
}

// A Word 97 file as the piece table sees it: a file information block, the text of each piece
// after it, and a table stream holding one formatting run and the piece table.
struct WordPiece {
    std::string bytes;
    // True means one byte per character; false means UTF-16LE, two bytes per character.
    bool compressed;
};

struct WordFile {
    std::string wordDocument;
    std::string table;
};

// Writes the low 16 bits of value little-endian at position at. bytes must already reach at + 1,
// since nothing grows it.
void put16(std::string& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Writes 32 bits as two put16 calls, low half first; bytes must reach at + 3.
void put32(std::string& bytes, size_t at, uint32_t value)
{
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

std::string le32(uint32_t value)
{
    std::string bytes(4, '\0');
    put32(bytes, 0, value);
    return bytes;
}

// Builds the WordDocument stream as a zeroed 0x400-byte header followed by each piece's bytes. The
// header holds the character total at 0x4C, and at 0x1A2 and 0x1A6 the offset 16 and the size of
// the piece-table record in the table stream. The tests read flags 0x0200 as an unencrypted file
// with table stream 1Table; 0x0300 makes it encrypted.
WordFile wordFile(const std::vector<WordPiece>& pieces, uint16_t flags = 0x0200)
{
    WordFile file;
    file.wordDocument.assign(0x400, '\0');
    put16(file.wordDocument, 0x00, 0xA5EC);
    put16(file.wordDocument, 0x02, 0x00C1);
    put16(file.wordDocument, 0x0A, flags);
    put16(file.wordDocument, 0x20, 14);
    put16(file.wordDocument, 0x3E, 22);
    put16(file.wordDocument, 0x98, 0x5D);
    // positions holds each piece's starting character position from 0, then the total. descriptors
    // holds 8 bytes per piece, with the stream offset in the middle four.
    std::string positions = le32(0), descriptors;
    uint32_t characters = 0;
    for (const WordPiece& piece : pieces) {
        uint32_t offset = static_cast<uint32_t>(file.wordDocument.size());
        file.wordDocument += piece.bytes;
        characters += static_cast<uint32_t>(piece.compressed ? piece.bytes.size() : piece.bytes.size() / 2);
        positions += le32(characters);
        // A compressed piece stores twice its byte offset with bit 0x40000000 set. One compressed
        // piece at 0x400 stores 0x800 | 0x40000000. A UTF-16 piece stores its offset as is and
        // counts half its bytes as characters.
        descriptors += std::string(2, '\0') + le32(piece.compressed ? (offset * 2) | 0x40000000 : offset) + std::string(2, '\0');
    }
    put32(file.wordDocument, 0x4C, characters);
    std::string plc = positions + descriptors;
    // After five leading bytes comes the byte 2, the table's 32-bit length, then positions and
    // descriptors. In the table stream the 2 lies at 21 and positions start at 26. With one piece,
    // its end position lies at 30 and its stream offset at 36, the 16 + 5 + 5 + 4 and 16 + 5 + 5 +
    // 8 + 2 the corruption tests use.
    std::string clx = "\x01\x02\x00\xAA\xBB"s + "\x02"s + le32(static_cast<uint32_t>(plc.size())) + plc;
    file.table = std::string(16, '\0') + clx;
    put32(file.wordDocument, 0x1A2, 16);
    put32(file.wordDocument, 0x1A6, static_cast<uint32_t>(clx.size()));
    return file;
}

// Emits each UTF-16 unit low byte first, the layout of an uncompressed piece.
std::string utf16(std::u16string_view text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(DocText, ReadsEightBitAndUtf16PiecesWithFieldsAndCells)
{
    // \x80 and 5 are separate literals, so the 5 is not read as another hex digit of the escape.
    WordFile file = wordFile({
        { "Caf\xE9 \x80" "5\r\x13 HYPERLINK \"x\" \x14link\x15 and \x13 PAGE \x15gone\r", true },
        { utf16(u"한글\u0007셀\u0007\u0007\x13 A \x13 B \x14inner\x15 \x14outer\x15\r"), false },
        { "tail\x0Bline\x0C\r", true },
    });
    auto text = docText(file.wordDocument, file.table);
    ASSERT_TRUE(text) << text.error().description;
    // 0xE9 and 0x80 give é and €. A field keeps only its text after 0x14, so HYPERLINK gives link,
    // and PAGE, having no 0x14, gives nothing. 0x07 between cells gives a tab, and the 0x07 pair
    // ending the row gives one newline. The inner field lies in the outer field's code, so only
    // outer remains. 0x0B, 0x0C and each CR give a newline.
    EXPECT_EQ(*text, "Café €5\nlink and gone\n한글\t셀\nouter\ntail\nline\n\n");

    test::TempFolder folder;
    std::string path = folder.file("eight-bit.doc");
    ASSERT_TRUE(gsf::writeCompoundFile(path, { { "WordDocument", file.wordDocument }, { "1Table", file.table } }));
    auto read = readDocument(path, "doc");
    ASSERT_TRUE(read) << read.error().description;
    EXPECT_EQ(*read, *text);
}

TEST(DocText, FailsForBrokenPieceTablesAndEncryptedFiles)
{
    WordFile good = wordFile({ { "text\r", true } });
    ASSERT_TRUE(docText(good.wordDocument, good.table));

    WordFile pastEnd = good;
    put32(pastEnd.wordDocument, 0x4C, 1000);   // more main text than the piece table covers is fine…
    ASSERT_TRUE(docText(pastEnd.wordDocument, pastEnd.table));
    // plc aliases pastEnd's table, so this write corrupts it; offset 30 is the only piece's end
    // position.
    std::string& plc = pastEnd.table;
    put32(plc, 16 + 5 + 5 + 4, 5000);   // …but a piece that ends beyond its stream is not
    EXPECT_FALSE(docText(pastEnd.wordDocument, pastEnd.table));

    WordFile offset = good;
    // Offset 36 is the only piece's stream offset; 0x7FFFFFF0 points far outside the stream.
    put32(offset.table, 16 + 5 + 5 + 8 + 2, 0x7FFFFFF0);
    EXPECT_FALSE(docText(offset.wordDocument, offset.table));

    WordFile clx = good;
    // Moves the piece-table record's offset past the end of the table stream.
    put32(clx.wordDocument, 0x1A2, 0xFFFFFFF0);
    EXPECT_FALSE(docText(clx.wordDocument, clx.table));

    WordFile encrypted = wordFile({ { "secret\r", true } }, 0x0300);
    // With 0x0100 added to the flags, docTableStreamName gives no name and docText refuses the
    // file.
    EXPECT_FALSE(docTableStreamName(encrypted.wordDocument));
    EXPECT_FALSE(docText(encrypted.wordDocument, encrypted.table));
    EXPECT_EQ(docTableStreamName(good.wordDocument).valueOr(""), "1Table");
    // A WordDocument stream too short for the header is refused.
    EXPECT_FALSE(docText("short", good.table));
}

// A Word 6.0 or Word 95 WordDocument stream: its header, then the text, saved in full (one run
// of bytes) or fast-saved (the pieces in the order given, and a piece table after them).
std::string word6Document(const std::vector<std::string>& pieces, uint16_t language, bool fastSaved, uint16_t flags = 0,
    uint16_t characterSet = 0, uint16_t version = 101)
{
    // The 0x300-byte header holds the version, the language, the flags, the character set, the
    // text start at 0x18 and the text end at 0x1C. 0x0004 is added to the flags when fast-saved.
    // Each piece follows, and its descriptor records its absolute offset with no compression flag,
    // one byte per character.
    std::string stream(0x300, '\0');
    put16(stream, 0x00, 0xA5DC);
    put16(stream, 0x02, version);
    put16(stream, 0x06, language);
    put16(stream, 0x0A, flags | (fastSaved ? 0x0004 : 0));
    put16(stream, 0x14, characterSet);
    put32(stream, 0x18, static_cast<uint32_t>(stream.size()));
    std::string positions = le32(0), descriptors;
    uint32_t characters = 0;
    for (const std::string& piece : pieces) {
        descriptors += std::string(2, '\0') + le32(static_cast<uint32_t>(stream.size())) + std::string(2, '\0');
        stream += piece;
        characters += static_cast<uint32_t>(piece.size());
        positions += le32(characters);
    }
    put32(stream, 0x1C, static_cast<uint32_t>(stream.size()));
    put32(stream, 0x34, characters);
    // Only a fast-saved file gets the piece-table record after the text: the byte 2, its length,
    // then positions and descriptors. Its offset and size are stored at 0x160 and 0x164.
    if (fastSaved) {
        std::string plc = positions + descriptors;
        std::string clx = "\x02"s + le32(static_cast<uint32_t>(plc.size())) + plc;
        put32(stream, 0x160, static_cast<uint32_t>(stream.size()));
        put32(stream, 0x164, static_cast<uint32_t>(clx.size()));
        stream += clx;
    }
    return stream;
}

TEST(DocText, ReadsWord6AndWord95InTheCodePageOfTheirLanguage)
{
    struct Case {
        const char* name;
        std::string wordDocument;
        const char* text;
    };
    // Each case's language sets the code page of its bytes, and character set 256 marks the Mac
    // case. Version 104 marks Word 95, and \x14 is split from 7 so the 7 is not read as a hex
    // digit.
    const Case cases[] = {
        { "Word 6.0, Korean, saved in full", word6Document({ "\xC7\xD1\xB1\xDB \xB9\xAE\xBC\xAD\r" }, 0x0412, false), "한글 문서\n" },
        { "Word 95, Russian, fast-saved with a field",
          word6Document({ "\xCF\xF0\xE8", "\xE2\xE5\xF2 \x13 PAGE \x14" "7\x15\r" }, 0x0419, true, 0, 0, 104), "Привет 7\n" },
        { "Word 6.0, Greek, table cells", word6Document({ "\xE1\x07\xE2\x07\x07\r" }, 0x0408, false), "α\tβ\n\n" },
        { "Word 6.0 for the Mac, French", word6Document({ "Caf\x8E\r" }, 0x040C, false, 0, 256), "Café\n" },
        { "Word 6.0, Traditional Chinese", word6Document({ "\xA4\xA4\xA4\xE5\r" }, 0x0404, true), "中文\n" },
        { "Word 6.0, Simplified Chinese", word6Document({ "\xD6\xD0\xCE\xC4\r" }, 0x0804, false), "中文\n" },
        { "Word 6.0, Western", word6Document({ "na\xEFve \x93quoted\x94\r" }, 0x0409, false), "naïve “quoted”\n" },
    };
    test::TempFolder folder;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // These files keep the piece table in the WordDocument stream, so the same stream is
        // passed as both arguments.
        EXPECT_EQ(docTableStreamName(test.wordDocument).valueOr(""), "WordDocument");
        auto text = docText(test.wordDocument, test.wordDocument);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, test.text);

        std::string path = folder.file("old.doc");
        // A compound file holding only the WordDocument stream must give the same text through
        // readDocument.
        ASSERT_TRUE(gsf::writeCompoundFile(path, { { "WordDocument", test.wordDocument } }));
        auto read = readDocument(path, "doc");
        ASSERT_TRUE(read) << read.error().description;
        EXPECT_EQ(*read, test.text);
    }
}

TEST(DocText, RefusesEncryptedWord6AndWord2AndTextOutsideTheStream)
{
    // Flag 0x0100 marks this older format as encrypted too.
    std::string encrypted = word6Document({ "secret\r" }, 0x0409, false, 0x0100);
    EXPECT_FALSE(docTableStreamName(encrypted));
    EXPECT_FALSE(docText(encrypted, encrypted));

    // A version of 45 is refused.
    std::string word2 = word6Document({ "old\r" }, 0x0409, false, 0, 0, 45);
    EXPECT_FALSE(docText(word2, word2));

    std::string overlong = word6Document({ "text\r" }, 0x0409, false);
    // A character count of 100000 runs far past the text the stream holds.
    put32(overlong, 0x34, 100000);
    EXPECT_FALSE(docText(overlong, overlong));

    std::string pieceOutside = word6Document({ "text\r" }, 0x0409, true);
    // The only descriptor is the last 8 bytes, so size - 6 skips its two leading bytes.
    put32(pieceOutside, pieceOutside.size() - 6, 0x7FFFFFF0);   // the only piece's offset
    EXPECT_FALSE(docText(pieceOutside, pieceOutside));
}

}
}
