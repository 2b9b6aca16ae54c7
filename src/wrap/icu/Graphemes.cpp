#include "wrap/icu/Graphemes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/ucpmap.h>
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
std::optional<ClusterScan> walkAlone(std::string_view utf8, int64_t count)
{
    const LoneCodePoints& lone = LoneCodePoints::shared();
    ClusterScan walk;
    while (walk.bytes < utf8.size()) {
        size_t length;
        char32_t c = decodeAt(utf8, walk.bytes, length);
        if (!lone.contains(c))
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
    walker().walk(utf8, [&](std::string_view) {
        ++count;
        return true;
    });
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

// Taken from ICU's own cluster-break property, so that counting without the break iterator
// agrees with it: the classes that no joining rule names on either side. Other letters and symbols
// join nothing but an extending mark, a joiner or a spacing mark after them, which do not stand
// alone, and precomposed Hangul syllables only combine with conjoining jamo, which do not either.
// A bit test costs less than any table of ranges, and the property knows every script.
LoneCodePoints::LoneCodePoints()
{
    UErrorCode status = U_ZERO_ERROR;
    const UCPMap* map = u_getIntPropertyMap(UCHAR_GRAPHEME_CLUSTER_BREAK, &status);
    if (U_FAILURE(status))
        return;   // no bit set: every text goes through the break iterator
    auto isLoneClass = [](uint32_t value) {
        switch (value) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL:
        case U_GCB_CR:
        case U_GCB_LF:
        case U_GCB_LV:
        case U_GCB_LVT: return true;
        default: return false;
        }
    };
    for (UChar32 start = 0; start <= 0xFFFF;) {
        uint32_t value = 0;
        UChar32 end = std::min<UChar32>(ucpmap_getRange(map, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value), 0xFFFF);
        if (end < start)
            break;
        if (isLoneClass(value)) {
            for (UChar32 c = start; c <= end; ++c)
                m_bits[static_cast<size_t>(c) >> 6] |= uint64_t(1) << (c & 63);
        }
        start = end + 1;
    }
}

const LoneCodePoints& LoneCodePoints::shared()
{
    static const LoneCodePoints instance;
    return instance;
}

bool standsAlone(char32_t c)
{
    return LoneCodePoints::shared().contains(c);
}

void scanLoneClusters(std::string_view utf8, ClusterScan& scan, int64_t count)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t at = scan.bytes;
    int64_t clusters = scan.clusters;
    // A cluster begins at a lead byte, unless it is an LF right after a CR. Stops where the one
    // after the last wanted begins.
    auto walkTo = [&](size_t end) {
        for (; at < end; ++at) {
            bool begins = (bytes[at] & 0xC0) != 0x80 && !(at > 0 && bytes[at] == '\n' && bytes[at - 1] == '\r');
            if (!begins)
                continue;
            if (clusters == count)
                return true;
            ++clusters;
        }
        return false;
    };
    if (at == 0 && walkTo(std::min<size_t>(1, utf8.size()))) {
        scan = ClusterScan { at, clusters };
        return;
    }
    // Strides that cannot hold the cluster after the last wanted one are counted without a
    // branch a byte, which the compiler turns into vector code.
    constexpr size_t kStride = 64;
    while (utf8.size() - at >= kStride) {
        const unsigned char* stride = bytes + at;
        int begun = 0;
        for (size_t k = 0; k < kStride; ++k)
            begun += int((stride[k] & 0xC0) != 0x80) - (int(stride[k] == '\n') & int(stride[k - 1] == '\r'));
        if (clusters + begun > count)
            break;
        clusters += begun;
        at += kStride;
    }
    walkTo(utf8.size());
    scan = ClusterScan { at, clusters };
}

}
