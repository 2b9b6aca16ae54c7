#pragma once

#include <cstddef>
#include <cstdint>

namespace nearkit {

// The memory one extraction may use. Every reader's holdings are bounded below it: a file read
// whole (at most kMaxMemberBytes), its text (kMaxDocumentTextBytes) and the pages kept; a file
// that would need more is refused as too large.
inline constexpr size_t kCallMemoryBudget = size_t(512) << 20;

// The most any one part of a document (a zip member, an OLE2 stream) may decompress to.
// Real documents stay far below it; a zip bomb stops here instead of filling memory.
inline constexpr size_t kMaxMemberBytes = size_t(256) << 20;

// The most text a document reader may produce. Pages are counted on the whole text, so it is
// held once; a spreadsheet that repeats one long shared string in every cell stops here instead
// of growing without end.
inline constexpr size_t kMaxDocumentTextBytes = size_t(128) << 20;

}
