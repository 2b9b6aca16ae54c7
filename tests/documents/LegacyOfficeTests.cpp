#include "documents/DocumentReader.h"
#include "documents/PptReader.h"
#include "documents/XlsReader.h"
#include "text/DocumentLimits.h"
#include "wrap/gsf/CompoundFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

using namespace std::string_literals;

// The fixtures of tests/data/documents were written by LibreOffice (see sources/make-legacy-office.sh).
std::string fixture(const char* name) { return test::dataPath(std::string("documents/") + name); }

TEST(LegacyOffice, ReadsWhatLibreOfficeWrote)
{
    struct Case {
        const char* file;
        const char* extension;
        const char* text;
    };
    const Case cases[] = {
        // Every sheet, the hidden one marked; dates and times in ISO 8601; the empty row left out; the
        // merged label's covered cell kept empty, so that -0.25 stays under "Fee"; every row as wide as the sheet.
        { "legacy-office.xls", "xls",
            "Sheet: Members\nName\tJoined\tFee\tCount\n김민준\t2024-01-31\t2500.5\t3\nMerged label\t\t-0.25\tend\n"
            "2024-03-05T14:30:00\t09:15:00\t\t\n"
            "Sheet: Secret (hidden)\nhidden words\n"
            "Sheet: 예산\n\t합계\n" },
        // Slides in order with their placeholders' and text boxes' text; notes only where there are notes.
        { "legacy-office.ppt", "ppt",
            "Slide 1\nQuarterly report\nSales rose in Seoul\n매출이 늘었다\nNotes:\nSpeak slowly here\n"
            "Slide 2\nA free text box\nwith two lines\n"
            "Slide 3\n끝 The end\nNotes:\n마지막 메모\n" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        auto text = readDocument(fixture(test.file), test.extension);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, test.text);
    }
}

TEST(LegacyOffice, EncryptedWorkbookIsPasswordProtected)
{
    auto text = readDocument(fixture("legacy-office-locked.xls"), "xls");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, Error::Kind::PasswordProtected);
}

// The library allocates every cell position a sheet states; a small file must not make it take gigabytes.
TEST(LegacyOffice, WorkbookStatingHugeSheetsIsTooLarge)
{
    auto file = gsf::CompoundFile::open(test::readFile(fixture("legacy-office.xls")));
    ASSERT_TRUE(file);
    auto workbook = file->stream("Workbook", kMaxMemberBytes);
    ASSERT_TRUE(workbook);
    // Each sheet's DIMENSIONS record (BIFF8: first row, row after the last, first column, column after the last).
    std::string stream = *workbook;
    size_t patched = 0;
    for (size_t at = 0; at + 4 <= stream.size();) {
        size_t length = static_cast<unsigned char>(stream[at + 2]) | (static_cast<unsigned char>(stream[at + 3]) << 8);
        if (stream.compare(at, 2, "\x00\x02"s) == 0 && length == 14) {
            stream.replace(at + 8, 4, "\x00\x00\x01\x00"s);   // 65536 rows
            stream.replace(at + 14, 2, "\x00\x01"s);          // 256 columns
            ++patched;
        }
        at += 4 + length;
    }
    ASSERT_EQ(patched, 3u);
    test::TempFolder folder;
    std::string path = folder.file("huge.xls");
    ASSERT_TRUE(gsf::writeCompoundFile(path, { { "Workbook", stream } }));
    auto text = readDocument(path, "xls");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, Error::Kind::TooLarge);
}

TEST(LegacyOffice, WorkbookGlobals)
{
    auto record = [](uint16_t type, std::string body) {
        return std::string { static_cast<char>(type & 0xFF), static_cast<char>(type >> 8), static_cast<char>(body.size()), 0 } + body;
    };
    std::string bof = record(0x0809, std::string(16, '\0'));
    std::string visible = record(0x0085, "\0\0\0\0\0\0"s + "\x01\x00" "A");
    std::string hidden = record(0x0085, "\0\0\0\0\x01\0"s + "\x01\x00" "B");
    std::string chart = record(0x0085, "\0\0\0\0\x02\x02"s + "\x01\x00" "C");

    auto globals = xlsGlobals(bof + visible + hidden + chart);
    ASSERT_TRUE(globals);
    EXPECT_FALSE(globals->encrypted);
    ASSERT_EQ(globals->sheets.size(), 3u);
    EXPECT_FALSE(globals->sheets[0].hidden);
    EXPECT_TRUE(globals->sheets[1].hidden);
    EXPECT_TRUE(globals->sheets[2].hidden);   // very hidden
    EXPECT_FALSE(globals->sheets[2].worksheet);

    auto encrypted = xlsGlobals(bof + record(0x002F, "\x01\0"s + std::string(52, 'x')) + visible);
    ASSERT_TRUE(encrypted);
    EXPECT_TRUE(encrypted->encrypted);

    EXPECT_FALSE(xlsGlobals("not a workbook at all"));
    EXPECT_FALSE(xlsGlobals(""));
}

