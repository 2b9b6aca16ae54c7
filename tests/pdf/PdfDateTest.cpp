#include "pdf/PdfDate.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

TEST(PdfDate, ReadsZonesAsUtcAndRejectsGarbage)
{
    const std::pair<const char*, const char*> cases[] = {
        { "D:20240131235959+09'00'", "2024-01-31T14:59:59Z" },
        { "D:20240131235959+09'00", "2024-01-31T14:59:59Z" },
        { "D:20240131235959+0900", "2024-01-31T14:59:59Z" },
        { "D:20240305091244-05'30'", "2024-03-05T14:42:44Z" },
        { "D:20240305091244Z", "2024-03-05T09:12:44Z" },
        { "D:20240305091244Z00'00'", "2024-03-05T09:12:44Z" },
        { "D:20240305091244", "2024-03-05T09:12:44Z" },   // no zone: UTC
        { "20240305091244", "2024-03-05T09:12:44Z" },
        { "D:2024", "2024-01-01T00:00:00Z" },
        { "D:202402291200", "2024-02-29T12:00:00Z" },
        { "D:20240101000000+14'00'", "2023-12-31T10:00:00Z" },
        { "D:202302291200", nullptr },   // no 29 February in 2023
        { "D:20241301", nullptr },
        { "D:20240132", nullptr },
        { "D:2024010125", nullptr },
        { "D:20240101000000+24'00'", nullptr },
        { "D:20240101000000+09'75'", nullptr },
        { "D:20240101000000 junk", nullptr },
        { "D:2024010", nullptr },
        { "D:", nullptr },
        { "", nullptr },
        { "yesterday", nullptr },
        { "Dx2024", nullptr },
        { "D:0424", nullptr },            // beyond what the clock can hold: no date, no overflow
        { "D:99991231235959", nullptr },
        { "D:1700", "1700-01-01T00:00:00Z" },
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        auto date = parsePdfDate(text);
        if (expected) {
            ASSERT_TRUE(date);
            EXPECT_EQ(iso8601(*date), expected);
        } else {
            EXPECT_FALSE(date);
        }
    }
}

}
}
