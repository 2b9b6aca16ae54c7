#include "search/ContentReader.h"

#include "base/Text.h"
#include "search/ContentTypes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit::search {

namespace {

// UTF-16 in the byte order that `bigEndian` names; unpaired surrogates become U+FFFD.
std::string fromUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) -> char32_t {
        auto hi = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
        auto lo = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t first = unit(i);
        if (first >= 0xD800 && first < 0xDC00 && i + 3 < bytes.size()) {
            char32_t second = unit(i + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                appendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, first >= 0xD800 && first < 0xE000 ? 0xFFFD : first);
    }
    return out;
}

std::optional<std::string> plainText(const std::string& path)
{
    auto bytes = readFilePrefix(path, kMaxIndexedTextBytes);
    if (!bytes)
        return std::nullopt;
    std::string_view view(*bytes);
    if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF"))
        return fromUtf16(view.substr(2), view[0] == '\xFE');
    if (view.starts_with("\xEF\xBB\xBF"))
        view.remove_prefix(3);
    // Text in other code pages still yields its ASCII words; the rest becomes U+FFFD.
    std::string text = repairedUtf8(view);
    if (text.size() > kMaxIndexedTextBytes)
        text.resize(kMaxIndexedTextBytes - 4), text = repairedUtf8(text);
    return text;
}

}

std::optional<std::string> readFilePrefix(const std::string& path, size_t limit)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    std::optional<std::string> out;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string bytes(std::min<size_t>(limit, static_cast<size_t>(std::max<off_t>(info.st_size, 0))), '\0');
        size_t filled = 0;
        while (filled < bytes.size()) {
            ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;   // the file shrank under us: keep what was there
            filled += static_cast<size_t>(got);
        }
        bytes.resize(filled);
        out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

ContentReader standardContentReader()
{
    return [](const std::string& path, std::string_view type) -> std::optional<std::string> {
        // RTF is text by type but markup by content: it waits for a document reader.
        if (conformsTo(type, "public.text") && type != "public.rtf")
            return plainText(path);
        return std::nullopt;
    };
}

}
