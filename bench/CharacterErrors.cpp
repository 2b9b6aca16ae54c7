// The character error rate of a recognised text against the text that was rendered, in percent,
// white space compared as one space per run: the accuracy figure of bench/ocr-pool-vs-cli.
//
//   nearkit_bench_character_errors EXPECTED-FILE GOT-FILE

#include "support/CharacterErrorRate.h"
#include "support/TempFolder.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXPECTED-FILE GOT-FILE\n", argv[0]);
        return 2;
    }
    std::printf("%.1f\n", nearkit::test::characterErrorRate(nearkit::test::readFile(argv[1]), nearkit::test::readFile(argv[2])));
    return 0;
}
