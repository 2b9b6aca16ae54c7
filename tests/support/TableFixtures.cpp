#include "support/TableFixtures.h"

#include <algorithm>

namespace nearkit::test {

namespace {

enum class Align { Left, Right };

struct Column {
    double x;   // the left edge of left-aligned cells, the right edge of right-aligned ones
    Align align;
};

struct Page {
    std::vector<PlacedText> texts;

    void put(double x, double baseline, const std::string& text, double size = 10, Align align = Align::Left)
    {
        if (!text.empty())
            texts.push_back({ align == Align::Left ? x : x - PdfBuilder::textWidth(text, size), baseline, text, size });
    }

    void centred(double middle, double baseline, const std::string& text, double size)
    {
        put(middle - PdfBuilder::textWidth(text, size) / 2, baseline, text, size);
    }

    // One table row drawn cell after cell, as producers do. A cell's "\n" wraps it onto lines
    // 1.2 em apart; the other cells stand beside its first line.
    void row(const std::vector<Column>& columns, const std::vector<std::string>& cells, double baseline, double size = 10)
    {
        for (size_t i = 0; i < cells.size(); ++i) {
            double line = baseline;
            for (size_t start = 0; start <= cells[i].size();) {
                size_t end = cells[i].find('\n', start);
                if (end == std::string::npos)
                    end = cells[i].size();
                put(columns[i].x, line, cells[i].substr(start, end - start), size, columns[i].align);
                line += 1.2 * size;
                start = end + 1;
            }
        }
    }

    // Lays out table rows `pitch` apart from `top`, a wrapped cell taking the room of its lines,
    // and records them as rows to keep.
    void table(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& cells, double top, double pitch)
    {
        double baseline = top;
        for (const auto& cellsOfRow : cells) {
            row(columns, cellsOfRow, baseline);
            size_t lines = 1;
            for (const auto& cell : cellsOfRow)
                lines = std::max<size_t>(lines, 1 + std::count(cell.begin(), cell.end(), '\n'));
            baseline += pitch + 12.0 * (lines - 1);
            rows.push_back(rowCells(cellsOfRow));
        }
    }

    LayoutFixture fixture(std::string name) const
    {
        PdfBuilder builder;
        builder.addPlacedTextPage(texts);
        return { std::move(name), builder.build(), rows };
    }

