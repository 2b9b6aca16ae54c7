#include "documents/HwpReader.h"

#include "base/Text.h"
#include "documents/HancomCharacters.h"
#include "documents/Hwp3Reader.h"
#include "documents/HwpDistribution.h"
#include "text/DocumentLimits.h"
#include "text/PlainText.h"
#include "wrap/gsf/CompoundFile.h"
#include "wrap/zlib/Deflate.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace nearkit {

namespace {

constexpr std::string_view kSignature = "HWP Document File";
constexpr size_t kVersionOffset = 32;
constexpr size_t kFlagsOffset = 36;
constexpr size_t kHeaderLength = 40;
constexpr uint32_t kCompressedFlag = 1 << 0;
constexpr uint32_t kPasswordFlag = 1 << 1;
constexpr uint32_t kDistributionFlag = 1 << 2;

// Record tags of the body text.
constexpr uint32_t kTagBegin = 0x10;
constexpr uint32_t kParagraphHeader = kTagBegin + 50;
constexpr uint32_t kParagraphText = kTagBegin + 51;
constexpr uint32_t kControlHeader = kTagBegin + 55;
constexpr uint32_t kListHeader = kTagBegin + 56;
constexpr uint32_t kTable = kTagBegin + 61;

// A record's size field holds this when the real size follows the header in four more bytes.
constexpr uint32_t kExtendedSize = 0xFFF;

constexpr uint32_t controlId(const char (&name)[5])
{
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) | (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

// Controls whose paragraphs are not body text: headers, footers, hidden comments.
constexpr uint32_t kSkippedControls[] = { controlId("head"), controlId("foot"), controlId("tcmt") };
constexpr uint32_t kTableControl = controlId("tbl ");
constexpr uint32_t kFootnoteControl = controlId("fn  ");
constexpr uint32_t kEndnoteControl = controlId("en  ");

bool isNoteControl(uint32_t id)
{
    return id == kFootnoteControl || id == kEndnoteControl;
}

// Notes in notes are read this deep; deeper ones are left out, so that a hostile file's nesting
// costs no more than a few walkers.
constexpr int kMaxNoteDepth = 4;

// Offsets into a table record: the cells of each row follow the row count, column count,
// cell spacing and four margins.
constexpr size_t kTableRowCountOffset = 4;
constexpr size_t kTableColumnCountOffset = 6;
constexpr size_t kTableRowSizesOffset = 18;
// Offsets into a cell's list header: its column and row, then the columns and rows it spans.
constexpr size_t kCellAddressOffset = 8;
constexpr size_t kCellSpansOffset = 12;

// Control characters that take eight code units (the character, six of payload, the character again).
bool isWideControl(char16_t unit)
{
    return (unit >= 1 && unit <= 9) || unit == 11 || unit == 12 || (unit >= 14 && unit <= 23);
}

uint16_t u16(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

uint32_t u32(std::string_view bytes, size_t at)
{
    return static_cast<uint32_t>(u16(bytes, at)) | (static_cast<uint32_t>(u16(bytes, at + 2)) << 16);
}

Error broken(std::string_view what)
{
    return Error { "HWP: " + std::string(what) };
}

// Turns the flat record sequence of a section, where nesting is only a level number, into text.
// A note's paragraphs follow the paragraph text that holds its mark, so that text waits at the
// mark until the note has been read, and the note is written where the mark stands.
class SectionWalker {
public:
    SectionWalker(PlainText& text, HwpNoteCount& notes, int depth = 0) : m_text(text), m_noteCount(notes), m_depth(depth) { }

    void record(uint32_t tag, uint32_t level, std::string_view payload)
    {
        if (m_skipAbove != kNothingSkipped) {
            if (level > m_skipAbove)
                return;
            m_skipAbove = kNothingSkipped;
        }
        if (m_note) {
            if (level > m_note->level) {
                m_note->walker->record(tag, level, payload);
                return;
            }
            endNote();
        }
        uint32_t id = tag == kControlHeader && payload.size() >= 4 ? u32(payload, 0) : 0;
        // The paragraph's text goes on without the note that it waited for.
        if (tag == kParagraphHeader || (tag == kControlHeader && !isNoteControl(id)))
            resume();
        while (!m_tables.empty() && level <= m_tables.back().level)
            finishTable();

        switch (tag) {
        case kParagraphHeader:
            endParagraph();
            m_paragraph = Paragraph { true, false, false };
            break;
        case kParagraphText: paragraphText(payload); break;
        case kControlHeader: {
            if (std::find(std::begin(kSkippedControls), std::end(kSkippedControls), id) != std::end(kSkippedControls))
                m_skipAbove = level;
            else if (isNoteControl(id) && m_depth >= kMaxNoteDepth)
                m_skipAbove = level;
            else if (isNoteControl(id))
                m_note = std::make_unique<OpenNote>(level, id == kEndnoteControl, m_noteCount, m_depth + 1);
            else if (id == kTableControl) {
                endParagraph();   // the text before it in its paragraph ends its line
                m_text.tableStart();
                m_tables.push_back(Table { level });
            }
            break;
        }
        case kTable:
            if (!m_tables.empty() && level == m_tables.back().level + 1)
                tableShape(m_tables.back(), payload);
            break;
        case kListHeader:
            // A caption's list comes before the table record; the cells' lists after it.
            if (!m_tables.empty() && level == m_tables.back().level + 1 && m_tables.back().shaped)
                nextCell(m_tables.back(), payload);
            break;
        default: break;
        }
    }

    void finish()
    {
        if (m_note)
            endNote();
        resume();
        while (!m_tables.empty())
            finishTable();
        endParagraph();
    }

private:
    struct OpenNote {
        OpenNote(uint32_t level, bool endnote, HwpNoteCount& count, int depth)
            : level(level)
            , number(++(endnote ? count.endnotes : count.footnotes))
            , walker(std::make_unique<SectionWalker>(text, count, depth))
        {
        }
        uint32_t level;   // of its control header; its paragraphs are deeper
        int number;       // in order of appearance, a note in it after it
        PlainText text;
        std::unique_ptr<SectionWalker> walker;
    };

    // Footnotes and endnotes are numbered apart and on through the sections, as Hangul shows them.
    void endNote()
    {
        m_note->walker->finish();
        m_text.note(std::to_string(m_note->number), m_note->text.takeNoted());
        m_note.reset();
        if (!m_paragraph.open) {
            // Its paragraph's text was written already (a table came between): the mark ends its own line.
            m_text.paragraphEnd();
            return;
        }
        m_paragraph.hasText = true;
        resume();
    }

    // Writes the text that waited at a note's mark, up to the next mark.
    void resume()
    {
        std::string_view rest = std::exchange(m_waiting, {});
        if (!rest.empty())
            paragraphText(rest);
    }

    struct Paragraph {
        bool open = false;
        bool hasText = false;
        bool hasControl = false;   // a table or drawing anchored in it
    };

    struct Table {
        uint32_t level;   // of its control header; its cells are one level below
        std::vector<uint16_t> cellsPerRow {};
        uint16_t columns = 0;
        bool shaped = false;   // its table record has been read
        size_t row = 0;
        size_t cellInRow = 0;
        bool cellOpen = false;
        CellPlace place {};   // of the open cell
    };

    // A paragraph that only anchors a table or drawing adds no empty line of its own.
    void endParagraph()
    {
        if (!m_paragraph.open)
            return;
        m_paragraph.open = false;
        if (m_paragraph.hasText || !m_paragraph.hasControl)
            m_text.paragraphEnd();
    }

    void paragraphText(std::string_view payload)
    {
        std::string run;
        auto flush = [&] {
            m_text.append(run);
            run.clear();
        };
        size_t count = payload.size() / 2;
        for (size_t i = 0; i < count; ++i) {
            char16_t unit = u16(payload, 2 * i);
            if (unit >= 32) {
                char32_t c = unit;
                if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
                    char16_t low = u16(payload, 2 * (i + 1));
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
                        ++i;
                    }
                }
                if (auto shown = hancomCharacter(c >= 0xD800 && c <= 0xDFFF ? U'\uFFFD' : c))
                    appendUtf8(run, *shown);
                m_paragraph.hasText = true;
                continue;
            }
            switch (unit) {
            case 13:
                flush();
                endParagraph();
                break;
            case 10:
                flush();
                m_text.lineBreak();
                m_paragraph.hasText = true;
                break;
            case 9:
                run += '\t';
                m_paragraph.hasText = true;
                i += 7;
                break;
            case 24: run += '-'; break;                   // a hyphen
            case 30: appendUtf8(run, U'\u00A0'); break;   // a space that keeps two words together
            case 31: run += ' '; break;                   // a fixed-width space
            default:
                if (isWideControl(unit)) {
                    bool note = i + 3 <= count && isNoteControl(u32(payload, 2 * (i + 1)));
                    m_paragraph.hasControl = true;
                    i += 7;
                    if (note) {
                        flush();
                        m_waiting = payload.substr(std::min(payload.size(), 2 * (i + 1)));
                        return;
                    }
                }
                break;
            }
        }
        flush();
    }

    void tableShape(Table& table, std::string_view payload)
    {
        endParagraph();   // a caption's last paragraph
        table.shaped = true;
        if (payload.size() < kTableRowSizesOffset)
            return;
        uint16_t rows = u16(payload, kTableRowCountOffset);
        table.columns = u16(payload, kTableColumnCountOffset);
        if (payload.size() >= kTableRowSizesOffset + 2 * size_t(rows)) {
            for (uint16_t row = 0; row < rows; ++row)
                table.cellsPerRow.push_back(u16(payload, kTableRowSizesOffset + 2 * size_t(row)));
        }
    }

    // Cells come in reading order; the table record says how many belong to each row (merged
    // cells make rows shorter), or, failing that, every row is as wide as the table.
    size_t cellsInRow(const Table& table) const
    {
        if (table.row < table.cellsPerRow.size())
            return table.cellsPerRow[table.row];
        return table.columns;
    }

    // A cell's list header states its place and spans after the list's own fields; files that
    // leave them out have their cells placed in reading order.
    static CellPlace cellPlace(std::string_view listHeader)
    {
        if (listHeader.size() < kCellSpansOffset + 4)
            return {};
        return CellPlace { std::max<uint32_t>(u16(listHeader, kCellSpansOffset), 1), std::max<uint32_t>(u16(listHeader, kCellSpansOffset + 2), 1), 1,
            u16(listHeader, kCellAddressOffset + 2), u16(listHeader, kCellAddressOffset) };
    }

    void nextCell(Table& table, std::string_view listHeader)
    {
        endParagraph();
        if (table.cellOpen) {
            m_text.cellEnd(table.place);
            ++table.cellInRow;
            size_t width = cellsInRow(table);
            if (width > 0 && table.cellInRow >= width) {
                m_text.rowEnd();
                ++table.row;
                table.cellInRow = 0;
            }
        }
        m_text.cellStart();
        table.cellOpen = true;
        table.place = cellPlace(listHeader);
    }

    void finishTable()
    {
        endParagraph();
        if (m_tables.back().cellOpen) {
            m_text.cellEnd(m_tables.back().place);
            m_text.rowEnd();
        }
        m_text.tableEnd();
        m_tables.pop_back();
    }

    PlainText& m_text;
    HwpNoteCount& m_noteCount;
    int m_depth;                        // of notes in notes
    std::unique_ptr<OpenNote> m_note;   // being read
    std::string_view m_waiting;         // paragraph text after a note's mark, until the note is read
    Paragraph m_paragraph;
    std::vector<Table> m_tables;   // open tables, innermost last
    static constexpr uint32_t kNothingSkipped = UINT32_MAX;
    uint32_t m_skipAbove = kNothingSkipped;   // records deeper than this level are skipped
};

}

