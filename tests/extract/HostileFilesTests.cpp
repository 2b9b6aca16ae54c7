#include "extract/TextExtractor.h"
#include "wrap/zip/ZipArchive.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

constexpr Budget kBudget { 40000, 40.0 };

std::string docxOf(const std::string& body)
{
    return R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        + body + "</w:body></w:document>";
}

// Files that once made one call hold gigabytes, in miniature: each is refused with a sentence
// that says why, or read within bounds.
TEST(HostileFiles, AreRefusedAsTooDeepOrReadWithinBounds)
{
    test::TempFolder folder;
    std::string nested;
    for (int k = 0; k < 300; ++k)
        nested += "<w:r>";
    for (int k = 0; k < 300; ++k)
        nested += "</w:r>";
    ASSERT_TRUE(zip::writeZip(folder.file("nested.docx"), { { "word/document.xml", docxOf("<w:p><w:r><w:t>before</w:t></w:r></w:p>" + nested) } }));
    std::string emptyParagraphs;
    for (int k = 0; k < 1'000'000; ++k)
        emptyParagraphs += "<w:p/>";
    ASSERT_TRUE(zip::writeZip(folder.file("empty.docx"), { { "word/document.xml", docxOf("<w:p><w:r><w:t>top</w:t></w:r></w:p>" + emptyParagraphs + "<w:p><w:r><w:t>end</w:t></w:r></w:p>") } }));
    folder.write("groups.rtf", "{\\rtf1 text " + std::string(100'000, '{') + "deep" + std::string(100'000, '}') + "}");
    folder.write("groups-ok.rtf", "{\\rtf1 " + std::string(900, '{') + "nested" + std::string(900, '}') + "}");

    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> failure;
        std::string text;
    };
    const Case cases[] = {
        { "XML nested 300 deep", folder.file("nested.docx"), "Could not open the file: " + folder.file("nested.docx") + ". Its content is nested too deeply to read.", "" },
        { "a million empty paragraphs", folder.file("empty.docx"), std::nullopt, "top\n\n\nend\n" },
        { "RTF groups 100,000 deep", folder.file("groups.rtf"), "Could not open the file: " + folder.file("groups.rtf") + ". Its content is nested too deeply to read.", "" },
        { "RTF groups 900 deep", folder.file("groups-ok.rtf"), std::nullopt, "nested" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = extract(c.path, std::nullopt, Ocr::Off, kBudget);
        if (c.failure) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().description, *c.failure);
        } else {
            ASSERT_TRUE(result) << result.error().description;
            EXPECT_EQ(result->text, c.text);
        }
    }
}


// A document's DOCTYPE may name other files and addresses as entities (a converter's leftover, or
// a file made to leak another): the document is read, each external entity stays as its
// reference, and what it names is never read. The named file's text would show if it were.
TEST(HostileFiles, ReadDocumentsWithExternalEntitiesWithoutLoadingThem)
{
    test::TempFolder folder;
    folder.write("secret.txt", "LEAKED-FILE");
    folder.write("secret.dtd", "<!ENTITY leak \"LEAKED-DTD\">");
    std::string secret = folder.file("secret.txt");
    std::string dtd = folder.file("secret.dtd");
    const std::pair<const char*, std::string> doctypes[] = {
        { "a SYSTEM entity", "<!DOCTYPE w:document [<!ENTITY ext SYSTEM \"file://" + secret + "\">]>" },
        { "a relative SYSTEM entity", "<!DOCTYPE w:document [<!ENTITY ext SYSTEM \"secret.txt\">]>" },
        { "a PUBLIC entity on the network", "<!DOCTYPE w:document [<!ENTITY ext PUBLIC \"-//N//X\" \"http://127.0.0.1:9/x\">]>" },
        { "an external parameter entity", "<!DOCTYPE w:document [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p; <!ENTITY ext SYSTEM \"" + secret + "\">]>" },
        { "an internal entity built on an external one", "<!DOCTYPE w:document [<!ENTITY ext \"&inner;\"><!ENTITY inner SYSTEM \"" + secret + "\">]>" },
    };
    for (const auto& [name, doctype] : doctypes) {
        SCOPED_TRACE(name);
        std::string document = R"(<?xml version="1.0"?>)" + doctype
            + R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
              "<w:p><w:r><w:t>Plain text [&ext;] stays</w:t></w:r></w:p></w:body></w:document>";
        std::string path = folder.file("entity.docx");
        ASSERT_TRUE(zip::writeZip(path, { { "word/document.xml", document } }));
        auto result = extract(path, std::nullopt, Ocr::Off, kBudget);
        ASSERT_TRUE(result) << result.error().description;
        EXPECT_EQ(result->text, std::string(name).starts_with("an internal") ? "Plain text [&inner;] stays\n" : "Plain text [&ext;] stays\n");
    }
}
}
}
