#include "ocr/RecognizedLines.h"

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

}
