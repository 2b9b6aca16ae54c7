#pragma once

#include "support/PdfBuilder.h"

#include <string>
#include <vector>

namespace nearkit::test {

// A one-page PDF laid out as a producer of tables, articles or contents pages would, and the
// rows a reader must keep together: each row's non-empty cells, left to right.
struct LayoutFixture {
    std::string name;
    std::string pdf;
    std::vector<std::vector<std::string>> rows;
};

// A Korean balance sheet: title, unit, column headings, a section row, note numbers, two
// years' amounts, a label wrapped onto a second line, a total row.
LayoutFixture statementFixture();
// An invoice: label/value pairs, item rows (one wrapped description), subtotal, VAT and total.
LayoutFixture invoiceFixture();
// A timetable: trains across, stations down, a dash where a train does not stop.
LayoutFixture timetableFixture();
// An article in two columns under a title across the page, with a footer.
LayoutFixture twoColumnFixture();
// A table of contents with dot, spaced-dot, middle-dot and underscore leaders, and a form line
// whose underscores lead to nothing.
LayoutFixture contentsFixture();

// How many of `rows` come out whole: every cell on one line of `text`, in order.
size_t rowsOnOneLine(const std::string& text, const std::vector<std::vector<std::string>>& rows);

// Every fixture above, in that order.
std::vector<LayoutFixture> layoutFixtures();

}
