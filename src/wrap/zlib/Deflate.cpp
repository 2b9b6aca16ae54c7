#include "wrap/zlib/Deflate.h"

#include <algorithm>
#include <zlib.h>

namespace nearkit::zlib {

namespace {

// zlib counts in 32-bit units: feed it pieces no larger than this.
constexpr size_t kPiece = size_t(1) << 20;
constexpr int kRawWindowBits = -15;

}

Result<std::string> inflateRaw(std::string_view compressed, size_t maxBytes)
{
    z_stream stream {};
    if (inflateInit2(&stream, kRawWindowBits) != Z_OK)
        return fail(Error { "deflate: cannot start" });
    std::string out;
    char chunk[65536];
    size_t consumed = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && consumed < compressed.size()) {
            size_t piece = std::min(kPiece, compressed.size() - consumed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
            stream.avail_in = static_cast<uInt>(piece);
            consumed += piece;
        }
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        size_t produced = sizeof chunk - stream.avail_out;
        if (status != Z_OK && status != Z_STREAM_END) {
            // Z_BUF_ERROR with no input left: the data ends before its last block does.
            inflateEnd(&stream);
            return fail(Error { "deflate: damaged or cut short" });
        }
        if (produced > maxBytes - out.size()) {
            inflateEnd(&stream);
            return fail(Error::tooLarge("deflate: larger than the cap"));
        }
        out.append(chunk, produced);
        if (status == Z_OK && produced == 0 && stream.avail_in == 0 && consumed == compressed.size()) {
            inflateEnd(&stream);
            return fail(Error { "deflate: damaged or cut short" });
        }
    }
    inflateEnd(&stream);
    return out;
}

std::string deflateRaw(std::string_view bytes)
{
    z_stream stream {};
    VERIFY(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    std::string out;
    char chunk[65536];
    size_t consumed = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && consumed < bytes.size()) {
            size_t piece = std::min(kPiece, bytes.size() - consumed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + consumed));
            stream.avail_in = static_cast<uInt>(piece);
            consumed += piece;
        }
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = deflate(&stream, consumed == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
        VERIFY(status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    deflateEnd(&stream);
    return out;
}

}
