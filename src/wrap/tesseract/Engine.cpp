#include "wrap/tesseract/Engine.h"

#include "base/Text.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <leptonica/allheaders.h>
#include <mutex>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace nearkit::tesseract {

namespace {

std::atomic<int64_t> g_created { 0 };
std::atomic<int64_t> g_detectorsCreated { 0 };

// Pages are rendered at 144 dots per inch, twice their size in points; image files get the same
// figure, since the resolution they state is often missing or wrong.
constexpr int kResolution = 144;
// The recognizer's own limit on either side of an image.
constexpr int kLargestSide = 32767;

const Error kLanguageDataMissing { "Text recognition is unavailable: its Korean and English language data (kor+eng) could not be loaded." };
const Error kRecognitionFailed { "Text recognition failed on this image." };
const Error kOrientationDataMissing { "Orientation detection is unavailable: its data (osd) could not be loaded." };
const Error kOrientationUnknown { "The orientation of this image could not be detected." };

// The recognizer and its image library report their complaints on standard error, which
// belongs to the server's peer: both are silenced once, before any engine exists. The
// recognizer's output file is a process-wide setting, not an engine's: engines made on two
// threads at once must not both write it.
void silenceDiagnostics()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setMsgSeverity(L_SEVERITY_NONE);
        ::tesseract::TessBaseAPI().SetVariable("debug_file", "/dev/null");
    });
}

bool stopRequested(void* stop, int)
{
    return static_cast<std::stop_token*>(stop)->stop_requested();
}

// Takes ownership of a text the recognizer allocated.
std::string trimmedText(char* allocated)
{
    std::unique_ptr<char[]> owned(allocated);
    if (!owned)
        return {};
    std::string repaired = repairedUtf8(owned.get());
    return std::string(trimmed(repaired, Blank::SpacesAndNewlines));
}

}

Status<> checkImage(const GreyImage& image)
{
    if (image.width < 0 || image.height < 0 || image.stride < image.width
        || image.pixels.size() < static_cast<size_t>(image.stride) * static_cast<size_t>(image.height))
        return fail(kRecognitionFailed);
    if (image.width > kLargestSide || image.height > kLargestSide)
        return fail(Error { "This image is too large for text recognition." });
    return Ok {};
}

Result<Engine> Engine::create(PageSegmentation mode)
{
    silenceDiagnostics();
    try {
        auto api = std::make_unique<::tesseract::TessBaseAPI>();
        if (api->Init(nullptr, "kor+eng", ::tesseract::OEM_LSTM_ONLY) != 0)
            return fail(kLanguageDataMissing);
        api->SetPageSegMode(static_cast<::tesseract::PageSegMode>(mode));
        ++g_created;
        return Engine(std::move(api));
    } catch (const std::exception&) {
        return fail(kLanguageDataMissing);
    }
}

Engine::Engine(std::unique_ptr<::tesseract::TessBaseAPI> api) : m_api(std::move(api)) { }
Engine::Engine(Engine&& other) noexcept = default;
Engine& Engine::operator=(Engine&& other) noexcept = default;
Engine::~Engine() = default;

int64_t Engine::createdCount()
{
    return g_created.load();
}

std::string Engine::libraryVersion()
{
    return ::tesseract::TessBaseAPI::Version();
}

Result<std::vector<TextLine>> Engine::recognize(const GreyImage& image, std::stop_token stop)
{
    return recognize(image, RowBand { 0, image.height }, std::move(stop));
}

