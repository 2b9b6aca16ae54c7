#pragma once

#include "base/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nearkit::freexl {

// One cell of the selected sheet, valid until the next call on its workbook.
struct Cell {
    enum class Type { Empty, Integer, Number, Text, Date, DateTime, Time };
    Type type = Type::Empty;
    int64_t integer = 0;
    double number = 0;
    std::string_view text;   // UTF-8 for Text; "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" for the others
};

// The extent of the selected sheet: every cell lies in rows [0, rows) and columns [0, columns).
struct Extent {
    uint32_t rows = 0;
    uint32_t columns = 0;
};

// An Excel 5–2003 workbook (.xls, BIFF5 or BIFF8) opened through libfreexl, which reads it whole
// into its own structures: the caller bounds the file first. Move-only.
class Workbook {
public:
    // Fails when the file is no workbook the library reads or a damaged one.
    static Result<Workbook> open(const std::string& path);

    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    // The library's own test for an encrypted workbook, whose cells it cannot decrypt.
    bool isObfuscated() const;
    unsigned sheetCount() const;
    Result<std::string> sheetName(unsigned index) const;
    Status<> select(unsigned index);
    Result<Extent> extent() const;
    Result<Cell> cell(uint32_t row, uint32_t column) const;

private:
    explicit Workbook(const void* handle) : m_handle(handle) { }
    const void* m_handle = nullptr;
};

}
