#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"
#include "extract/ReadingOrder.h"

#include <stop_token>
#include <string>

namespace nearkit::TextExtractor {

// Recognises the text of one image in reading order, on the calling thread's own engine (made on
// the thread's first call and kept for its life). Blocks until done; an empty string when the
// image holds no text. A stop request ends it early with Error::cancellation().
nearkit::Result<std::string> recognizeText(const GreyImage& image, std::stop_token stop = {});

}