Result<std::vector<TextLine>> Engine::recognize(const GreyImage& image, RowBand band, std::stop_token stop)
{
    std::vector<TextLine> lines;
    if (stop.stop_requested())
        return fail(Error::cancellation());
    if (image.width <= 0 || image.height <= 0)
        return lines;
    TRY(checkImage(image));
    band.top = std::clamp(band.top, 0, image.height);
    band.bottom = std::clamp(band.bottom, band.top, image.height);
    if (band.bottom == band.top)
        return lines;

    try {
        m_api->SetImage(image.pixels.data() + static_cast<size_t>(band.top) * static_cast<size_t>(image.stride), image.width, band.bottom - band.top,
            1, image.stride);
        m_api->SetSourceResolution(kResolution);
        ::tesseract::ETEXT_DESC monitor;
        monitor.cancel = stopRequested;
        monitor.cancel_this = &stop;
        int status = m_api->Recognize(&monitor);
        if (stop.stop_requested()) {
            m_api->Clear();
            return fail(Error::cancellation());
        }
        if (status != 0) {
            m_api->Clear();
            return fail(kRecognitionFailed);
        }

        auto shifted = [&](PixelBox box) {
            box.top += band.top;
            box.bottom += band.top;
            return box;
        };
        std::unique_ptr<::tesseract::ResultIterator> word(m_api->GetIterator());
        size_t cursor = 0;   // in the current line's text, just past the last word found there
        if (word && !word->Empty(::tesseract::RIL_WORD)) {
            do {
                if (word->IsAtBeginningOf(::tesseract::RIL_TEXTLINE) || lines.empty()) {
                    TextLine& line = lines.emplace_back();
                    line.text = trimmedText(word->GetUTF8Text(::tesseract::RIL_TEXTLINE));
                    word->BoundingBox(::tesseract::RIL_TEXTLINE, &line.box.left, &line.box.top, &line.box.right, &line.box.bottom);
                    line.box = shifted(line.box);
                    cursor = 0;
                }
                Word found { trimmedText(word->GetUTF8Text(::tesseract::RIL_WORD)), {}, true, word->Confidence(::tesseract::RIL_WORD) };
                if (found.text.empty())
                    continue;
                word->BoundingBox(::tesseract::RIL_WORD, &found.box.left, &found.box.top, &found.box.right, &found.box.bottom);
                found.box = shifted(found.box);
                // The recognizer keeps the spaces it saw only in the line's text: find the word
                // there to learn whether one precedes it.
                const std::string& lineText = lines.back().text;
                size_t at = lineText.find(found.text, cursor);
                if (at != std::string::npos) {
                    found.spaceBefore = at > cursor;
                    cursor = at + found.text.size();
                }
                lines.back().words.push_back(std::move(found));
            } while (word->Next(::tesseract::RIL_WORD));
        }
        std::erase_if(lines, [](const TextLine& line) { return line.words.empty(); });
        m_api->Clear();
        return lines;
    } catch (const std::exception&) {
        m_api->Clear();
        return fail(kRecognitionFailed);
    }
}

Result<OrientationDetector> OrientationDetector::create()
{
    silenceDiagnostics();
    try {
        auto api = std::make_unique<::tesseract::TessBaseAPI>();
        // The orientation model is of the older engine; it recognises nothing itself.
        if (api->Init(nullptr, "osd", ::tesseract::OEM_TESSERACT_ONLY) != 0)
            return fail(kOrientationDataMissing);
        api->SetPageSegMode(::tesseract::PSM_OSD_ONLY);
        ++g_detectorsCreated;
        return OrientationDetector(std::move(api));
    } catch (const std::exception&) {
        return fail(kOrientationDataMissing);
    }
}

OrientationDetector::OrientationDetector(std::unique_ptr<::tesseract::TessBaseAPI> api) : m_api(std::move(api)) { }
OrientationDetector::OrientationDetector(OrientationDetector&& other) noexcept = default;
OrientationDetector& OrientationDetector::operator=(OrientationDetector&& other) noexcept = default;
OrientationDetector::~OrientationDetector() = default;

int64_t OrientationDetector::createdCount()
{
    return g_detectorsCreated.load();
}

Result<Orientation> OrientationDetector::detect(const GreyImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        return fail(kOrientationUnknown);
    TRY(checkImage(image));
    try {
        m_api->SetImage(image.pixels.data(), image.width, image.height, 1, image.stride);
        m_api->SetSourceResolution(kResolution);
        int degrees = 0;
        float confidence = 0;
        const char* script = nullptr;
        float scriptConfidence = 0;
        bool found = m_api->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
        m_api->Clear();
        if (!found)
            return fail(kOrientationUnknown);
        // The detector names how far the page was turned clockwise; undoing that takes the
        // rest of a full turn.
        return Orientation { (4 - ((degrees / 90) % 4 + 4) % 4) % 4, confidence };
    } catch (const std::exception&) {
        m_api->Clear();
        return fail(kOrientationUnknown);
    }
}

}
