#include "text/TextDecoding.h"

#include "base/FileContents.h"
#include "base/Text.h"
#include "wrap/icu/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit::TextExtractor {

namespace {

constexpr size_t kZeroByteWindow = 8192;
constexpr size_t kSniffLength = 4096;
// Large enough that converter calls cost nothing, small enough to stay in the cache's reach.
constexpr size_t kBlockBytes = size_t(1) << 20;

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

// The bytes at the end of `bytes` that begin a UTF-8 sequence cut short by the block's end.
size_t cutSequenceLength(std::string_view bytes)
{
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// A file's bytes in blocks, from the start again for each encoding tried. Either a file
// descriptor (owned) or bytes in memory.
class Blocks {
public:
    explicit Blocks(std::string_view bytes) : m_bytes(bytes) { }
    explicit Blocks(int fd) : m_fd(fd) { }
    ~Blocks()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;

    bool rewind()
    {
        m_offset = 0;
        return m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) == 0;
    }

    // The next block; empty at the end, nothing on a read error.
    std::optional<std::string_view> next()
    {
        if (m_fd < 0) {
            std::string_view block = m_bytes.substr(m_offset, kBlockBytes);
            m_offset += block.size();
            return block;
        }
        // Left uninitialised: clearing a whole block for each small file the indexer reads cost
        // more than reading it.
        if (!m_buffer)
            m_buffer.reset(new char[kBlockBytes]);
        size_t filled = 0;
        while (filled < kBlockBytes) {
            ssize_t got = ::read(m_fd, m_buffer.get() + filled, kBlockBytes - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            filled += static_cast<size_t>(got);
        }
        return std::string_view(m_buffer.get(), filled);
    }

private:
    std::string_view m_bytes;
    size_t m_offset = 0;
    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
};

enum class Encoding { Utf8, Utf16LE, Utf16BE, Cp949, Windows1252 };

const char* nameOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return "utf-8";
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: return "utf-16";
    case Encoding::Cp949: return "cp949";
    case Encoding::Windows1252: return "windows-1252";
    }
    return "utf-8";
}

icu::StrictEncoding codecOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf16LE: return icu::StrictEncoding::Utf16LE;
    case Encoding::Utf16BE: return icu::StrictEncoding::Utf16BE;
    case Encoding::Cp949: return icu::StrictEncoding::Cp949;
    default: return icu::StrictEncoding::Windows1252;
    }
}

// Hands text to the sink as a decoder said it is; false when it is invalid.
bool appendDecoded(std::string_view text, icu::Decoded decoded, TextSink& sink)
{
    if (decoded == icu::Decoded::StandingAlone)
        sink.appendStandingAlone(text);
    else if (decoded == icu::Decoded::Text)
        sink.append(text);
    return decoded != icu::Decoded::Invalid;
}

// Valid UTF-8 passes through block by block; a character cut by a block's end waits for the next.
class Utf8Blocks {
public:
    bool decode(std::string_view bytes, icu::Piece piece, TextSink& sink)
    {
        if (!m_carry.empty()) {
            auto lead = static_cast<unsigned char>(m_carry[0]);
            size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            size_t taken = std::min(length - m_carry.size(), bytes.size());
            m_carry.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            if (m_carry.size() < length && piece == icu::Piece::More)
                return true;
            if (!appendDecoded(m_carry, icu::checkUtf8(m_carry), sink))
                return false;
            m_carry.clear();
        }
        size_t cut = piece == icu::Piece::More ? cutSequenceLength(bytes) : 0;
        std::string_view whole = bytes.substr(0, bytes.size() - cut);
        if (!appendDecoded(whole, icu::checkUtf8(whole), sink))
            return false;
        m_carry.assign(bytes.substr(whole.size()));
        return true;
    }

private:
    std::string m_carry;
};

// One attempt over all blocks. False when the bytes are invalid in the encoding or cannot be read.
bool decodeAs(Blocks& blocks, Encoding encoding, size_t skip, TextSink& sink)
{
    if (!blocks.rewind())
        return false;
    sink.restart();
    Utf8Blocks utf8;
    std::optional<icu::StrictDecoder> codec;
    if (encoding != Encoding::Utf8)
        codec.emplace(codecOf(encoding));
    std::string decoded;
    for (bool first = true;; first = false) {
        auto block = blocks.next();
        if (!block)
            return false;
        std::string_view bytes = first ? block->substr(std::min(skip, block->size())) : *block;
        auto piece = block->empty() ? icu::Piece::Last : icu::Piece::More;
        if (encoding == Encoding::Utf8) {
            if (!utf8.decode(bytes, piece, sink))
                return false;
        } else {
            decoded.clear();
            auto result = codec->decode(bytes, piece, decoded);
            if (!appendDecoded(decoded, result, sink))
                return false;
        }
        if (piece == icu::Piece::Last || sink.isFull())
            return true;
    }
}

// A byte-order mark decides alone; otherwise a zero byte early on means no text, and UTF-8,
// code page 949 and windows-1252 are tried in that order, each strictly.
std::optional<std::string> decodeBlocks(Blocks& blocks, TextSink& sink)
{
    auto start = blocks.next();
    if (!start)
        return std::nullopt;
    std::string_view head = *start;
    auto attempt = [&](Encoding encoding, size_t skip) -> std::optional<std::string> {
        if (!decodeAs(blocks, encoding, skip, sink))
            return std::nullopt;
        return nameOf(encoding);
    };
    if (startsWith(head, "\xEF\xBB\xBF"))
        return attempt(Encoding::Utf8, 3);
    if (startsWith(head, "\xFF\xFE"))
        return attempt(Encoding::Utf16LE, 2);
    if (startsWith(head, "\xFE\xFF"))
        return attempt(Encoding::Utf16BE, 2);
    if (head.substr(0, kZeroByteWindow).find('\0') != std::string_view::npos)
        return std::nullopt;
    for (Encoding encoding : { Encoding::Utf8, Encoding::Cp949, Encoding::Windows1252 }) {
        if (auto name = attempt(encoding, 0))
            return name;
    }
    return std::nullopt;
}

}

std::optional<DecodedText> decodeText(std::string bytes)
{
    Blocks blocks(bytes);
    KeptText text;
    auto encoding = decodeBlocks(blocks, text);
    if (!encoding)
        return std::nullopt;
    return DecodedText { std::move(text.text()), std::move(*encoding) };
}

std::optional<std::string> decodeTextFile(const std::string& path, TextSink& sink, FinalLink link)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (link == FinalLink::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0)
        return std::nullopt;
    Blocks blocks(fd);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return decodeBlocks(blocks, sink);
}

bool looksLikeTextBytes(std::string_view firstBytes)
{
    if (firstBytes.empty() || firstBytes.find('\0') != std::string_view::npos)
        return false;
    for (size_t dropped = 0; dropped <= 3 && dropped <= firstBytes.size(); ++dropped) {
        if (isValidUtf8(firstBytes.substr(0, firstBytes.size() - dropped)))
            return true;
    }
    return false;
}

bool looksLikeText(const std::string& path)
{
    auto start = readFileStart(path, kSniffLength);
    return start && looksLikeTextBytes(*start);
}

}
