#pragma once

#include "base/Result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nearkit {

// HWP distribution documents keep their body in ViewText/SectionN streams, each starting with a
// distribution record (an ordinary record header and 256 bytes) that carries, scrambled, the
// AES-128 key of the rest of the stream. Any viewer may show them: the restriction is on copying,
// not on reading, as with a PDF that has only an owner password.

inline constexpr uint32_t kHwpDistributionRecordTag = 0x10 + 12;
inline constexpr size_t kHwpDistributionRecordBytes = 256;

// The bytes the distribution record is scrambled with: runs of one value, the value and the run's
// length drawn in turn from the C runtime's rand() (the generator the format names) seeded with
// the record's first four bytes.
std::array<uint8_t, kHwpDistributionRecordBytes> hwpDistributionMask(uint32_t seed);

// Where the key lies in the unscrambled record: at 4 plus the seed's low four bits.
inline size_t hwpDistributionKeyOffset(uint32_t seed)
{
    return 4 + (seed & 0x0F);
}

// The deciphered rest of a ViewText section (still deflated when the document is compressed).
// Fails with an error of kind ViewingOnly when the stream does not start with a distribution
// record, since then nothing here can read it.
Result<std::string> decryptHwpViewText(std::string_view stream);

}
