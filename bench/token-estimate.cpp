// Prints the token estimate of standard input, for the calibration in bench/tokens.
#include "mcp/TokenEstimate.h"

#include <iostream>
#include <iterator>
#include <string>

int main()
{
    std::string text { std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>() };
    std::cout << nearkit::mcp::estimatedTokens(text) << '\n';
}
