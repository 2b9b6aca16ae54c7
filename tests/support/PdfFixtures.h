#pragma once

#include "support/PdfBuilder.h"
#include "wrap/mupdf/PdfDocument.h"

#include <gtest/gtest.h>

namespace nearkit::test {

// The bitmap of `lines` of large text on a small page, as a scanner would give it.
inline GreyImage scannedText(const std::vector<std::string>& lines)
{
    PdfBuilder source;
    std::string content = "BT /F1 20 Tf 26 TL 20 " + std::to_string(26 * lines.size() + 6) + " Td";
    for (const auto& line : lines)
        content += " " + pdfString(line) + " ' ";
    source.addPage(content + " ET", "0 0 420 " + std::to_string(26 * lines.size() + 30));
    auto document = mupdf::PdfDocument::openBytes(source.build());
    EXPECT_TRUE(document);
    auto page = document->page(0);
    EXPECT_TRUE(page);
    auto image = page->render(2.0);
    EXPECT_TRUE(image);
    return std::move(image).value();
}

// A page that carries no text layer, only the picture of `lines`.
inline void addScannedPage(PdfBuilder& builder, const std::vector<std::string>& lines)
{
    GreyImage image = scannedText(lines);
    builder.addImagePage(image, image.width / 2.0, image.height / 2.0);
}

// A text of exactly `count` characters that the text layer gives back unchanged.
inline std::string lettersOf(size_t count, char letter = 'a')
{
    return std::string(count, letter);
}

}
