#include "text/ExtractionValues.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

TEST(ExtractionValues, FailuresCarryTheirExactSentences)
{
    const std::pair<Failure, std::string> cases[] = {
        { Failure::notFound("~/a.pdf"), "File not found: ~/a.pdf" },
        { Failure::unreadable("x.pdf"), "Could not open the file: x.pdf" },
        { Failure::unsupported("txt", "a PDF or a plain text file"), "Unsupported file type .txt. Use a PDF or a plain text file." },
        { Failure::unsupported("", "a PDF or a plain text file"), "Unsupported file type (no extension). Use a PDF or a plain text file." },
        { Failure::pageRange("Bad page range \"0\"."), "Bad page range \"0\"." },
        { Failure::locked("~/s.pdf"),
            "This PDF is password-protected, so its pages cannot be read: ~/s.pdf. Ask the user for a copy without the password "
            "(for example: qpdf --decrypt --password=PASSWORD in.pdf out.pdf)." },
        { Failure::lockedHwp("~/보고서.hwp"),
            "This HWP document is password-protected, so its text cannot be read: ~/보고서.hwp. Ask the user for a copy without "
            "the password (in Hancom Office Hangul: open it with the password, remove the document password and save it again)." },
        { Failure::distributionHwp("~/배포.hwp"),
            "This HWP document is a distribution document, whose text is encrypted, so it cannot be read: ~/배포.hwp. Ask the "
            "user for the original document it was made from." },
        { Failure::folder("~/Docs"), "This is a folder, not a file: ~/Docs. Use local_search_files with folder to find files in it." },
    };
    for (const auto& [failure, sentence] : cases) {
        SCOPED_TRACE(sentence);
        EXPECT_EQ(failure.description(), sentence);
        EXPECT_EQ(failure.error(), Error { sentence });
    }
    EXPECT_EQ(Failure::notFound("a"), Failure::notFound("a"));
    EXPECT_NE(Failure::notFound("a"), Failure::unreadable("a"));
    EXPECT_EQ(Method::textIn("cp949"), "text (cp949)");
}

}
}
