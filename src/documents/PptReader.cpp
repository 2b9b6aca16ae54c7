#include "documents/PptReader.h"

#include "base/LittleEndian.h"
#include "documents/SlidesReader.h"
#include "text/DocumentLimits.h"
#include "text/PlainText.h"
#include "wrap/gsf/CompoundFile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace nearkit {

namespace {

// Record types of the PowerPoint Document stream, as the published format description numbers them.
enum RecordType : uint16_t {
    kDocument = 0x03E8,
    kSlide = 0x03EE,
    kSlideAtom = 0x03EF,
    kNotes = 0x03F0,
    kSlidePersistAtom = 0x03F3,
    kPlaceholderAtom = 0x0BC3,
    kOutlineTextRefAtom = 0x0F9E,
    kTextHeaderAtom = 0x0F9F,
    kTextCharsAtom = 0x0FA0,
    kTextBytesAtom = 0x0FA8,
    kSlideListWithText = 0x0FF0,
    kUserEditAtom = 0x0FF5,
    kCurrentUserAtom = 0x0FF6,
    kPersistDirectoryAtom = 0x1772,
    kCryptSession10Container = 0x2F14,
    kShapeContainer = 0xF004,   // an OfficeArt shape: its placeholder atom comes before its text
};

constexpr uint16_t kContainerVersion = 0xF;
constexpr uint16_t kSlidesInstance = 0;
constexpr uint16_t kNotesInstance = 2;
constexpr size_t kHeaderBytes = 8;

constexpr uint32_t kPlainToken = 0xE391C05F;
constexpr uint32_t kEncryptedToken = 0xF3D1C4DF;
constexpr uint16_t kPowerPoint97FileVersion = 0x03F4;
constexpr uint8_t kPowerPoint97MajorVersion = 3;

// Placeholders whose text the template fills in (date, slide number, footer, header) carry no
// words of the author's; a slide's picture on its notes page carries none at all.
constexpr uint8_t kSkippedPlaceholders[] = { 0x07, 0x08, 0x09, 0x0A, 0x0B };

// Containers nest a few levels in real files (slide, drawing, group, shape); hostile ones stop here.
constexpr int kMaxDepth = 32;
// A user edit chain of real files is a few edits long; a loop in a damaged one stops here.
constexpr size_t kMaxEdits = 4096;

Error broken(std::string_view what)
{
    return Error { "PowerPoint: " + std::string(what) };
}

struct Record {
    uint16_t version;
    uint16_t instance;
    uint16_t type;
    std::string_view body;
    size_t end;   // offset just past the record in the bytes it was read from
};

// The record at `offset` of `bytes`; none when its header or body runs past the end.
std::optional<Record> recordAt(std::string_view bytes, size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < kHeaderBytes)
        return std::nullopt;
    uint16_t versionAndInstance = u16(bytes, offset);
    uint32_t length = u32(bytes, offset + 4);
    if (bytes.size() - offset - kHeaderBytes < length)
        return std::nullopt;
    return Record { static_cast<uint16_t>(versionAndInstance & 0xF), static_cast<uint16_t>(versionAndInstance >> 4), u16(bytes, offset + 2),
        bytes.substr(offset + kHeaderBytes, length), offset + kHeaderBytes + length };
}

// Calls `each` with every child of a container body, in order; a damaged child ends the walk.
template<typename Each>
void forEachChild(std::string_view body, Each&& each)
{
    size_t at = 0;
    while (auto child = recordAt(body, at)) {
        at = child->end;
        each(*child);
    }
}

// A text atom as the author wrote it: carriage returns end paragraphs, vertical tabs break lines.
void appendTextAtom(const Record& atom, PlainText& text)
{
    auto character = [&](char32_t c) {
        if (c == 0x0D)
            text.paragraphEnd(false);
        else if (c == 0x0B)
            text.lineBreak();
        else if (c == 0x09 || c >= 0x20)
            text.append(c);
    };
    if (atom.type == kTextCharsAtom) {
        forEachUtf16LE(atom.body, character);
    } else {   // each byte is the low byte of a UTF-16 code unit whose high byte is zero
        for (char byte : atom.body)
            character(static_cast<unsigned char>(byte));
    }
    text.paragraphEnd(false);
}

bool isTextAtom(const Record& record)
{
    return record.type == kTextCharsAtom || record.type == kTextBytesAtom;
}

