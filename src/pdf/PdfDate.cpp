#include "pdf/PdfDate.h"

#include <cstdint>

namespace nearkit::TextExtractor {

namespace {

class Digits {
public:
    explicit Digits(std::string_view text) : m_text(text) { }

    bool atEnd() const { return m_at == m_text.size(); }
    bool next(char c) const { return !atEnd() && m_text[m_at] == c; }
    bool nextIsDigit() const { return !atEnd() && m_text[m_at] >= '0' && m_text[m_at] <= '9'; }
    char take() { return m_text[m_at++]; }
    bool skip(char c)
    {
        if (!next(c))
            return false;
        ++m_at;
        return true;
    }

    // Exactly `count` ASCII digits, or nothing (and nothing consumed) when fewer stand here.
    std::optional<int> number(int count)
    {
        if (m_at + static_cast<size_t>(count) > m_text.size())
            return std::nullopt;
        int value = 0;
        for (int k = 0; k < count; ++k) {
            char c = m_text[m_at + static_cast<size_t>(k)];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        m_at += static_cast<size_t>(count);
        return value;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}

std::optional<WallClock::time_point> parsePdfDate(std::string_view text)
{
    Digits digits(text);
    if (digits.skip('D') && !digits.skip(':'))
        return std::nullopt;

    auto year = digits.number(4);
    if (!year)
        return std::nullopt;
    // Each later field is optional, but only as a whole and only in order.
    int fields[5] = { 1, 1, 0, 0, 0 };   // month, day, hour, minute, second
    for (int& field : fields) {
        auto value = digits.number(2);
        if (!value)
            break;
        field = *value;
    }
    if (digits.nextIsDigit())
        return std::nullopt;
    auto [month, day, hour, minute, second] = fields;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(*year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    int offsetMinutes = 0;
    if (!digits.atEnd()) {
        char sign = digits.take();
        if (sign == '+' || sign == '-') {
            auto zoneHours = digits.number(2);
            if (!zoneHours || *zoneHours > 23)
                return std::nullopt;
            digits.skip('\'');
            int zoneMinutes = digits.number(2).value_or(0);
            if (zoneMinutes > 59)
                return std::nullopt;
            offsetMinutes = (sign == '+' ? 1 : -1) * (*zoneHours * 60 + zoneMinutes);
        } else if (sign != 'Z') {
            return std::nullopt;
        }
        // "Z00'00'" and a closing apostrophe are common; they carry nothing more.
        while (digits.nextIsDigit() || digits.next('\''))
            digits.take();
        if (!digits.atEnd())
            return std::nullopt;
    }

    int64_t seconds = daysFromCivil(*year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    // The clock counts nanoseconds in 64 bits, which reach from 1677 to 2262; a date outside
    // that span (the year 0424 of a damaged file) cannot be shown and counts as no date.
    using Limits = std::chrono::duration_values<WallClock::duration::rep>;
    constexpr int64_t kReach = Limits::max() / WallClock::period::den;
    if (seconds <= -kReach || seconds >= kReach)
        return std::nullopt;
    return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(std::chrono::seconds(seconds)));
}

}
