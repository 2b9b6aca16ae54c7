#include "extract/DecodedTextCache.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

std::shared_ptr<const DecodedFile> decoded(size_t bytes)
{
    return std::make_shared<const DecodedFile>(DecodedFile { std::string(bytes, 'x'), "text" });
}

TEST(DecodedTextCache, KeepsTheLatestTextsWithinTheLimitsForTheirVersionOnly)
{
    const FileIdentity version { 1, 2, 3, 4, 5 };
    FileIdentity written = version;
    written.changedNanoseconds = 6;
    DecodedTextCache cache(DecodedTextCache::Limits { 2, 1000, std::chrono::minutes(1) });

    cache.keep("/a.docx", version, decoded(100));
    EXPECT_TRUE(cache.find("/a.docx", version));
    EXPECT_FALSE(cache.find("/a.docx", written));   // a file written since is never served…
    EXPECT_FALSE(cache.find("/a.docx", version));   // …and its old text is gone

    cache.keep("/a.docx", version, decoded(100));
    cache.keep("/b.txt", version, decoded(100));
    EXPECT_TRUE(cache.find("/a.docx", version));    // now used more recently than b
    cache.keep("/c.hwp", version, decoded(100));    // a third document: the least recent goes
    EXPECT_FALSE(cache.find("/b.txt", version));
    EXPECT_TRUE(cache.find("/a.docx", version));
    EXPECT_TRUE(cache.find("/c.hwp", version));

    cache.keep("/d.odt", version, decoded(2000));   // alone over the bytes limit: not kept
    EXPECT_FALSE(cache.find("/d.odt", version));
    cache.keep("/e.rtf", version, decoded(950));    // the others go to make room
    EXPECT_TRUE(cache.find("/e.rtf", version));
    EXPECT_FALSE(cache.find("/a.docx", version));
}

}
}
