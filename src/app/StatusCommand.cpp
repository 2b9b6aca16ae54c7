// `nearkit status`: what the tray menu shows, for a terminal, and the index's state besides.
#include "app/ClientNames.h"
#include "app/CommandLineTexts.h"
#include "app/Commands.h"
#include "app/IndexProgress.h"

#include "base/Paths.h"
#include "base/Time.h"
#include "mcp/DefaultsStore.h"
#include "mcp/UsageLog.h"
#include "search/FileIndex.h"
#include "search/IndexerRegistry.h"
#include "search/WalkProgress.h"
#include "setup/ClientSetup.h"
#include "setup/ExecutableLocation.h"
#include "wrap/icu/RelativeTime.h"

#include <cstdio>
#include <sys/stat.h>

namespace nearkit::app {

namespace {

std::string ago(WallClock::time_point when)
{
    double seconds = std::chrono::duration<double>(WallClock::now() - when).count();
    // The tray menu's words: "just now" within the first minute, then ICU's.
    Language language = commandLineLanguage();
    return seconds < 60 ? translated("RelativeTime", "just now", language) : icu::relativeTimeText(seconds, std::string(languageTag(language)));
}

// "1 file", "2,345 files".
std::string counted(int64_t count, const std::string& noun)
{
    return groupedNumber(static_cast<size_t>(count)) + " " + noun + (count == 1 ? "" : "s");
}

std::string megabytes(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// The index file with its log and shared-memory files: their size together and the latest change.
struct IndexFiles {
    int64_t bytes = 0;
    std::optional<WallClock::time_point> changed;
};
IndexFiles indexFiles(const std::string& indexPath)
{
    IndexFiles files;
    for (const char* suffix : { "", "-wal", "-shm" }) {
        struct stat info;
        if (::stat((indexPath + suffix).c_str(), &info) != 0)
            continue;
        files.bytes += info.st_size;
        auto changed = WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        if (std::string_view(suffix) != "-shm" && (!files.changed || changed > *files.changed))
            files.changed = changed;
    }
    return files;
}

// What a walking indexer has done so far, as far as it told.
std::string walkState(const std::string& indexPath, const search::IndexerRegistry::IndexerRecord& indexer)
{
    auto walk = search::readWalkProgress(indexPath, indexer.pid);
    if (!walk || walk->root != indexer.root)
        return " for the first time: its index is not complete yet";
    IndexProgress progress { walk->filesRead, walk->foldersListed, walk->foldersPending, walk->foldersKnown, {} };
    return " for the first time: " + std::to_string(folderShare(progress)) + "% of folders done, "
        + counted(static_cast<int64_t>(walk->filesRead), "file") + " read so far";
}

// The index's lines; false when it exists but cannot be read.
bool showIndex()
{
    std::string indexPath = search::FileIndex::standardPath();
    std::printf("Index: %s\n", indexPath.c_str());
    if (fileKind(indexPath) == FileKind::Missing) {
        std::printf("  Not built yet. Build it with: nearkit index\n");
        return true;
    }
    auto index = search::FileIndex::open(indexPath);
    if (!index) {
        std::fprintf(stderr, "Nearkit's index could not be read: %s.\n", index.error().description.c_str());
        return false;
    }
    IndexFiles files = indexFiles(indexPath);
    auto counts = index->counts().valueOr({});
    std::printf(
        "  %s and %s, %s on disk", counted(counts.files, "file").c_str(), counted(counts.folders, "folder").c_str(), megabytes(files.bytes).c_str());
    if (files.changed)
        std::printf(", last updated %s", ago(*files.changed).c_str());
    std::printf("\n");

    auto indexers = search::IndexerRegistry(*index).runningIndexers().valueOr({});
    auto holder = search::IndexerRegistry::indexerLockHolder(indexPath);
    for (const auto& indexer : indexers) {
        std::printf("  %s %s %s%s\n", processName(indexer.pid).c_str(), indexer.watching ? "follows changes in" : "is reading", indexer.root.c_str(),
            indexer.watching ? ": its index is complete" : walkState(indexPath, indexer).c_str());
    }
    if (indexers.empty() && holder)
        std::printf("  %s is indexing.\n", processName(*holder).c_str());
    if (indexers.empty() && !holder)
        std::printf("  No Nearkit process is indexing now: each search brings its folder up to date first.\n"
                    "  Keep it fresh with: systemctl --user enable --now nearkit-indexer\n");
    return true;
}

void showApps()
{
    auto places = ClientSetup::Places::current();
    std::string executable = ClientSetup::currentExecutablePath().value_or("");
    std::printf("AI apps:\n");
    for (auto client : ClientSetup::allClients) {
        auto status = ClientSetup::status(client, places, executable);
        if (status.kind == ClientSetup::Status::Kind::notInstalled && !ClientSetup::isAlwaysShown(client))
            continue;
        std::printf("  %-20s %s\n", std::string(ClientSetup::displayName(client)).c_str(), statusText(status).c_str());
    }
    mcp::DefaultsStore store(mcp::DefaultsStore::standardPath());
    auto usage = mcp::UsageLog(store, [] { return WallClock::now(); }).entries();
    std::printf("Tool calls:\n");
    if (usage.empty())
        std::printf("  None yet.\n");
    for (const auto& [name, entry] : usage) {
        std::printf("  %-20s %s calls, %s failed, last seen %s\n", name.c_str(), groupedNumber(size_t(entry.calls)).c_str(),
            groupedNumber(size_t(entry.errors)).c_str(), ago(entry.lastSeen).c_str());
    }
}

}

}

extern "C" __attribute__((visibility("default"))) int nearkit_run_status_command(const nearkit::app::Invocation*)
{
    bool indexShown = nearkit::app::showIndex();
    nearkit::app::showApps();
    return indexShown ? 0 : 1;
}
