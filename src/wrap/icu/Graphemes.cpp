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

    // Between two ASCII characters there is always a cluster boundary, except inside CR LF: only
    // the stretches around other characters need the break iterator, which costs far more per
    // character. Stops when `visit` returns false; returns false then.
    template<typename Visit>
    bool walk(std::string_view utf8, Visit&& visit)
    {
        auto isAscii = [&](size_t at) { return static_cast<unsigned char>(utf8[at]) < 0x80; };
        auto isCrLf = [&](size_t at) { return utf8[at] == '\r' && utf8[at + 1] == '\n'; };   // at + 1 < size
        size_t size = utf8.size();
        for (size_t at = 0; at < size;) {
            size_t other = at;
            while (other < size && isAscii(other))
                ++other;
            // The ASCII character before another one may take marks after it: it goes with them.
            size_t plainEnd = other == size ? size : other > at ? other - 1 : at;
            if (plainEnd > at && plainEnd < size && isCrLf(plainEnd - 1))
                --plainEnd;
            while (at < plainEnd) {
                size_t length = at + 1 < plainEnd && isCrLf(at) ? 2 : 1;
                if (!visit(utf8.substr(at, length)))
                    return false;
                at += length;
            }
            if (at == size)
                break;
            // The stretch ends where two ASCII characters meet outside CR LF, or at the end.
            size_t end = other;
            while (true) {
                while (end < size && !isAscii(end))
                    ++end;
                if (end >= size - 1) {
                    end = size;
                    break;
                }
                if (isAscii(end + 1) && !isCrLf(end)) {
                    ++end;
                    break;
                }
                ++end;
            }
            if (!iterate(utf8.substr(at, end - at), visit))
                return false;
            at = end;
        }
        return true;
    }

private:
    template<typename Visit>
    bool iterate(std::string_view utf8, Visit&& visit)
    {
        UErrorCode status = U_ZERO_ERROR;
        UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        if (!m_iterator || U_FAILURE(status)) {
            utext_close(text);
            return visit(utf8);   // no ICU data: one cluster is safer than a crash
        }
        m_iterator->setText(text, status);
        bool going = true;
        int32_t start = m_iterator->first();
        for (int32_t end = m_iterator->next(); going && end != ::icu::BreakIterator::DONE; start = end, end = m_iterator->next())
            going = visit(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
        utext_close(text);
        return going;
    }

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
