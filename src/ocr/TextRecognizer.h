#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"
#include "layout/ReadingOrder.h"

#include <stop_token>
#include <string>

namespace nearkit::TextExtractor {

// Whether one image is read by one engine on the calling thread, or cut into bands between its
// text lines that the OCR pool's engines read at once while the caller waits (an image alone,
// with no other pages to keep them busy). Bands are never asked for on an OCR thread: one that
// waited for the pool could wait for itself.
enum class Spread { OneEngine, Bands };

// Recognises the text of one image in reading order, on engines borrowed from the process's
// shelf. Light text on a dark ground is inverted first, region by region; a page whose first
// reading is poor is checked for a quarter or half turn and read again upright, its lines'
// boxes then being those of the turned image. Blocks until done; an empty string when the
// image holds no text. A stop request ends it early with Error::cancellation().
nearkit::Result<std::string> recognizeText(const GreyImage& image, std::stop_token stop = {}, Spread spread = Spread::OneEngine);

}
