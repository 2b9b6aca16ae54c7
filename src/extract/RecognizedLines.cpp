#include "extract/RecognizedLines.h"

#include <algorithm>

namespace nearkit::TextExtractor {

namespace {

constexpr double kCutGap = 2.0;   // in line heights

Line normalised(std::string text, const tesseract::PixelBox& box, double imageWidth, double imageHeight)
{
    return Line {
        std::move(text),
        box.left / imageWidth,
        (imageHeight - box.bottom) / imageHeight,
        (box.right - box.left) / imageWidth,
        (box.bottom - box.top) / imageHeight,
    };
}

}

std::vector<Line> observedLines(std::span<const tesseract::TextLine> found, int imageWidth, int imageHeight)
{
    std::vector<Line> lines;
    if (imageWidth <= 0 || imageHeight <= 0)
        return lines;
    double width = imageWidth;
    double height = imageHeight;
    for (const tesseract::TextLine& line : found) {
        double lineHeight = (line.box.bottom - line.box.top) / height;
        std::string text;
        tesseract::PixelBox box;
        auto close = [&] {
            if (!text.empty())
                lines.push_back(normalised(std::move(text), box, width, height));
            text.clear();
        };
        for (const tesseract::Word& word : line.words) {
            if (!text.empty() && (word.box.left - box.right) / width > kCutGap * lineHeight)
                close();
            if (text.empty()) {
                box = word.box;
            } else {
                if (word.spaceBefore)
                    text += ' ';
                box.left = std::min(box.left, word.box.left);
                box.top = std::min(box.top, word.box.top);
                box.right = std::max(box.right, word.box.right);
                box.bottom = std::max(box.bottom, word.box.bottom);
            }
            text += word.text;
        }
        close();
    }
    return lines;
}

std::vector<Line> inColumnOrder(std::vector<Line> lines)
{
    std::vector<double> splits = columnSplits(lines);
    if (splits.empty())
        return lines;
    auto crossing = [&](double split) {
        return std::count_if(lines.begin(), lines.end(), [&](const Line& line) { return line.minX() < split && line.maxX() > split; });
    };
    double split = *std::min_element(splits.begin(), splits.end(), [&](double a, double b) { return crossing(a) < crossing(b); });
    std::vector<Line> ordered, left, right;
    ordered.reserve(lines.size());
    auto closeColumns = [&] {
        std::move(left.begin(), left.end(), std::back_inserter(ordered));
        std::move(right.begin(), right.end(), std::back_inserter(ordered));
        left.clear();
        right.clear();
    };
    for (Line& line : lines) {
        if (line.maxX() <= split) {
            left.push_back(std::move(line));
        } else if (line.minX() >= split) {
            right.push_back(std::move(line));
        } else {
            closeColumns();
            ordered.push_back(std::move(line));
        }
    }
    closeColumns();
    return ordered;
}

}
