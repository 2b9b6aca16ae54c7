#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace nearkit::app {

// How far a walk of the index has come, as `nearkit index` shows it.
struct IndexProgress {
    size_t filesRead = 0;
    size_t foldersListed = 0;
    size_t foldersPending = 0;
    size_t foldersKnown = 0;   // below the folder in the index when the walk began, itself included
    std::chrono::duration<double> elapsed {};
};

// The share of folders done, 0–99: never 100 while the walk runs, since a rounded-up share would
// say it is complete. A first walk knows only the folders it met, so that count bounds it.
int folderShare(const IndexProgress& progress);

// "1,234 files read, 56% of folders, 310 files/s, about 2 min left", one line without a line end.
std::string progressLine(const IndexProgress& progress);

// 1234567 → "1,234,567".
std::string groupedNumber(size_t number);

// "about 5 s", "about 3 min", "about 2 h 10 min".
std::string aboutDuration(std::chrono::duration<double> duration);

// "process 4242 (nearkit)", with the name the kernel keeps for it where it can be read.
std::string processName(int64_t pid);

}
