#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace nearkit::tesseract {

// A box in pixels: origin at the top left of the image, right and bottom exclusive.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

struct Word {
    std::string text;
    PixelBox box;
    bool spaceBefore = false;   // Korean text is cut into words also where no space is written
};

// One text line as the recognizer found it: its text (runs of spaces where words lie far
// apart), its box and its words, left to right. Words far apart (table cells, label and value,
// even two columns) may come as one line.
struct TextLine {
    std::string text;
    PixelBox box;
    std::vector<Word> words;
};

// How the recognizer cuts a page into blocks and lines before reading them (the recognizer's own
// page segmentation modes, by number).
enum class PageSegmentation {
    Automatic = 3,      // finds columns and blocks
    SingleColumn = 4,   // one column of lines of varying size
    SingleBlock = 6,    // one uniform block of text
};

// A Korean and English recognizer (LSTM models, dictionaries on). Loading the models takes
// about a tenth of a second and tens of megabytes, so an engine is made once per thread and
// reused for every image that thread reads. Not thread-safe: one thread uses it at a time.
class Engine {
public:
    static Result<Engine> create(PageSegmentation mode);

    Engine(Engine&& other) noexcept;
    Engine& operator=(Engine&& other) noexcept;
    ~Engine();

    // The text lines of the image in the recognizer's own order; words and lines without text
    // are left out. A stop request ends the recognition early with Error::cancellation().
    Result<std::vector<TextLine>> recognize(const GreyImage& image, std::stop_token stop = {});

    // How many engines this process has made: loading is costly, so callers keep and reuse them.
    static int64_t createdCount();

private:
    explicit Engine(std::unique_ptr<::tesseract::TessBaseAPI> api);

    std::unique_ptr<::tesseract::TessBaseAPI> m_api;
};

}
