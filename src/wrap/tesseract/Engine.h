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
    float confidence = 0;       // the recognizer's own, 0 to 100
};

// One text line as the recognizer found it: its text (runs of spaces where words lie far
// apart), its box and its words, left to right. Words far apart (table cells, label and value,
// even two columns) may come as one line.
struct TextLine {
    std::string text;
    PixelBox box;
    std::vector<Word> words;
};

// Whether the recognizer can read the image: its pixels must match its size, and neither side
// may pass the recognizer's limit. Fails with the sentence the recognizer would give.
Status<> checkImage(const GreyImage& image);

// How the recognizer cuts a page into blocks and lines before reading them (the recognizer's own
// page segmentation modes, by number).
enum class PageSegmentation {
    Automatic = 3,      // finds columns and blocks
    SingleColumn = 4,   // one column of lines of varying size
    SingleBlock = 6,    // one uniform block of text
};

// Rows `top` (inclusive) to `bottom` (exclusive) of an image, the full width.
struct RowBand {
    int top = 0;
    int bottom = 0;
};

// A Korean and English recognizer (LSTM models, dictionaries on). Loading the models takes
// about a tenth of a second and tens of megabytes, so engines are made sparingly and reused
// for every image. Not thread-safe: one thread uses it at a time.
class Engine {
public:
    static Result<Engine> create(PageSegmentation mode);

    Engine(Engine&& other) noexcept;
    Engine& operator=(Engine&& other) noexcept;
    ~Engine();

    // The text lines of the image in the recognizer's own order; words and lines without text
    // are left out. A stop request ends the recognition early with Error::cancellation().
    Result<std::vector<TextLine>> recognize(const GreyImage& image, std::stop_token stop = {});
    // The same for one band of the image, read as if it were an image of its own; boxes are
    // still in the whole image's pixels.
    Result<std::vector<TextLine>> recognize(const GreyImage& image, RowBand band, std::stop_token stop = {});

    // How many engines this process has made: loading is costly, so callers keep and reuse them.
    static int64_t createdCount();
    // The recognizer library's version: another version may read the same page differently.
    static std::string libraryVersion();

private:
    explicit Engine(std::unique_ptr<::tesseract::TessBaseAPI> api);

    std::unique_ptr<::tesseract::TessBaseAPI> m_api;
};

// How far a page is turned: the quarter turns clockwise that make its text upright.
struct Orientation {
    int quarterTurns = 0;   // 0 to 3
    float confidence = 0;   // the detector's own; below about 1 it is a guess
};

// The recognizer's orientation detection (its small legacy "osd" model, a few megabytes):
// it looks at the shapes of the page's characters, not at their meaning, and takes a fraction of
// the time of a recognition. Not thread-safe: one thread uses it at a time.
class OrientationDetector {
public:
    static Result<OrientationDetector> create();

    OrientationDetector(OrientationDetector&& other) noexcept;
    OrientationDetector& operator=(OrientationDetector&& other) noexcept;
    ~OrientationDetector();

    // Fails when the page holds too few characters to tell.
    Result<Orientation> detect(const GreyImage& image);

    // How many detectors this process has made: each holds about as much as an engine.
    static int64_t createdCount();

private:
    explicit OrientationDetector(std::unique_ptr<::tesseract::TessBaseAPI> api);

    std::unique_ptr<::tesseract::TessBaseAPI> m_api;
};

}
