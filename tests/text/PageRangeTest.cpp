#include "text/PageRange.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

struct Case {
    const char* text;
    int64_t pageCount;
    std::vector<int64_t> pages;   // expected when `failure` is empty
    std::string failure;
};

std::vector<int64_t> run(int64_t first, int64_t last)
{
    std::vector<int64_t> pages;
    for (int64_t page = first; page <= last; ++page)
        pages.push_back(page);
    return pages;
}

TEST(PageRange, ParsesOrRejectsWithTheExactSentence)
{
    const Case cases[] = {
        { "1-3,7", 10, { 1, 2, 3, 7 }, "" },
        { "3,1-3", 10, { 3, 1, 2 }, "" },
        { "2-8", 5, { 2, 3, 4, 5 }, "" },
        { "10-", 12, { 10, 11, 12 }, "" },
        { "-3", 12, { 1, 2, 3 }, "" },
        { "-", 3, { 1, 2, 3 }, "" },
        { "+4", 5, { 4 }, "" },
        { " 3 - 5 ", 9, { 3, 4, 5 }, "" },
        { "007", 9, { 7 }, "" },
        { "\t2,,3,", 9, { 2, 3 }, "" },
        { "7", 5, {}, "The file has 5 pages; page 7 does not exist." },
        { "6-", 5, {}, "The file has 5 pages; page 6 does not exist." },
        { "1", 0, {}, "The file has 0 pages; page 1 does not exist." },
        { "2", 1, {}, "The file has 1 pages; page 2 does not exist." },
        { "0", 5, {}, "Bad page range \"0\"." },
        { "5-3", 9, {}, "Bad page range \"5-3\"." },
        { "-0", 9, {}, "Bad page range \"-0\"." },
        { "-", 0, {}, "Bad page range \"-\"." },
        { "3 5", 9, {}, "Bad page \"3 5\". Use numbers like 1-3,7." },
        { " 2-x , 5", 9, {}, "Bad page range \"2-x\". Use numbers like 1-3,7." },
        { "1-2-3", 9, {}, "Bad page range \"1-2-3\". Use numbers like 1-3,7." },
        { "x,1", 9, {}, "Bad page \"x\". Use numbers like 1-3,7." },
        { "1,x", 9, {}, "Bad page \"x\". Use numbers like 1-3,7." },
        { "\xD9\xA3", 9, {}, "Bad page \"\xD9\xA3\". Use numbers like 1-3,7." },   // Arabic-Indic three
        { "9223372036854775808", 9, {}, "Bad page \"9223372036854775808\". Use numbers like 1-3,7." },
        { "1-9223372036854775808", 9, {}, "Bad page range \"1-9223372036854775808\". Use numbers like 1-3,7." },
        { "1-9223372036854775807", 9, run(1, 9), "" },
        { ",,, ", 9, {}, "No pages in \",,, \"." },
        { " , ", 9, {}, "No pages in \" , \"." },
        { "1-600", 1000, {}, "At most 500 pages per call. Ask for a smaller range." },
        { "1-600", 300, run(1, 300), "" },
        { "1-500,1-500", 1000, run(1, 500), "" },
        { "1-500,501", 1000, {}, "At most 500 pages per call. Ask for a smaller range." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" of " + std::to_string(c.pageCount));
        auto parsed = PageRange::parse(c.text, c.pageCount);
        if (c.failure.empty()) {
            ASSERT_TRUE(parsed) << parsed.error().description;
            EXPECT_EQ(*parsed, c.pages);
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().description, c.failure);
        }
    }
}

}
}
