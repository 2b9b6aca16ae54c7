// For the calibration in bench/tokens: reads a text on standard input and prints its token
// estimate, then how many characters and bytes of it one answer keeps.
#include "mcp/TokenEstimate.h"
#include "mcp/ToolTexts.h"

#include <iostream>
#include <iterator>
#include <string>

int main()
{
    using namespace nearkit::mcp;
    std::string text { std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>() };
    KeptText kept = keptForAnswer(text, { kOutputCharacterLimit, kOutputTokenLimit });
    std::cout << estimatedTokens(text) << ' ' << kept.characters << ' ' << kept.bytes << '\n';
}
