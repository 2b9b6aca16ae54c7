#pragma once

#include <cstdint>
#include <optional>

namespace nearkit {

// Settles how the process's allocator hands memory back to the system. Called once, first thing,
// by every program that recognises text: the server and the tray app (one entry point), and the
// benchmarks that stand for them.
void returnLargeBlocksToTheSystem();

// The memory the system could give processes now without swapping (MemAvailable), in bytes;
// nothing when it cannot be read.
std::optional<uint64_t> availableMemory();

}