// PowerPoint streams built record by record, after the published format description.
std::string u16le(uint16_t value) { return { static_cast<char>(value & 0xFF), static_cast<char>(value >> 8) }; }
std::string u32le(uint32_t value) { return u16le(static_cast<uint16_t>(value)) + u16le(static_cast<uint16_t>(value >> 16)); }
std::string atom(uint16_t type, const std::string& body, uint16_t instance = 0)
{
    return u16le(static_cast<uint16_t>(instance << 4)) + u16le(type) + u32le(static_cast<uint32_t>(body.size())) + body;
}
std::string container(uint16_t type, const std::string& body, uint16_t instance = 0)
{
    return u16le(static_cast<uint16_t>((instance << 4) | 0xF)) + u16le(type) + u32le(static_cast<uint32_t>(body.size())) + body;
}
std::string bytesText(const std::string& text) { return atom(0x0FA8, text); }
std::string slidePersist(uint32_t persistId, uint32_t id) { return atom(0x03F3, u32le(persistId) + u32le(0) + u32le(0) + u32le(id) + u32le(0)); }
std::string slide(const std::string& drawing, uint32_t notesId = 0)
{
    return container(0x03EE, atom(0x03EF, u32le(0) + std::string(8, '\0') + u32le(0) + u32le(notesId) + u32le(0)) + container(0x040C, drawing));
}

struct Presentation {
    std::string document;
    std::string currentUser;
};

// Objects are numbered from 1 in the order given; object 1 is the document.
Presentation presentation(const std::vector<std::string>& objects, uint32_t token = 0xE391C05F, std::optional<uint32_t> previousEdit = {})
{
    Presentation out;
    std::string directory = u32le(static_cast<uint32_t>(1 | (objects.size() << 20)));
    for (const auto& object : objects) {
        directory += u32le(static_cast<uint32_t>(out.document.size()));
        out.document += object;
    }
    uint32_t directoryOffset = static_cast<uint32_t>(out.document.size());
    out.document += atom(0x1772, directory);
    uint32_t editOffset = static_cast<uint32_t>(out.document.size());
    out.document += atom(0x0FF5, u32le(0) + u16le(0) + "\x00\x03"s + u32le(previousEdit.value_or(0)) + u32le(directoryOffset) + u32le(1)
        + u32le(static_cast<uint32_t>(objects.size())) + u16le(1) + u16le(0));
    if (previousEdit && *previousEdit == 1)   // a chain that points back at this very edit
        out.document.replace(editOffset + 16, 4, u32le(editOffset));
    out.currentUser = atom(0x0FF6, u32le(0x14) + u32le(token) + u32le(editOffset) + u16le(0) + u16le(0x03F4) + "\x03\x00"s + u16le(0));
    return out;
}

TEST(PptText, SlidesNotesAndPlaceholdersInOrder)
{
    std::string slideList = container(0x0FF0,
        slidePersist(2, 256) + atom(0x0F9F, u32le(0)) + bytesText("Title one") + slidePersist(3, 257), 0);
    std::string notesList = container(0x0FF0, slidePersist(4, 300), 2);
    std::string notes = container(0x03F0, container(0x040C, bytesText("The speaker's words")));
    // The slide number's placeholder carries a field, not the author's words.
    std::string number = container(0xF004, container(0xF011, atom(0x0BC3, u32le(0) + "\x08\x00\x00\x00"s)) + bytesText("*"));
    auto deck = presentation({ container(0x03E8, slideList + notesList),
        slide(atom(0x0F9E, u32le(0)) + bytesText("Body\rsecond\x0bline") + number, 300), slide(atom(0x0FA0, "\x5c\xd5\x00\xae"s)), notes });
    auto text = pptText(deck.document, deck.currentUser, kMaxDocumentTextBytes);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "Slide 1\nTitle one\nBody\nsecond\nline\nNotes:\nThe speaker's words\nSlide 2\n한글\n");
}

TEST(PptText, RefusesEncryptedAndOlderAndSurvivesHostileStreams)
{
    std::string list = container(0x0FF0, slidePersist(2, 256) + atom(0x0F9F, u32le(0)) + bytesText("once") + slidePersist(2, 257), 0);
    // A slide that refers to its title many times, listed twice: read once, each text once.
    std::string refs;
    for (int i = 0; i < 1000; ++i)
        refs += atom(0x0F9E, u32le(0));
    auto repeated = presentation({ container(0x03E8, list), slide(refs) });
    auto text = pptText(repeated.document, repeated.currentUser, kMaxDocumentTextBytes);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "Slide 1\nonce\n");

    auto looping = presentation({ container(0x03E8, list), slide("") }, 0xE391C05F, 1);
    EXPECT_TRUE(pptText(looping.document, looping.currentUser, kMaxDocumentTextBytes));

    auto encrypted = presentation({ container(0x03E8, list) }, 0xF3D1C4DF);
    auto locked = pptText(encrypted.document, encrypted.currentUser, kMaxDocumentTextBytes);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().kind, Error::Kind::PasswordProtected);

    auto older = pptText(repeated.document, "\x14\x00\x00\x00 PowerPoint 95 user"s, kMaxDocumentTextBytes);
    ASSERT_FALSE(older);
    EXPECT_EQ(older.error().kind, Error::Kind::OtherFormat);

    for (size_t cut : { size_t(0), size_t(7), repeated.document.size() / 2, repeated.document.size() - 1 }) {
        SCOPED_TRACE(cut);
        (void)pptText(repeated.document.substr(0, cut), repeated.currentUser, kMaxDocumentTextBytes);   // no crash, no hang
    }
}

TEST(PptText, PowerPoint4FileIsAnOlderFormat)
{
    test::TempFolder folder;
    std::string path = folder.file("old.ppt");
    ASSERT_TRUE(gsf::writeCompoundFile(path, { { "PP40", "old slides" } }));
    auto text = readDocument(path, "ppt");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, Error::Kind::OtherFormat);
}

}
}
