#include "documents/DocumentReader.h"
#include "documents/EpubReader.h"
#include "documents/PackageParts.h"
#include "extract/TextExtractor.h"
#include "wrap/zip/ZipArchive.h"

#include "support/OfficeFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

Result<std::string> readPackage(const test::Members& members, const char* extension)
{
    test::TempFolder folder;
    std::string path = folder.file(std::string("document.") + extension);
    TRY(zip::writeZip(path, members));
    return readDocument(path, extension);
}

TEST(PackageParts, ResolvesTargetsAgainstTheNamingPart)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml" },
        { "xl/workbook.xml", "/xl/styles.xml", "xl/styles.xml" },
        { "ppt/slides/slide1.xml", "../notesSlides/notesSlide1.xml", "ppt/notesSlides/notesSlide1.xml" },
        { "OEBPS/content.opf", "text/chapter%201.xhtml#start", "OEBPS/text/chapter 1.xhtml" },
        { "content.opf", "./a/../b.xhtml", "b.xhtml" },
        { "a/b.xml", "../../../../etc/passwd", "etc/passwd" },   // never above the package's root
        { "", "Contents/section0.xml", "Contents/section0.xml" },
        { "word/document.xml", "./chunks/a.rtf", "word/chunks/a.rtf" },   // a .docx's imported chunks
        { "word/document.xml", "../../escape.htm", "escape.htm" },
    };
    for (const auto& [from, target, expected] : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(resolvePartPath(from, target), expected);
    }
}

TEST(HwpxText, ReadsSectionsInListOrderWithTablesAndNotesAndWithoutHeaders)
{
    std::vector<std::string> sections {
        "<hp:p><hp:run><hp:secPr><hp:t>not text</hp:t></hp:secPr><hp:ctrl><hp:header><hp:subList><hp:p><hp:run><hp:t>page header</hp:t>"
        "</hp:run></hp:p></hp:subList></hp:header></hp:ctrl><hp:t>첫 문단 first</hp:t></hp:run>"
        "<hp:linesegarray><hp:lineseg/></hp:linesegarray></hp:p>"
        "<hp:p><hp:run><hp:t>name<hp:tab/>value<hp:lineBreak/>next</hp:t></hp:run></hp:p>"
        "<hp:p><hp:run><hp:t/></hp:run></hp:p>"
        "<hp:p><hp:run><hp:tbl><hp:tr><hp:tc><hp:subList><hp:p><hp:run><hp:t>Region</hp:t></hp:run></hp:p></hp:subList></hp:tc>"
        "<hp:tc><hp:subList><hp:p><hp:run><hp:t>매출</hp:t></hp:run></hp:p></hp:subList></hp:tc></hp:tr>"
        "<hp:tr><hp:tc><hp:subList><hp:p><hp:run><hp:t>Seoul</hp:t></hp:run></hp:p><hp:p><hp:run><hp:t>North</hp:t></hp:run></hp:p>"
        "</hp:subList></hp:tc><hp:tc><hp:subList><hp:p><hp:run><hp:t>12.50</hp:t></hp:run></hp:p></hp:subList></hp:tc></hp:tr>"
        "</hp:tbl></hp:run></hp:p>",
        "<hp:p><hp:run><hp:t>second section<hp:footNote><hp:subList><hp:p><hp:run><hp:t>a note</hp:t></hp:run></hp:p></hp:subList>"
        "</hp:footNote></hp:t></hp:run></hp:p>",
    };
    auto text = readPackage(test::hwpxMembers(sections), "hwpx");
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "첫 문단 first\nname\tvalue\nnext\n\nRegion\t매출\nSeoul North\t12.50\nsecond section[1]\n\n[1] a note\n");
}

TEST(HwpxText, FindsSectionsWithoutAList)
{
    auto members = test::hwpxMembers({ "<hp:p><hp:run><hp:t>one</hp:t></hp:run></hp:p>", "<hp:p><hp:run><hp:t>two</hp:t></hp:run></hp:p>" });
    std::erase_if(members, [](const auto& member) { return member.first == "Contents/content.hpf"; });
    auto text = readPackage(members, "hwpx");
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "one\ntwo\n");
}

TEST(PptxText, ReadsSlidesInPresentationOrderWithTablesGroupsAndNotes)
{
    std::string table = "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>Region</a:t></a:r></a:p>"
                        "</a:txBody></a:tc><a:tc><a:txBody><a:p><a:r><a:t>매출</a:t></a:r></a:p></a:txBody></a:tc></a:tr>"
                        "<a:tr><a:tc><a:txBody><a:p><a:r><a:t>Seoul</a:t></a:r></a:p></a:txBody></a:tc><a:tc><a:txBody><a:p>"
                        "<a:r><a:t>12.50</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    std::string group = "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>" + test::slideTextShape("in a group") + "</p:grpSp>";
    std::string alternate = "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><mc:Choice Requires=\"a14\">"
        + test::slideTextShape("chosen") + "</mc:Choice><mc:Fallback>" + test::slideTextShape("fallback") + "</mc:Fallback></mc:AlternateContent>";
    std::string lines = "<p:sp><p:txBody><a:p><a:r><a:t>line one</a:t></a:r><a:br/><a:r><a:t>line two</a:t></a:r></a:p></p:txBody></p:sp>";
    std::vector<test::Slide> slides {
        { test::slideTextShape("제목 Title\nSubtitle") + table, "말할 내용 what to say" },
        { group + alternate + lines, "" },
    };
    auto text = readPackage(test::pptxMembers(slides), "pptx");
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text,
        "Slide 1\n제목 Title\nSubtitle\nRegion\t매출\nSeoul\t12.50\nNotes:\n말할 내용 what to say\n"
        "Slide 2\nin a group\nchosen\nline one\nline two\n");
}

