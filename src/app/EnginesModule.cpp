#include "app/Engines.h"

#include "ocr/RecognizedPageCache.h"

extern "C" __attribute__((visibility("default"))) void nearkit_standard_engines(nearkit::mcp::ToolEngines* engines)
{
    // The pages the tools recognise are kept for every later call and process.
    nearkit::TextExtractor::RecognizedPageCache::startShared();
    *engines = nearkit::mcp::ToolEngines::standard();
}

extern "C" __attribute__((visibility("default"))) void nearkit_finish_engines(int64_t deadlineNanoseconds)
{
    if (auto* cache = nearkit::TextExtractor::RecognizedPageCache::shared())
        cache->flush(nearkit::SteadyClock::time_point(std::chrono::nanoseconds(deadlineNanoseconds)));
}