Result<HwpHeader> parseHwpHeader(std::string_view fileHeader)
{
    if (fileHeader.size() < kHeaderLength || !fileHeader.starts_with(kSignature))
        return fail(broken("no file header"));
    uint32_t flags = u32(fileHeader, kFlagsOffset);
    return HwpHeader { u32(fileHeader, kVersionOffset), (flags & kCompressedFlag) != 0, (flags & kPasswordFlag) != 0,
        (flags & kDistributionFlag) != 0 };
}

Status<> hwpSectionText(std::string_view records, PlainText& text)
{
    HwpNoteCount notes;
    return hwpSectionText(records, text, notes);
}

Status<> hwpSectionText(std::string_view records, PlainText& text, HwpNoteCount& notes)
{
    SectionWalker walker(text, notes);
    size_t at = 0;
    while (at < records.size()) {
        if (records.size() - at < 4)
            return fail(broken("record header cut short"));
        uint32_t header = u32(records, at);
        at += 4;
        size_t size = header >> 20;
        if (size == kExtendedSize) {
            if (records.size() - at < 4)
                return fail(broken("record header cut short"));
            size = u32(records, at);
            at += 4;
        }
        if (size > records.size() - at)
            return fail(broken("record runs past its section"));
        walker.record(header & 0x3FF, (header >> 10) & 0x3FF, records.substr(at, size));
        at += size;
    }
    walker.finish();
    return Ok {};
}

