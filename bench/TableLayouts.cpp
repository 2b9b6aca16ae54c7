// The generated layouts of the text-layer tests (a balance sheet, an invoice, a timetable, a
// two-column article, a table of contents) for row-fidelity.sh, and the row score it compares.
//
//   nearkit_bench_tables make DIR             DIR/NAME.pdf and DIR/NAME.rows (a row's cells tab-separated)
//   nearkit_bench_tables score ROWS TEXT      "kept total": rows of ROWS whose cells share one line of TEXT, in order

#include "support/TableFixtures.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace nearkit;

namespace {

std::string contents(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

int make(const std::string& folder)
{
    for (const auto& fixture : test::layoutFixtures()) {
        std::ofstream(folder + "/" + fixture.name + ".pdf", std::ios::binary) << fixture.pdf;
        std::ofstream rows(folder + "/" + fixture.name + ".rows", std::ios::binary);
        for (const auto& row : fixture.rows) {
            for (size_t i = 0; i < row.size(); ++i)
                rows << (i ? "\t" : "") << row[i];
            rows << '\n';
        }
    }
    return 0;
}

int score(const char* rowsPath, const char* textPath)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(contents(rowsPath));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    std::printf("%zu %zu\n", test::rowsOnOneLine(contents(textPath), rows), rows.size());
    return 0;
}

}

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 3)
        return make(argv[2]);
    if (command == "score" && argc == 4)
        return score(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s make DIR | score ROWS TEXT\n", argv[0]);
    return 2;
}
