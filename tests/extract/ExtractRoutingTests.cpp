#include "extract/FileTypes.h"
#include "extract/TextExtractor.h"
#include "ocr/TextRecognizer.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace nearkit::TextExtractor {
namespace {

using namespace std::string_literals;

constexpr Budget kBudget { 40000, 40.0 };

std::string fixture(const char* name)
{
    return test::readFile(test::dataPath(std::string("extract/") + name));
}

void copyFolder(const test::TempFolder& folder, const std::string& name, const char* fixtureFolder, const char* file)
{
    folder.write(name + "/" + file, fixture((std::string(fixtureFolder) + "/" + file).c_str()));
}

uint32_t crc32(std::string_view bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

std::string bigEndian32(uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8), static_cast<char>(value) };
}

// A PNG whose header promises 100,000 × 100,000 grey pixels: ten gigabytes once decoded.
std::string pngBombHeader()
{
    std::string header = "IHDR" + bigEndian32(100000) + bigEndian32(100000) + "\x08\x00\x00\x00\x00"s;
    return "\x89PNG\r\n\x1a\n"s + bigEndian32(13) + header + bigEndian32(crc32(header));
}

// The pages text is ignored for every file that is not a PDF, even when it is malformed.
constexpr const char* kMalformedPages = "3-1, x";

TEST(Extract, RoutesEveryOtherFileTypeToItsReader)
{
    test::TempFolder folder;
    folder.write("notes.txt", "plain notes\n");
    folder.write("README", "read me");
    folder.write("data.bin", "binary name, text inside");
    folder.write("Korean.TXT", fixture("korean-cp949.txt"));
    folder.write("western.md", fixture("western-1252.txt"));
    folder.write("wide.csv", fixture("utf16-le-bom.txt"));
    folder.write("notes.rtf", "{\\rtf1 rich}");
    folder.write("NOTES.RTF", "{\\rtf1 loud}");
    folder.write("table.docx", fixture("table.docx"));
    folder.write("table.odt", fixture("table.odt"));
    folder.write("fields.doc", fixture("fields.doc"));
    copyFolder(folder, "Letter.rtfd", "letter.rtfd", "TXT.rtf");
    folder.write("\xFF\xFEodd name.txt", "bytes of a name");

    struct Case {
        const char* name;
        std::string path;
        std::string text;
        std::string method;
    };
    const std::string letter = test::readFile(test::dataPath("extract/sources/document.html")).empty() ? "" : "Quarterly letter\n";
    const Case cases[] = {
        { "listed text type", folder.file("notes.txt"), "plain notes\n", "text" },
        { "no extension is tried as text", folder.file("README"), "read me", "text" },
        { "unlisted extension holding text", folder.file("data.bin"), "binary name, text inside", "text" },
        { "code page 949, extension in capitals", folder.file("Korean.TXT"), "분기 보고서: 똠방각하\r\n매출은 12% 늘었습니다.\n", "text (cp949)" },
        { "windows-1252", folder.file("western.md"), "Café — naïve “quoted” €5\n", "text (windows-1252)" },
        { "UTF-16 with its mark", folder.file("wide.csv"), "Hello, 세계 😀\n", "text (utf-16)" },
        { "rtf goes to the document reader", folder.file("notes.rtf"), "rich", "text" },
        { "RTF in capitals too", folder.file("NOTES.RTF"), "loud", "text" },
        { "rtfd package folder", folder.file("Letter.rtfd"), "Dear Jane,\n\nthe photo is attached.\n", "text" },
        { "path that is not UTF-8", folder.file("\xFF\xFEodd name.txt"), "bytes of a name", "text" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto result = extract(test.path, kMalformedPages, Ocr::Allowed, kBudget);
        ASSERT_TRUE(result) << result.error().description;
        EXPECT_EQ(*result, (Result { test.text, test.method, 1, { 1 }, {}, {} }));
    }
    for (const char* document : { "table.docx", "table.odt", "fields.doc" }) {
        SCOPED_TRACE(document);
        auto result = extract(folder.file(document), kMalformedPages, Ocr::Allowed, kBudget);
        ASSERT_TRUE(result) << result.error().description;
        EXPECT_EQ(result->method, "text");
        EXPECT_EQ(result->text.substr(0, letter.size()), letter);
        EXPECT_NE(result->text.find("Seoul\t12.50\n"), std::string::npos);
    }
}

TEST(Extract, GivesEachRefusalItsSentence)
{
    test::TempFolder folder;
    std::string zeroEarly = "text\0more"s;
    std::string zeroLate = std::string(5000, 'a') + "\0"s;
    folder.write("NOEXT", zeroEarly);
    folder.write("data.bin", zeroEarly);
    folder.write("late.bin", zeroLate);   // beyond the 4096-byte sniff, but within the decoder's 8192
    folder.write("table.csv", zeroLate);
    folder.write("marked.txt", "\xEF\xBB\xBF\xC3\x28"s);
    folder.write("archive.zip", "PK\x03\x04\x14\x00\x00\x00"s);
    folder.write("broken.docx", "not a zip");
    folder.write("broken.png", "not a png");
    folder.write("bomb.png", pngBombHeader());
    folder.write("broken.heic", "\0\0\0\x18" "ftypheic"s);
    ::mkdir(folder.file("Docs").c_str(), 0700);
    ::mkdir(folder.file("fake.docx").c_str(), 0700);
    for (const char* fifo : { "pipe", "pipe.txt", "pipe.bin", "pipe.png", "pipe.docx" })
        ASSERT_EQ(mkfifo(folder.file(fifo).c_str(), 0600), 0);

    struct Case {
        std::string path;
        Failure failure;
    };
    const Case cases[] = {
        { folder.file("NOEXT"), Failure::unsupported("", readableKinds()) },
        { folder.file("data.bin"), Failure::unsupported("bin", readableKinds()) },
        { folder.file("late.bin"), Failure::unsupported("bin", readableKinds()) },
        { folder.file("table.csv"), Failure::unreadable(folder.file("table.csv")) },
        { folder.file("marked.txt"), Failure::unreadable(folder.file("marked.txt")) },
        { folder.file("archive.zip"), Failure::unsupported("zip", readableKinds()) },
        { folder.file("broken.docx"), Failure::unreadable(folder.file("broken.docx")) },
        { folder.file("broken.png"), Failure::unreadable(folder.file("broken.png")) },
        { folder.file("bomb.png"), Failure::unreadable(folder.file("bomb.png")) },
        { folder.file("broken.heic"), Failure::unreadable(folder.file("broken.heic")) },
        { folder.file("Docs"), Failure::folder(folder.file("Docs")) },
        { folder.file("fake.docx"), Failure::unreadable(folder.file("fake.docx")) },
        { folder.file("pipe"), Failure::unreadable(folder.file("pipe")) },
        { folder.file("pipe.txt"), Failure::unreadable(folder.file("pipe.txt")) },
        { folder.file("pipe.bin"), Failure::unreadable(folder.file("pipe.bin")) },
        { folder.file("pipe.png"), Failure::unreadable(folder.file("pipe.png")) },
        { folder.file("pipe.docx"), Failure::unreadable(folder.file("pipe.docx")) },
        { "/dev/zero", Failure::unreadable("/dev/zero") },
        { folder.file("gone.odt"), Failure::notFound(folder.file("gone.odt")) },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        auto result = extract(test.path, kMalformedPages, Ocr::Allowed, kBudget);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().description, test.failure.description());
    }
}