Result<NotedText> readHwp(std::string fileBytes)
{
    // HWP 3 and older are no compound files: they start with the signature itself.
    if (isHwp3(fileBytes))
        return readHwp3(fileBytes).map([](std::string text) { return NotedText { std::move(text), {} }; });
    if (std::string_view(fileBytes).starts_with(kSignature))
        return fail(Error { "HWP: older than version 3", Error::Kind::OtherFormat });
    auto file = TRY(gsf::CompoundFile::open(std::move(fileBytes)));
    auto header = TRY(parseHwpHeader(TRY(file.stream("FileHeader", 4096))));
    if ((header.version >> 24) < 5)
        return fail(Error { "HWP: older than version 5", Error::Kind::OtherFormat });
    if ((header.version >> 24) > 5)
        return fail(broken("a version after 5"));
    if (header.passwordProtected)
        return fail(Error { "HWP: password-protected", Error::Kind::PasswordProtected });

    // A distribution document keeps its body in view text streams, enciphered with a key each
    // stream carries, and deflated (when the header says so) before it was enciphered.
    std::string folder = header.distribution ? "ViewText/Section" : "BodyText/Section";
    PlainText text;
    HwpNoteCount notes;
    int section = 0;
    for (;; ++section) {
        std::string name = folder + std::to_string(section);
        if (!file.hasStream(name))
            break;
        std::string records = TRY(file.stream(name, kMaxMemberBytes));
        if (header.distribution)
            records = TRY(decryptHwpViewText(records));
        if (header.compressed)
            records = TRY(zlib::inflateRaw(records, kMaxMemberBytes));
        TRY(hwpSectionText(records, text, notes));
    }
    if (section == 0)
        return fail(broken("no body text"));
    return text.takeNoted();
}

}
