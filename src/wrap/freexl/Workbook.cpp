#include "wrap/freexl/Workbook.h"

#include <freexl.h>

#include <utility>

namespace nearkit::freexl {

namespace {

Error failure(std::string_view what, int code)
{
    return Error { "xls: " + std::string(what) + " failed (" + std::to_string(code) + ")" };
}

unsigned information(const void* handle, unsigned short what)
{
    unsigned value = 0;
    return freexl_get_info(handle, what, &value) == FREEXL_OK ? value : 0;
}

}

Result<Workbook> Workbook::open(const std::string& path)
{
    const void* handle = nullptr;
    int code = freexl_open(path.c_str(), &handle);
    Workbook workbook(handle);   // the library wants its handle closed even when opening fails
    if (code != FREEXL_OK)
        return fail(failure("opening", code));
    return workbook;
}

Workbook::~Workbook()
{
    if (m_handle)
        freexl_close(m_handle);
}

Workbook::Workbook(Workbook&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) { }

Workbook& Workbook::operator=(Workbook&& other) noexcept
{
    std::swap(m_handle, other.m_handle);
    return *this;
}

bool Workbook::isObfuscated() const
{
    return information(m_handle, FREEXL_BIFF_PASSWORD) == FREEXL_BIFF_OBFUSCATED;
}

unsigned Workbook::sheetCount() const
{
    return information(m_handle, FREEXL_BIFF_SHEET_COUNT);
}

Result<std::string> Workbook::sheetName(unsigned index) const
{
    const char* name = nullptr;
    int code = freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(index), &name);
    if (code != FREEXL_OK)
        return fail(failure("reading a sheet name", code));
    return std::string(name ? name : "");
}

Status<> Workbook::select(unsigned index)
{
    int code = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
    if (code != FREEXL_OK)
        return fail(failure("selecting a sheet", code));
    return Ok {};
}

Result<Extent> Workbook::extent() const
{
    unsigned rows = 0;
    unsigned short columns = 0;
    int code = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (code != FREEXL_OK)
        return fail(failure("reading a sheet's extent", code));
    return Extent { rows, columns };
}

Result<Cell> Workbook::cell(uint32_t row, uint32_t column) const
{
    FreeXL_CellValue value {};
    int code = freexl_get_cell_value(m_handle, row, static_cast<unsigned short>(column), &value);
    if (code != FREEXL_OK)
        return fail(failure("reading a cell", code));
    auto text = [&] { return std::string_view(value.value.text_value ? value.value.text_value : ""); };
    switch (value.type) {
    case FREEXL_CELL_INT: return Cell { Cell::Type::Integer, value.value.int_value, 0, {} };
    case FREEXL_CELL_DOUBLE: return Cell { Cell::Type::Number, 0, value.value.double_value, {} };
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return Cell { Cell::Type::Text, 0, 0, text() };
    case FREEXL_CELL_DATE: return Cell { Cell::Type::Date, 0, 0, text() };
    case FREEXL_CELL_DATETIME: return Cell { Cell::Type::DateTime, 0, 0, text() };
    case FREEXL_CELL_TIME: return Cell { Cell::Type::Time, 0, 0, text() };
    default: return Cell {};
    }
}

}