// The sentence lists what the extension table routes to a reader, so that a kind added there is named.
TEST(Extract, NamesEveryKindItReadsWhenRefusingAFile)
{
    EXPECT_EQ(Failure::unsupported("bin", readableKinds()).description(),
        "Unsupported file type .bin. Use a PDF, an image (png, jpg, jpeg, heic, heif, tif, tiff, gif, bmp, webp), a Word, OpenDocument "
        "or RTF document (docx, doc, odt, rtfd, rtf), an HWP document (hwp, hwpx), a spreadsheet (xlsx, ods), a presentation "
        "(pptx, odp), an EPUB e-book, or a plain text file.");
}

TEST(Extract, RecognisesTheFirstImageOfEachImageType)
{
    // Loading an engine here first makes Tesseract's dictionary cache older than the process-wide
    // OCR pool, so that the pool's engines end before the cache at exit and the leak checker
    // stays quiet.
    ASSERT_TRUE(recognizeText(GreyImage { 8, 8, 8, std::vector<uint8_t>(64, 255) }));
    test::TempFolder folder;
    struct Case {
        const char* fixture;
        const char* name;
    };
    const Case cases[] = {
        { "text-line.png", "scan.PNG" }, { "text-line.jpg", "scan.jpeg" }, { "text-line.jpg", "scan.jpg" },
        { "text-line.gif", "scan.gif" }, { "text-line.bmp", "scan.bmp" }, { "text-line.webp", "scan.webp" },
        { "text-line.heic", "scan.heic" }, { "text-line.heic", "scan.heif" }, { "two-pages.tif", "pages.tiff" },
        { "two-pages.tif", "pages.tif" }, { "transparent-text.png", "transparent.png" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto result = extract(folder.write(test.name, fixture(test.fixture)), kMalformedPages, Ocr::Allowed, kBudget);
        ASSERT_TRUE(result) << result.error().description;
        EXPECT_EQ(result->method, "ocr");
        EXPECT_EQ(result->pageCount, 1);
        EXPECT_EQ(result->pages, std::vector<int64_t> { 1 });
        EXPECT_TRUE(result->unread.empty());
        EXPECT_NE(result->text.find("FIRST PAGE"), std::string::npos) << result->text;
        EXPECT_EQ(result->text.find("SECOND"), std::string::npos) << result->text;
    }
}

}
}
