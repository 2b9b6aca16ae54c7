#pragma once

#include <cstdint>
#include <string_view>

namespace nearkit::TextExtractor {

// A page's text layer counts as missing below this many characters.
inline constexpr int64_t kNearlyEmptyBelow = 20;

// A text layer counts as missing when at least this share of its visible characters is unreadable.
// Measured (bench/TextLayerShare.cpp): a layer gives back about 1 − share of the page's text while
// OCR gives back all of it in about 2 s, and pages that are read right reach 0.03 (symbol-font
// bullets) to 0.07 (contact lines with icons), which land in the private-use area. A quarter
// lost is worth the OCR, and stays well clear of those pages.
inline constexpr double kUnreadableShareLimit = 0.25;

// The share of a text's visible code points (all but white space) that stand for no readable
// character: U+FFFD, private-use characters and control characters. 0 for a text with no visible
// code points. The input must be valid UTF-8.
double unreadableShare(std::string_view text);

// Whether a page's text layer can stand for the page, given the layer trimmed of white space and
// its length in characters: it is not nearly empty and not mostly unreadable. A page whose layer
// cannot is recognised by OCR and counts among the pages without a text layer.
bool isUsableTextLayer(std::string_view trimmedText, int64_t characters);

}
