#include "base/ProcessMemory.h"

#include <cstdio>
#include <malloc.h>

namespace nearkit {

namespace {

// Page bitmaps and the recognizer's copies of them are megabytes each; its per-line buffers and
// word structures are far smaller.
constexpr int kSystemBlockBytes = 256 * 1024;
// Free memory a thread's heap keeps at its top rather than handing back. Fixing the bar above
// also fixes this one at glibc's 128 KB, and MuPDF frees a page's text structure (a few hundred
// KB of small blocks) after every page: each page then gave its memory back and faulted it in
// again, with a TLB flush on every core each time. Measured on a 300-page text PDF read on
// four threads: 1.5 s of CPU → 0.55 s, the same peak RSS.
constexpr int kKeptTopBytes = 4 * 1024 * 1024;

}

void returnLargeBlocksToTheSystem()
{
    // glibc takes blocks of 128 KB and more straight from the system, but each time such a block
    // is freed it raises that bar to the block's size (up to 32 MB). Bitmaps then come from the
    // OCR threads' own heaps, where freed memory stays with each thread: every thread ends up
    // holding a page's worth besides what it is reading. With the bar fixed they go back to the
    // system when freed. Measured on 6 dense scanned pages read at once: peak 362 → 349 MB;
    // 100 light pages 257 → 253 MB; no change in time beyond the noise of runs.
    mallopt(M_MMAP_THRESHOLD, kSystemBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptTopBytes);
}

std::optional<uint64_t> availableMemory()
{
    std::FILE* file = std::fopen("/proc/meminfo", "re");
    if (!file)
        return std::nullopt;
    std::optional<uint64_t> bytes;
    char line[256];
    unsigned long long kilobytes = 0;
    while (!bytes && std::fgets(line, sizeof line, file)) {
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1)
            bytes = uint64_t(kilobytes) * 1024;
    }
    std::fclose(file);
    return bytes;
}

}
