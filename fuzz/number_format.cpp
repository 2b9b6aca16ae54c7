// The number-format interpreter on any value and code: the first line is the value as a cell
// stores it, the rest is the format code. What it lays out stays valid UTF-8 when the code is,
// and stays within what the code and a double's digits can make.
#include "base/Text.h"
#include "documents/NumberFormat.h"
#include "documents/SpreadsheetCells.h"

#include <charconv>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::string_view stored = input.substr(0, newline);
    std::string_view code = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    double value = 0;
    std::from_chars(stored.data(), stored.data() + stored.size(), value);

    auto shown = nearkit::NumberFormat::formatted(value, code);
    bool validCode = nearkit::isValidUtf8(code);
    // General takes up to 22 characters for one of the code's; the integer part of a double up to 309 digits and their separators.
    if (shown && (shown->size() > 32 * code.size() + 512 || (validCode && !nearkit::isValidUtf8(*shown))))
        std::abort();
    std::string cell = nearkit::shownNumber(stored, code, (size & 1) != 0);
    if (validCode && nearkit::isValidUtf8(stored) && !nearkit::isValidUtf8(cell))
        std::abort();
    nearkit::NumberFormat::isElapsedTime(code);
    // Quoted, any text shows as itself (less the spaces at its ends, which only pad).
    std::string_view literal = code.substr(std::min(code.find_first_not_of(' '), code.size()));
    literal = literal.substr(0, literal.find_last_not_of(' ') + 1);
    if (validCode && !code.empty() && nearkit::NumberFormat::formatted(1, nearkit::NumberFormat::quotedText(code)) != literal)
        std::abort();
    return 0;
}