// One entry of a slide list: the persist object of a slide or notes page, its id, and the texts
// of its title and body placeholders that follow it in the list.
struct ListedPage {
    uint32_t persistId = 0;
    uint32_t id = 0;
    std::vector<Record> texts;
};

std::vector<ListedPage> slideList(std::string_view documentBody, uint16_t instance)
{
    std::vector<ListedPage> pages;
    forEachChild(documentBody, [&](const Record& list) {
        if (list.type != kSlideListWithText || list.instance != instance)
            return;
        forEachChild(list.body, [&](const Record& record) {
            if (record.type == kSlidePersistAtom && record.body.size() >= 16)
                pages.push_back({ u32(record.body, 0), u32(record.body, 12), {} });
            else if (record.type == kTextHeaderAtom && !pages.empty())
                pages.back().texts.push_back(Record { 0, 0, 0, {}, 0 });
            else if (isTextAtom(record) && !pages.empty() && !pages.back().texts.empty())
                pages.back().texts.back() = record;
        });
    });
    return pages;
}

// The newest offset of every persist object, from the user edits newest first.
struct PersistDirectory {
    std::map<uint32_t, uint32_t> offsets;
    uint32_t documentId = 0;
    std::optional<uint32_t> encryptionId;
};

Result<PersistDirectory> persistDirectory(std::string_view stream, uint32_t currentEdit)
{
    PersistDirectory directory;
    std::set<uint32_t> seen;
    std::optional<uint32_t> edit = currentEdit;
    for (size_t count = 0; edit && count < kMaxEdits && seen.insert(*edit).second; ++count) {
        auto atom = recordAt(stream, *edit);
        if (!atom || atom->type != kUserEditAtom || atom->body.size() < 0x1C)
            return fail(broken("no user edit where the file says"));
        if (count == 0) {
            directory.documentId = u32(atom->body, 16);
            if (atom->body.size() >= 0x20)
                directory.encryptionId = u32(atom->body, 28);
        }
        if (auto list = recordAt(stream, u32(atom->body, 12)); list && list->type == kPersistDirectoryAtom) {
            std::string_view body = list->body;
            for (size_t at = 0; at + 4 <= body.size();) {
                uint32_t entry = u32(body, at);
                uint32_t first = entry & 0xFFFFF;
                size_t entries = entry >> 20;
                at += 4;
                for (size_t index = 0; index < entries && at + 4 <= body.size(); ++index, at += 4)
                    directory.offsets.emplace(first + static_cast<uint32_t>(index), u32(body, at));   // an older edit never replaces a newer one
            }
        }
        uint32_t previous = u32(atom->body, 8);
        edit = previous != 0 ? std::optional(previous) : std::nullopt;
    }
    return directory;
}

// Reads slides and notes pages out of the stream, each persist object once.
class PresentationText {
public:
    PresentationText(std::string_view stream, const PersistDirectory& directory, size_t maxTextBytes)
        : m_stream(stream)
        , m_directory(directory)
        , m_maxTextBytes(maxTextBytes)
    {
    }

    // The container of a persist object of that type, unless it was read already: a real file
    // lists each page once, and a hostile one must not have us read the same container again and again.
    std::optional<Record> container(uint32_t persistId, uint16_t type)
    {
        auto offset = m_directory.offsets.find(persistId);
        if (offset == m_directory.offsets.end() || !m_read.insert(offset->second).second)
            return std::nullopt;
        auto record = recordAt(m_stream, offset->second);
        if (!record || record->type != type)
            return std::nullopt;
        return record;
    }

    // A page's text in drawing order: text atoms of its shapes, and its placeholders' texts from
    // the slide list where a shape refers to them (each once).
    std::string pageText(const Record& page, const std::vector<Record>& listed, uint32_t* notesId)
    {
        PlainText text;
        std::vector<bool> used(listed.size(), false);
        walk(page.body, 0, false, [&](const Record& record) {
            if (isTextAtom(record)) {
                appendTextAtom(record, text);
            } else if (record.type == kOutlineTextRefAtom && record.body.size() >= 4) {
                uint32_t index = u32(record.body, 0);
                if (index < listed.size() && !used[index] && isTextAtom(listed[index])) {
                    used[index] = true;
                    appendTextAtom(listed[index], text);
                }
            } else if (record.type == kSlideAtom && record.body.size() >= 20 && notesId) {
                *notesId = u32(record.body, 16);
            }
        });
        return text.take();
    }

