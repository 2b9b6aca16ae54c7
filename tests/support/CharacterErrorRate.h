#pragma once

#include <string_view>

namespace nearkit::test {

enum class Spaces { WordsOnly, KeepTabs };

// The character error rate of `got` against `expected`, in percent: the edit distance between
// the two in code points over the length of `expected`. White space is compared as one space
// per run (WordsOnly), or as a tab where the run holds one and a space otherwise (KeepTabs).
double characterErrorRate(std::string_view expected, std::string_view got, Spaces spaces = Spaces::WordsOnly);

}