    std::vector<std::vector<std::string>> rows;   // to keep, each its non-empty cells

private:
    static std::vector<std::string> rowCells(const std::vector<std::string>& cells)
    {
        std::vector<std::string> kept;
        for (std::string cell : cells) {
            std::replace(cell.begin(), cell.end(), '\n', ' ');
            if (!cell.empty())
                kept.push_back(cell);
        }
        return kept;
    }
};

}

LayoutFixture statementFixture()
{
    Page page;
    page.centred(306, 60, "재 무 상 태 표", 16);
    page.centred(306, 82, "제 12 기 2024년 12월 31일 현재", 10);
    page.put(540, 110, "(단위: 원)", 9, Align::Right);
    const std::vector<Column> columns { { 60, Align::Left }, { 250, Align::Left }, { 420, Align::Right }, { 540, Align::Right } };
    page.table(columns,
        {
            { "과목", "주석", "제 12 기", "제 11 기" },
            { "유동자산", "", "5,630,000", "5,160,000" },
            { "현금및현금성자산", "4", "1,234,567", "1,100,000" },
            { "단기금융상품", "5", "2,000,000", "1,800,000" },
            { "매출채권", "6", "2,085,433", "1,970,000" },
            { "기타포괄손익-공정가치\n측정 금융자산", "7", "310,000", "290,000" },
            { "자산총계", "", "5,630,000", "5,160,000" },
        },
        140, 20);
    return page.fixture("statement");
}

LayoutFixture invoiceFixture()
{
    Page page;
    page.put(60, 70, "INVOICE", 20);
    const std::vector<Column> labels { { 360, Align::Left }, { 540, Align::Right } };
    page.table(labels, { { "Invoice no.", "2024-117" }, { "Date", "2024-03-05" }, { "Due", "2024-04-04" } }, 64, 16);
    page.put(60, 130, "Bill to: Hana Trading Co., 12 Sejong-daero, Seoul");
    const std::vector<Column> columns { { 60, Align::Left }, { 330, Align::Right }, { 430, Align::Right }, { 540, Align::Right } };
    page.table(columns,
        {
            { "Description", "Qty", "Unit price", "Amount" },
            { "Consulting services, March", "12", "150.00", "1,800.00" },
            { "Travel expenses", "1", "245.50", "245.50" },
            { "Software licence\n(annual, 5 seats)", "5", "99.00", "495.00" },
            { "Training workshop", "2", "350.00", "700.00" },
            { "", "", "Subtotal", "3,240.50" },
            { "", "", "VAT 10%", "324.05" },
            { "", "", "Total", "3,564.55" },
        },
        170, 20);
    page.put(60, 420, "Payment within 30 days to account 123-456-789.");
    return page.fixture("invoice");
}

LayoutFixture timetableFixture()
{
    Page page;
    page.put(60, 60, "Line 2 weekday timetable (from 2 January)", 14);
    std::vector<Column> columns { { 60, Align::Left } };
    for (int train = 0; train < 6; ++train)
        columns.push_back({ 240.0 + 60 * train, Align::Right });
    page.table(columns,
        {
            { "Train", "101", "103", "105", "107", "109", "111" },
            { "Seoul Station", "06:10", "06:40", "07:10", "07:40", "08:10", "08:40" },
            { "Yongsan", "06:14", "06:44", "07:14", "—", "08:14", "08:44" },
            { "Noryangjin", "06:19", "—", "07:19", "07:48", "08:19", "—" },
            { "Yeongdeungpo", "06:23", "06:52", "07:23", "07:52", "08:23", "08:52" },
            { "Suwon", "06:58", "07:27", "07:58", "08:27", "08:58", "09:27" },
        },
        100, 18);
    return page.fixture("timetable");
}

namespace {

const char* const kArticleWords[] = { "reading", "order", "columns", "page", "text", "layer", "lines", "boxes", "rows", "cells",
    "engine", "the", "of", "and", "a", "keeps", "every", "word" };

// A line of about 40 characters, different for each column and line.
std::string articleLine(char column, int line)
{
    std::string text = std::string(1, column) + std::to_string(line);
    for (unsigned k = static_cast<unsigned>(column * 17 + line * 5); text.size() < 38; k = k * 1103515245u + 12345u)
        text += " " + std::string(kArticleWords[(k >> 16) % std::size(kArticleWords)]);
    return text;
}

}

LayoutFixture twoColumnFixture()
{
    Page page;
    page.centred(306, 60, "Reading two columns in order", 18);
    page.centred(306, 84, "A. Writer and B. Reader", 10);
    page.rows.push_back({ "Reading two columns in order" });
    for (char column : { 'L', 'R' }) {
        double x = column == 'L' ? 60 : 320;
        double baseline = 120;
        for (int line = 1; line <= 16; ++line) {
            page.put(x, baseline, articleLine(column, line));
            baseline += line == 8 ? 26 : 12;   // a paragraph break half way down
        }
    }
    page.centred(306, 760, "1", 9);
    return page.fixture("two-columns");
}

LayoutFixture contentsFixture()
{
    Page page;
    page.put(60, 60, "Contents", 16);
    struct Entry {
        std::string title;
        std::string leader;
        std::string page;
    };
    const Entry entries[] = {
        { "Preface", "·", "iv" },
        { "1 Introduction", ".", "1" },
        { "1.1 Background", ". ", "3" },
        { "2 Method", ".", "12" },
        { "Appendix A: Forms", "_", "41" },
    };
    double baseline = 100;
    for (const Entry& entry : entries) {
        // The leader fills the room between the title and the page number, in one piece.
        double start = 60 + PdfBuilder::textWidth(entry.title + " ", 10);
        std::string leader;
        while (start + PdfBuilder::textWidth(leader + entry.leader, 10) < 510)
            leader += entry.leader;
        page.put(60, baseline, entry.title + " " + leader);
        page.put(540, baseline, entry.page, 10, Align::Right);
        page.rows.push_back({ entry.title, entry.page });
        baseline += 20;
    }
    page.put(60, baseline + 20, "Signature: ____________________");
    return page.fixture("contents");
}

size_t rowsOnOneLine(const std::string& text, const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    auto holds = [](std::string_view line, const std::vector<std::string>& cells) {
        size_t at = 0;
        for (const auto& cell : cells) {
            at = line.find(cell, at);
            if (at == std::string_view::npos)
                return false;
            at += cell.size();
        }
        return true;
    };
    return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [&](const auto& cells) {
        return std::any_of(lines.begin(), lines.end(), [&](std::string_view line) { return holds(line, cells); });
    }));
}

std::vector<LayoutFixture> layoutFixtures()
{
    return { statementFixture(), invoiceFixture(), timetableFixture(), twoColumnFixture(), contentsFixture() };
}

}
