#include "app/IndexProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nearkit::app {

namespace {

size_t foldersTotal(const IndexProgress& progress)
{
    return std::max(progress.foldersKnown, progress.foldersListed + progress.foldersPending);
}

}

int folderShare(const IndexProgress& progress)
{
    size_t total = foldersTotal(progress);
    return total == 0 ? 0 : static_cast<int>(std::min<size_t>(progress.foldersListed * 100 / total, 99));
}

std::string groupedNumber(size_t number)
{
    std::string digits = std::to_string(number);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string aboutDuration(std::chrono::duration<double> duration)
{
    auto seconds = static_cast<long long>(std::ceil(std::max(duration.count(), 1.0)));
    if (seconds < 60)
        return "about " + std::to_string(seconds) + " s";
    long long minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return "about " + std::to_string(minutes) + " min";
    return "about " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

std::string progressLine(const IndexProgress& progress)
{
    std::string line = groupedNumber(progress.filesRead) + " files read, " + std::to_string(folderShare(progress)) + "% of folders";
    double seconds = progress.elapsed.count();
    if (seconds >= 1)
        line += ", " + groupedNumber(static_cast<size_t>(progress.filesRead / seconds)) + " files/s";
    // Folders left at the pace of the folders done; nothing to say before the first is done.
    size_t total = foldersTotal(progress);
    if (progress.foldersListed > 0 && seconds >= 1 && total > progress.foldersListed) {
        double left = seconds * static_cast<double>(total - progress.foldersListed) / static_cast<double>(progress.foldersListed);
        line += ", " + aboutDuration(std::chrono::duration<double>(left)) + " left";
    }
    return line;
}

std::string processName(int64_t pid)
{
    char name[64] {};
    if (FILE* comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re")) {
        if (!std::fgets(name, sizeof name, comm))
            name[0] = 0;
        std::fclose(comm);
    }
    std::string text(name);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return "process " + std::to_string(pid) + (text.empty() ? "" : " (" + text + ")");
}

}