TEST(OdpText, ReadsPagesWithTheirNotes)
{
    std::string content = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0">
<office:body><office:presentation>
 <draw:page draw:name="page1">
  <draw:frame><draw:text-box><text:p>제목  Title</text:p><text:list><text:list-item><text:p>point<text:tab/>one</text:p></text:list-item></text:list></draw:text-box></draw:frame>
  <draw:g><draw:frame><draw:text-box><text:p>grouped</text:p></draw:text-box></draw:frame></draw:g>
  <draw:frame><table:table><table:table-row><table:table-cell><text:p>a</text:p></table:table-cell><table:table-cell><text:p>b</text:p></table:table-cell></table:table-row></table:table></draw:frame>
  <presentation:notes><draw:page-thumbnail/><draw:frame><draw:text-box><text:p>speaker note</text:p></draw:text-box></draw:frame></presentation:notes>
 </draw:page>
 <draw:page draw:name="page2"><draw:frame><draw:text-box><text:p>second</text:p></draw:text-box></draw:frame>
  <presentation:notes><draw:frame><draw:text-box/></draw:frame></presentation:notes></draw:page>
</office:presentation></office:body></office:document-content>)";
    auto text = readPackage(test::openDocumentMembers("application/vnd.oasis.opendocument.presentation", content), "odp");
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "Slide 1\n제목 Title\npoint\tone\ngrouped\na\tb\nNotes:\nspeaker note\nSlide 2\nsecond\n");
}

TEST(EpubText, ReadsTheSpineInOrderAsBrowsersShowIt)
{
    std::vector<std::string> chapters {
        "<h1>첫째 장\n  Chapter one</h1><p>Some   <em>spaced</em>\n text&nbsp;here&mdash;and <b>bold</b>.</p>"
        "<div><div><p>nested</p></div></div><script>var x = 1;</script><ul><li>one</li><li>two</li></ul>",
        "<p>line<br/>break</p><pre>  keep\n    this</pre><table><tr><th>Region</th><td><p>매출</p></td></tr><tr><td>Seoul</td><td>12.50</td></tr></table>"
        "<p><ruby>漢<rt>かん</rt></ruby>字</p>",
    };
    auto text = readPackage(test::epubMembers(chapters), "epub");
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text,
        "첫째 장 Chapter one\nSome spaced text\u00A0here\u2014and bold.\nnested\none\ntwo\n"
        "line\nbreak\n  keep\n    this\nRegion\t매출\nSeoul\t12.50\n漢字\n");
}

TEST(EpubText, SkipsADamagedChapterButNotTheBook)
{
    auto members = test::epubMembers({ "<p>first</p>", "<p>second</p>", "<p>third</p>" });
    for (auto& [name, bytes] : members) {
        if (name.ends_with("chapter 1.xhtml"))
            bytes = "<html><body><p>unclosed";
    }
    auto text = readPackage(members, "epub");
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "first\nthird\n");
}

TEST(PackagedDocuments, FailWhenTheirPartsAreMissingOrBroken)
{
    auto epubWithoutContainer = test::epubMembers({ "<p>x</p>" });
    std::erase_if(epubWithoutContainer, [](const auto& member) { return member.first == "META-INF/container.xml"; });
    auto brokenChapter = test::epubMembers({ "<p>x</p>" });
    brokenChapter.back().second = "<html><body><p>unclosed";
    auto pptxWithoutPresentation = test::pptxMembers({ { test::slideTextShape("x"), "" } });
    std::erase_if(pptxWithoutPresentation, [](const auto& member) { return member.first == "ppt/presentation.xml"; });
    auto emptyHwpx = test::hwpxMembers({});
    const std::tuple<const char*, test::Members, const char*> cases[] = {
        { "epub without container", epubWithoutContainer, "epub" },
        { "epub with a broken chapter", brokenChapter, "epub" },
        { "pptx without presentation", pptxWithoutPresentation, "pptx" },
        { "hwpx without sections", emptyHwpx, "hwpx" },
        { "odp without content", { { "mimetype", "application/vnd.oasis.opendocument.presentation" } }, "odp" },
    };
    for (const auto& [name, members, extension] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readPackage(members, extension));
    }
}

TEST(PackagedDocuments, AreReadThroughTheToolAndAFolderOfThatNameIsNot)
{
    test::TempFolder folder;
    std::string path = folder.file("Slides.PPTX");
    ASSERT_TRUE(zip::writeZip(path, test::pptxMembers({ { test::slideTextShape("hello"), "" } })));
    auto result = TextExtractor::extract(path, std::nullopt, TextExtractor::Ocr::Off, { 40000, 40 });
    ASSERT_TRUE(result) << result.error().description;
    EXPECT_EQ(result->text, "Slide 1\nhello\n");

    folder.write("book.epub/mimetype", "application/epub+zip");
    auto packageFolder = TextExtractor::extract(folder.file("book.epub"), std::nullopt, TextExtractor::Ocr::Off, { 40000, 40 });
    ASSERT_FALSE(packageFolder);
    EXPECT_EQ(packageFolder.error().description, "Could not open the file: " + folder.file("book.epub"));
}

}
}