    bool full() const { return m_size >= m_maxTextBytes; }
    void add(std::string_view text)
    {
        m_size += text.size();
        m_out += text;
    }
    std::string take() { return std::move(m_out); }

private:
    // Visits the records below a container in order; a shape that is a skipped placeholder is
    // left out from its placeholder atom on.
    template<typename Visit>
    bool walk(std::string_view body, int depth, bool skipped, Visit&& visit)
    {
        if (depth > kMaxDepth)
            return skipped;
        forEachChild(body, [&](const Record& record) {
            if (record.type == kPlaceholderAtom && record.body.size() >= 5) {
                uint8_t placement = static_cast<uint8_t>(record.body[4]);
                skipped = skipped
                    || std::find(std::begin(kSkippedPlaceholders), std::end(kSkippedPlaceholders), placement) != std::end(kSkippedPlaceholders);
            }
            if (record.version == kContainerVersion) {
                bool inner = walk(record.body, depth + 1, skipped, visit);
                // A shape's placeholder sits in its client data, a container before its text box.
                if (record.type != kShapeContainer)
                    skipped = inner;
            } else if (!skipped) {
                visit(record);
            }
        });
        return skipped;
    }

    std::string_view m_stream;
    const PersistDirectory& m_directory;
    size_t m_maxTextBytes;
    std::set<uint32_t> m_read;
    std::string m_out;
    size_t m_size = 0;
};

}

Result<std::string> pptText(std::string_view document, std::string_view currentUser, size_t maxTextBytes)
{
    // PowerPoint 95 and older write a Current User stream without this atom, or with older versions in it.
    auto user = recordAt(currentUser, 0);
    if (!user || user->type != kCurrentUserAtom || user->body.size() < 18 || u32(user->body, 0) != 0x14
        || u16(user->body, 14) != kPowerPoint97FileVersion || static_cast<uint8_t>(user->body[16]) != kPowerPoint97MajorVersion)
        return fail(Error { "PowerPoint: an older version than 97", Error::Kind::OtherFormat });
    uint32_t token = u32(user->body, 4);
    if (token == kEncryptedToken)
        return fail(Error { "PowerPoint: encrypted", Error::Kind::PasswordProtected });
    if (token != kPlainToken)
        return fail(broken("unknown header token"));

    auto directory = TRY(persistDirectory(document, u32(user->body, 8)));
    if (directory.encryptionId) {
        auto session = directory.offsets.find(*directory.encryptionId);
        auto record = session != directory.offsets.end() ? recordAt(document, session->second) : std::nullopt;
        if (record && record->type == kCryptSession10Container)
            return fail(Error { "PowerPoint: encrypted", Error::Kind::PasswordProtected });
    }

    PresentationText text(document, directory, maxTextBytes);
    auto documentRecord = text.container(directory.documentId, kDocument);
    if (!documentRecord)
        return fail(broken("no document record"));
    std::vector<ListedPage> slides = slideList(documentRecord->body, kSlidesInstance);
    std::vector<ListedPage> notes = slideList(documentRecord->body, kNotesInstance);

    size_t number = 0;
    for (const ListedPage& slide : slides) {
        if (text.full())
            break;
        auto container = text.container(slide.persistId, kSlide);
        if (!container)
            continue;
        uint32_t notesId = 0;
        std::string body = text.pageText(*container, slide.texts, &notesId);
        text.add(slideLine(++number) + body);
        auto page = std::find_if(notes.begin(), notes.end(), [&](const ListedPage& entry) { return notesId != 0 && entry.id == notesId; });
        if (page == notes.end())
            continue;
        if (auto notesContainer = text.container(page->persistId, kNotes))
            text.add(notesBlock(text.pageText(*notesContainer, page->texts, nullptr)));
    }
    return text.take();
}

Result<std::string> readPpt(std::string fileBytes, size_t maxTextBytes)
{
    auto file = TRY(gsf::CompoundFile::open(std::move(fileBytes)));
    constexpr std::string_view kDocumentStream = "PowerPoint Document";
    if (!file.hasStream(kDocumentStream)) {
        // PowerPoint 4 kept its slides in a stream of this name.
        if (file.hasStream("PP40"))
            return fail(Error { "PowerPoint: version 4", Error::Kind::OtherFormat });
        return fail(broken("no PowerPoint Document stream"));
    }
    auto document = TRY(file.stream(kDocumentStream, kMaxMemberBytes));
    auto currentUser = file.hasStream("Current User") ? TRY(file.stream("Current User", kMaxMemberBytes)) : std::string();
    return pptText(document, currentUser, maxTextBytes);
}

}
