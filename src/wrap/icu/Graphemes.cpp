#include "wrap/icu/Graphemes.h"

#include <algorithm>
#include <memory>
#include <optional>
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

// Code points that always stand alone as a cluster: no extending mark, joiner, prepended mark,
// regional indicator or conjoining jamo among them (precomposed Hangul syllables only combine
// with conjoining jamo, which are not here). Text made of these alone — Latin, Korean, Chinese,
// Japanese kana — needs no break iterator, which made counting a long Korean file slower than
// decoding it.
bool standsAlone(char32_t c)
{
    return c < 0x80 || (c >= 0xA0 && c < 0x300) || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E)
        || (c >= 0x3000 && c <= 0x3029) || (c >= 0x3030 && c <= 0x303F) || (c >= 0x3041 && c <= 0x3096)
        || (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x3131 && c <= 0x318E) || (c >= 0x4E00 && c <= 0x9FFF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF01 && c <= 0xFF60);
}

char32_t decodeAt(std::string_view utf8, size_t at, size_t& length)
{
    auto byte = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[at + k])); };
    char32_t first = byte(0);
    length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    if (at + length > utf8.size()) {
        length = 1;
        return 0xFFFD;
    }
    switch (length) {
    case 1: return first;
    case 2: return ((first & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((first & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((first & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

// Walks clusters while every code point stands alone (CR LF is one cluster). Stops after `count`
// clusters; gives the bytes and clusters walked, or nothing when a code point needs the break
// iterator before the answer is certain (the code point after the last cluster counts too: it
// could extend it).
struct FastWalk {
    size_t bytes = 0;
    int64_t clusters = 0;
};
std::optional<FastWalk> walkAlone(std::string_view utf8, int64_t count)
{
    FastWalk walk;
    while (walk.bytes < utf8.size()) {
        size_t length;
        char32_t c = decodeAt(utf8, walk.bytes, length);
        if (!standsAlone(c))
            return std::nullopt;
        if (walk.clusters == count)
            return walk;
        if (c == '\r' && walk.bytes + 1 < utf8.size() && utf8[walk.bytes + 1] == '\n')
            ++length;
        walk.bytes += length;
        ++walk.clusters;
    }
    return walk;
}

}

int64_t graphemeCount(std::string_view utf8)
{
    if (auto fast = walkAlone(utf8, INT64_MAX))
        return fast->clusters;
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
    if (auto fast = walkAlone(utf8, count))
        return fast->bytes;
    size_t length = 0;
    int64_t seen = 0;
    walker().walk(utf8, [&](std::string_view cluster) {
        length = static_cast<size_t>(cluster.data() + cluster.size() - utf8.data());
        return ++seen < count;
    });
    return length;
}

}
