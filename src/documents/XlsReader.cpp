#include "documents/XlsReader.h"

#include "base/FileContents.h"
#include "base/LittleEndian.h"
#include "base/Paths.h"
#include "documents/SpreadsheetCells.h"
#include "text/DocumentLimits.h"
#include "wrap/freexl/Workbook.h"
#include "wrap/gsf/CompoundFile.h"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace nearkit {

namespace {

// BIFF5 and BIFF8 record types (the published format description's numbers).
constexpr uint16_t kBeginningOfFile = 0x0809;
constexpr uint16_t kFilePass = 0x002F;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kDimensions = 0x0200;

constexpr uint8_t kWorksheetType = 0;
// What the library holds per cell position of a sheet's stated extent: it allocates the whole
// extent when it opens the workbook (1.0.6 took 262 MB for one sheet stating 65536 × 256 cells,
// 16 bytes each); counted with room to spare.
constexpr uint64_t kLibraryBytesPerCell = 24;

Error broken(std::string_view what)
{
    return Error { "xls: " + std::string(what) };
}

// The cell as the sheet's text shows it.
std::string cellText(const freexl::Cell& cell)
{
    using Type = freexl::Cell::Type;
    switch (cell.type) {
    case Type::Empty: return {};
    case Type::Integer: return std::to_string(cell.integer);
    case Type::Number: {
        char digits[32];
        auto end = std::to_chars(std::begin(digits), std::end(digits), cell.number).ptr;   // the shortest text that reads back the same
        return std::string(digits, end);
    }
    case Type::DateTime: {
        std::string text(cell.text);   // "YYYY-MM-DD HH:MM:SS" → ISO 8601
        if (text.size() > 10 && text[10] == ' ')
            text[10] = 'T';
        return text;
    }
    case Type::Text:
    case Type::Date:
    case Type::Time: return std::string(cell.text);
    }
    return {};
}

// Which sheets the library lists are hidden. It lists worksheets, or all sheets in some versions:
// whichever count matches; with neither, no sheet is marked.
std::vector<bool> hiddenSheets(const XlsGlobals& globals, unsigned listed)
{
    std::vector<bool> all, worksheets;
    for (const auto& sheet : globals.sheets) {
        all.push_back(sheet.hidden);
        if (sheet.worksheet)
            worksheets.push_back(sheet.hidden);
    }
    if (worksheets.size() == listed)
        return worksheets;
    if (all.size() == listed)
        return all;
    return std::vector<bool>(listed, false);
}

Result<std::string> sheetText(freexl::Workbook& workbook, unsigned index, size_t maxBytes)
{
    TRY(workbook.select(index));
    auto extent = TRY(workbook.extent());
    SheetText text(maxBytes);
    for (uint32_t row = 0; row < extent.rows && !text.full(); ++row) {
        for (uint32_t column = 0; column < extent.columns && !text.full(); ++column)
            text.cell({ row, column }, cellText(TRY(workbook.cell(row, column))));
    }
    return text.take();
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

}

Result<XlsGlobals> xlsGlobals(std::string_view stream)
{
    XlsGlobals globals;
    bool begun = false;
    for (size_t at = 0; at + 4 <= stream.size();) {
        uint16_t type = u16(stream, at);
        size_t length = u16(stream, at + 2);
        if (stream.size() - at - 4 < length)
            break;   // a cut last record: what came before stands
        std::string_view body = stream.substr(at + 4, length);
        at += 4 + length;
        if (!begun && type != kBeginningOfFile)
            return fail(broken("no workbook records"));
        begun = true;
        if (type == kFilePass) {
            globals.encrypted = true;
        } else if (type == kBoundSheet && body.size() >= 6) {
            globals.sheets.push_back({ (body[4] & 0x03) != 0, static_cast<uint8_t>(body[5]) == kWorksheetType });
        } else if (type == kDimensions && (body.size() == 14 || body.size() == 10)) {
            // BIFF8 counts rows in 32 bits, BIFF5 in 16; columns are 16 bits in both.
            bool wide = body.size() == 14;
            uint64_t rows = wide ? u32(body, 4) : u16(body, 2);
            uint64_t columns = u16(body, wide ? 10 : 6);
            globals.cellPositions += rows * columns;
        }
    }
    if (!begun)
        return fail(broken("no workbook records"));
    return globals;
}

Result<std::string> readXls(const std::string& path, size_t maxSheetBytes)
{
    // The library opens by path: it is given this descriptor's file, so that what it reads is the
    // file whose size was checked and whose records were read here.
    Descriptor file { open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) };
    if (file.fd < 0)
        return fail(Error { path + " cannot be read" });
    std::string opened = "/proc/self/fd/" + std::to_string(file.fd);
    auto bytes = readRegularFile(opened, kMaxMemberBytes);
    if (!bytes && fileSize(opened) > kMaxMemberBytes)
        return fail(Error::tooLarge(path + " is larger than a document may be"));
    if (!bytes)
        return fail(Error { path + " cannot be read" });

    XlsGlobals globals;
    {
        auto compound = TRY(gsf::CompoundFile::open(std::move(*bytes)));
        std::string_view name = compound.hasStream("Workbook") ? "Workbook" : "Book";
        globals = TRY(xlsGlobals(TRY(compound.stream(name, kMaxMemberBytes))));
    }
    if (globals.encrypted)
        return fail(Error { "xls: encrypted", Error::Kind::PasswordProtected });
    if (globals.cellPositions > kCallMemoryBudget / kLibraryBytesPerCell)
        return fail(Error::tooLarge(path + " states sheets larger than a call may hold"));

    auto workbook = TRY(freexl::Workbook::open(opened));
    if (workbook.isObfuscated())
        return fail(Error { "xls: encrypted", Error::Kind::PasswordProtected });
    unsigned count = workbook.sheetCount();
    std::vector<bool> hidden = hiddenSheets(globals, count);
    std::string out;
    for (unsigned index = 0; index < count; ++index) {
        out += sheetNameLine(TRY(workbook.sheetName(index)), hidden[index]);
        out += TRY(sheetText(workbook, index, maxSheetBytes));
    }
    return out;
}

}
