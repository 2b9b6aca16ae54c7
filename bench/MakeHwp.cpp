// Writes a long Korean HWP 5 document for bench/follow-notes-documents.sh, and beside it the text
// its paragraphs hold (one line each), against which the characters the answers return are
// counted. No program on this machine writes the format, so the tests' writer does.
//
//   nearkit_bench_make_hwp OUT.hwp OUT.txt CHARACTERS
#include "support/HwpBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace nearkit::test;

namespace {

// Paragraphs of a few hundred characters, Korean with numbers and a little English, so that the
// answers' pages end at paragraph, sentence and word boundaries alike.
std::string paragraphText(int n)
{
    return "제" + std::to_string(n + 1) + "조 (사업 계획) 본 조항은 " + std::to_string(2020 + n % 7)
        + "년도 분기 보고서의 내용을 정리한 것입니다. 매출은 전년 대비 " + std::to_string(5 + n % 17)
        + "% 늘었고, 서울과 부산, 대구와 광주에서 고르게 늘었습니다. 이사회는 다음 해의 계획을 승인하였으며, "
          "the board approved the plan for the coming year. 각 부서는 예산을 검토하고 결과를 보고하여야 합니다.";
}

}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUT.hwp OUT.txt CHARACTERS\n", argv[0]);
        return 2;
    }
    size_t wanted = std::stoul(argv[3]);
    // Sections of a few hundred paragraphs each, as long documents are written.
    constexpr int kParagraphsPerSection = 200;
    std::vector<std::string> sections(1);
    std::string text;
    size_t characters = 0;
    for (int n = 0; characters < wanted; ++n) {
        std::string paragraph = paragraphText(n);
        if (n > 0 && n % kParagraphsPerSection == 0)
            sections.emplace_back();
        sections.back() += hwp::paragraph(0, paragraph);
        text += paragraph + "\n";
        for (unsigned char c : paragraph)
            characters += (c & 0xC0) != 0x80;
    }
    if (auto written = hwp::writeHwp(argv[1], sections); !written) {
        std::fprintf(stderr, "%s\n", written.error().description.c_str());
        return 1;
    }
    std::ofstream(argv[2], std::ios::binary) << text;
    return 0;
}
