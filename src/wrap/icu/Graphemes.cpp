#include "wrap/icu/Graphemes.h"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace nearkit::icu {

namespace {

// A character break iterator over UTF-8 without converting the text to UTF-16 first.
// Break iterators are not thread-safe; each thread keeps its own.
class ClusterWalker {
public:
    ClusterWalker()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator.reset(::icu::BreakIterator::createCharacterInstance(::icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            m_iterator.reset();
    }

    template<typename Visit>
    void walk(std::string_view utf8, Visit&& visit)
    {
        if (utf8.empty())
            return;
        UErrorCode status = U_ZERO_ERROR;
        UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        if (!m_iterator || U_FAILURE(status)) {
            utext_close(text);
            visit(utf8);   // no ICU data: one cluster is safer than a crash
            return;
        }
        m_iterator->setText(text, status);
        int32_t start = m_iterator->first();
        for (int32_t end = m_iterator->next(); end != ::icu::BreakIterator::DONE; start = end, end = m_iterator->next()) {
            if (!visit(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))))
                break;
        }
        utext_close(text);
    }

private:
    std::unique_ptr<::icu::BreakIterator> m_iterator;
};

ClusterWalker& walker()
{
    thread_local ClusterWalker instance;
    return instance;
}

}

int64_t graphemeCount(std::string_view utf8)
{
    // ASCII needs no break iterator: every byte is a cluster, except that CR LF is one. Most
    // text layers are ASCII, and this runs over every page read.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        int64_t count = static_cast<int64_t>(utf8.size());
        for (size_t at = utf8.find("\r\n"); at != std::string_view::npos; at = utf8.find("\r\n", at + 2))
            --count;
        return count;
    }
    int64_t count = 0;
    walker().walk(utf8, [&](std::string_view) { ++count; return true; });
    return count;
}

void forEachGrapheme(std::string_view utf8, const std::function<bool(std::string_view)>& visit)
{
    walker().walk(utf8, visit);
}

size_t prefixOfGraphemes(std::string_view utf8, int64_t count)
{
    if (count <= 0)
        return 0;
    size_t length = 0;
    int64_t seen = 0;
    walker().walk(utf8, [&](std::string_view cluster) {
        length = static_cast<size_t>(cluster.data() + cluster.size() - utf8.data());
        return ++seen < count;
    });
    return length;
}

}
