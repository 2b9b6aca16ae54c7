#include "documents/DocumentReader.h"
#include "documents/HwpReader.h"
#include "text/PlainText.h"
#include "wrap/zip/ZipArchive.h"

#include "support/HwpBuilder.h"
#include "support/OfficeFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nearkit {
namespace {

struct NoteCase {
    const char* name;
    const char* extension;
    std::string bytes;
    std::string text;   // with the notes at the end
};

std::string zipped(const test::Members& members)
{
    test::TempFolder folder;
    std::string path = folder.file("package.zip");
    EXPECT_TRUE(zip::writeZip(path, members));
    return test::readFile(path);
}

std::string hwpFile(const std::vector<std::string>& sections)
{
    test::TempFolder folder;
    std::string path = folder.file("notes.hwp");
    EXPECT_TRUE(test::hwp::writeHwp(path, sections));
    return test::readFile(path);
}

// A table of one row whose first cell holds `cell` (records of a level-2 paragraph) in place of its text.
std::string hwpTableWithCell(const std::string& cell)
{
    std::string table = test::hwp::table(0, { { "a", "b" }, { "c", "d" } });
    std::string plain = test::hwp::paragraph(2, "a");
    return table.replace(table.find(plain), plain.size(), cell);
}

std::string docxRun(const std::string& text)
{
    return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

std::string docxNote(const char* kind, const char* id, const std::string& paragraphs, const char* type = nullptr)
{
    return std::string("<w:") + kind + " w:id=\"" + id + "\"" + (type ? std::string(" w:type=\"") + type + "\"" : "") + ">" + paragraphs + "</w:" + kind
        + ">";
}

std::string docxParagraph(const std::string& inside)
{
    return "<w:p>" + inside + "</w:p>";
}

std::string odtContent(const std::string& body)
{
    return "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
           "<office:body><office:text>"
        + body + "</office:text></office:body></office:document-content>";
}

std::string odtNote(const char* noteClass, const char* citation, const std::string& body)
{
    return std::string("<text:note text:note-class=\"") + noteClass + "\">" + (citation ? std::string("<text:note-citation>") + citation + "</text:note-citation>" : "")
        + "<text:note-body>" + body + "</text:note-body></text:note>";
}

std::vector<NoteCase> noteCases()
{
    using namespace test;
    std::string docxFootnotes = docxNote("footnote", "-1", docxParagraph("<w:r><w:separator/></w:r>"), "separator")
        + docxNote("footnote", "0", docxParagraph("<w:r><w:continuationSeparator/></w:r>"), "continuationSeparator")
        + docxNote("footnote", "2", docxParagraph("<w:r><w:footnoteRef/></w:r>" + docxRun(" first part")) + docxParagraph(docxRun("second part")))
        + docxNote("footnote", "3", docxParagraph(docxRun("in a cell"))) + docxNote("footnote", "4", docxParagraph(docxRun("custom")))
        + docxNote("footnote", "5", "");
    std::string docxEndnotes = docxNote("endnote", "1", docxParagraph(docxRun("an endnote")));
    std::string docxBody = docxParagraph(docxRun("Body") + "<w:r><w:footnoteReference w:id=\"2\"/></w:r>" + docxRun(" goes on"))
        + "<w:tbl><w:tr><w:tc>" + docxParagraph(docxRun("cell") + "<w:r><w:footnoteReference w:id=\"3\"/></w:r>") + "</w:tc><w:tc>"
        + docxParagraph(docxRun("next")) + "</w:tc></w:tr><w:tr><w:tc>" + docxParagraph(docxRun("x")) + "</w:tc><w:tc>" + docxParagraph(docxRun("y"))
        + "</w:tc></w:tr></w:tbl>"
        + docxParagraph(docxRun("End") + "<w:r><w:endnoteReference w:id=\"1\"/></w:r>"
            + "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"4\"/><w:t>*</w:t></w:r>" + "<w:r><w:footnoteReference w:id=\"5\"/></w:r>"
            + "<w:r><w:footnoteReference w:id=\"99\"/></w:r>");

    std::string odtBody = "<text:p>See" + odtNote("footnote", "1", "<text:p>a footnote</text:p><text:p>of two lines</text:p>") + " there"
        + odtNote("endnote", "i", "<text:p>an endnote</text:p>") + odtNote("footnote", nullptr, "<text:p>no citation</text:p>") + "</text:p>"
        + "<table:table><table:table-row><table:table-cell><text:p>A"
        + odtNote("footnote", "3", "<text:p>outer" + odtNote("footnote", "4", "<text:p>inner</text:p>") + "</text:p>")
        + "</text:p></table:table-cell><table:table-cell><text:p>B</text:p></table:table-cell></table:table-row></table:table>"
        + "<text:p>last" + odtNote("footnote", "5", "") + "</text:p>";

    std::string hwpxBody = "<hp:p><hp:run><hp:t>주석</hp:t><hp:ctrl><hp:footNote number=\"7\"><hp:subList><hp:p><hp:run><hp:t>seventh</hp:t></hp:run></hp:p>"
                           "</hp:subList></hp:footNote></hp:ctrl><hp:t> 다음</hp:t><hp:ctrl><hp:endNote><hp:subList><hp:p><hp:run><hp:t>미주</hp:t>"
                           "</hp:run></hp:p></hp:subList></hp:endNote></hp:ctrl></hp:run></hp:p>";

    std::string hwpNested = hwp::control(0, "fn  ", "바깥", "안긴 주", "");
    // A note inside a note: the inner control's records sit below the outer note's paragraph.
    std::string outerNoteParagraph = hwp::paragraph(2, "바깥");
    hwpNested.replace(hwpNested.find(outerNoteParagraph), outerNoteParagraph.size(), hwp::control(2, "fn  ", "속", "바깥", ""));

    return {
        { "HWP: marks in the text, footnotes and endnotes counted apart, on through the sections", "hwp",
            hwpFile({ hwp::control(0, "fn  ", "첫 각주 walrus", "본문 각주참조", " 이어짐") + hwp::control(0, "en  ", "미주 하나", "끝", ""),
                hwp::control(0, "fn  ", "둘째", "다음 구역", "") }),
            "본문 각주참조[1] 이어짐\n끝[1]\n다음 구역[2]\n\n[1] 첫 각주 walrus\n[1] 미주 하나\n[2] 둘째\n" },
        { "HWP: a note in a table cell keeps the grid", "hwp", hwpFile({ hwpTableWithCell(hwp::control(2, "fn  ", "칸 주석", "a", "")) }),
            "a[1]\tb\nc\td\n\n[1] 칸 주석\n" },
        { "HWP: a note in a note, and an empty note", "hwp", hwpFile({ hwpNested + hwp::control(0, "en  ", "", "빈 주", "") }),
            "안긴 주[1]\n빈 주[1]\n\n[1] 바깥[2]\n[2] 속\n[1]\n" },
        { ".docx: numbered as Word shows them, separators left out", "docx", zipped(docxMembers(docxBody, docxFootnotes, docxEndnotes)),
            "Body[1] goes on\ncell[2]\tnext\nx\ty\nEnd[i][*][3][4]\n\n[1] first part second part\n[2] in a cell\n[i] an endnote\n[*] custom\n[3]\n[4]\n" },
        { ".docx without note parts", "docx", zipped(docxMembers(docxParagraph(docxRun("Lone") + "<w:r><w:footnoteReference w:id=\"2\"/></w:r>"))),
            "Lone[1]\n\n[1]\n" },
        { ".odt: the document's citations, counted where it has none", "odt",
            zipped(openDocumentMembers("application/vnd.oasis.opendocument.text", odtContent(odtBody))),
            "See[1] there[i][2]\nA[3]\tB\nlast[5]\n\n[1] a footnote of two lines\n[i] an endnote\n[2] no citation\n[3] outer[4]\n[4] inner\n[5]\n" },
        { "HWPX: the document's numbers, else counted", "hwpx", zipped(hwpxMembers({ hwpxBody })), "주석[7] 다음[1]\n\n[7] seventh\n[1] 미주\n" },
    };
}

// Each note's mark stands in the text before the place the reader gives for it (just before, but
// in a table, whose notes follow their row, or in a note, whose notes follow it), and the plain
// text is the text with every note at its end.
TEST(Notes, EachFormatKeepsItsNotesWhereTheirMarksStand)
{
    test::TempFolder folder;
    for (const NoteCase& test : noteCases()) {
        SCOPED_TRACE(test.name);
        std::string path = folder.write(std::string("notes.") + test.extension, test.bytes);
        auto noted = readDocumentWithNotes(path, test.extension);
        ASSERT_TRUE(noted) << noted.error().description;
        for (const Note& note : noted->notes) {
            std::string mark = "[" + note.mark + "]";
            bool inNote = std::any_of(noted->notes.begin(), noted->notes.end(), [&](const Note& outer) { return outer.text.ends_with(mark); });
            ASSERT_GE(note.at, mark.size());
            EXPECT_TRUE(inNote || noted->text.rfind(mark, note.at - mark.size()) != std::string::npos) << note.mark;
        }
        EXPECT_EQ(withNotesAtEnd(*noted), test.text);
        EXPECT_EQ(readDocument(path, test.extension).valueOr(""), test.text);
    }
}

// A note's text follows the row of its cell, never inside the table.
TEST(Notes, ANoteInACellFollowsItsRow)
{
    PlainText text;
    text.tableStart();
    for (const char* cell : { "a", "b" }) {
        text.cellStart();
        text.append(cell);
        if (std::string_view(cell) == "a")
            text.note("1", { "line one\nline two", {} });
        text.cellEnd();
    }
    text.rowEnd();
    text.cellStart();
    text.append("c");
    text.cellEnd();
    text.rowEnd();
    text.tableEnd();
    NotedText noted = text.takeNoted();
    EXPECT_EQ(noted.text, "a[1]\tb\nc\t\n");
    ASSERT_EQ(noted.notes.size(), 1u);
    EXPECT_EQ(noted.notes[0].at, std::string("a[1]\tb\n").size());
    EXPECT_EQ(noted.notes[0].text, "line one line two");
}

// Tens of thousands of notes, nested notes as deep as the format lets them go: no crash, every
// note's words kept.
TEST(Notes, ManyAndDeeplyNestedNotesAreRead)
{
    std::string many;
    for (int k = 0; k < 20000; ++k)
        many += "<text:p>p" + odtNote("footnote", nullptr, "<text:p>word" + std::to_string(k) + "</text:p>") + "</text:p>";
    std::string deep = "<text:p>deep</text:p>";
    for (int k = 0; k < 300; ++k)
        deep = "<text:p>x" + odtNote("footnote", nullptr, deep) + "</text:p>";
    test::TempFolder folder;
    auto manyText = readDocumentWithNotes(
        folder.write("many.odt", zipped(test::openDocumentMembers("application/vnd.oasis.opendocument.text", odtContent(many)))), "odt");
    ASSERT_TRUE(manyText) << manyText.error().description;
    ASSERT_EQ(manyText->notes.size(), 20000u);
    EXPECT_EQ(manyText->notes.back().mark, "20000");
    EXPECT_EQ(manyText->notes.back().text, "word19999");
    // Deeper than the XML walk goes: refused as too deeply nested, not a crash.
    (void)readDocumentWithNotes(folder.write("deep.odt", zipped(test::openDocumentMembers("application/vnd.oasis.opendocument.text", odtContent(deep)))), "odt");

    std::string hwpDeep = test::hwp::paragraph(0, "end");
    for (uint32_t level = 40; level > 0; level -= 2)
        hwpDeep = test::hwp::control(level - 2, "fn  ", "n", "x", "") + hwpDeep;
    PlainText text;
    ASSERT_TRUE(hwpSectionText(hwpDeep, text));
    EXPECT_NE(text.take().find("end"), std::string::npos);
}

}
}
