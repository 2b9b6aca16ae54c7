// File search on a generated tree of text files, PDFs and documents in deep and wide folders:
// the first full index by the indexer in a process of its own (files a second, cores used, peak
// RSS, index size against the indexed text, inotify watches against the kernel's limit), query
// latency p50/p90/p99 for 1-, 2- and 3-word queries with and without folder and kind, the same
// searches with `rg -l -i -F word` over the tree, and whether a search right after a file was
// touched finds it.
//
//   build/bench/bench_search [files=250000] [pdfs=2000] [documents=2000] [keep | reuse=<folder>]
//
// Everything happens under a temporary HOME that is removed at the end, unless `keep` is given.
// With `reuse=<folder>` the HOME is that folder, kept at the end: the first run makes the tree
// and its index there, and later runs with the same counts take both as they are (the index
// is only opened, which upgrades an older one) and measure the searches alone.
#include "base/Paths.h"
#include "search/BackgroundIndexer.h"
#include "search/Crawler.h"
#include "search/FileIndex.h"
#include "search/FileSearch.h"
#include "support/MinimalPdf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace nearkit;
using Clock = std::chrono::steady_clock;

namespace {

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of this thread, which runs the search and SQLite: on a busy machine it shows what a
// search costs apart from waiting for a core.
double threadCpuMilliseconds()
{
    timespec now;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Percentiles {
    double p50, p90, p99;
};

Percentiles percentiles(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))]; };
    return { at(0.50), at(0.90), at(0.99) };
}

// Pseudo-words with a Zipf-like frequency, as in prose.
class Prose {
public:
    explicit Prose(size_t vocabularySize) : m_random(42)
    {
        std::uniform_int_distribution<int> length(3, 10), letter('a', 'z');
        while (m_words.size() < vocabularySize) {
            std::string word;
            for (int i = length(m_random); i > 0; --i)
                word += static_cast<char>(letter(m_random));
            m_words.push_back(word);
        }
        std::vector<double> weights;
        for (size_t i = 0; i < m_words.size(); ++i)
            weights.push_back(1.0 / static_cast<double>(i + 1));
        m_pick = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }

    std::string paragraph(size_t bytes)
    {
        std::string text;
        while (text.size() < bytes)
            text += m_words[m_pick(m_random)] + (m_random() % 12 == 0 ? ".\n" : " ");
        return text;
    }

    // Words that occur now and then: neither in every file nor in none.
    std::string middleWord(size_t i) const { return m_words[200 + (i * 37) % 2000]; }
    // The word of nearly every file.
    std::string commonWord() const { return m_words[0]; }
    std::mt19937& random() { return m_random; }

private:
    std::vector<std::string> m_words;
    std::discrete_distribution<size_t> m_pick;
    std::mt19937 m_random;
};

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Whole-process time of one ripgrep run, output discarded.
double ripgrepMilliseconds(const std::string& word, const std::string& tree)
{
    std::fflush(stdout);   // or the child would print our buffered lines again
    auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execlp("rg", "rg", "-l", "-i", "-F", word.c_str(), tree.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return milliseconds(Clock::now() - start);
}


// The folder of the i-th file: wide at the top, and every fifth file two to nine levels deeper.
std::string folderOf(const std::string& tree, size_t i)
{
    std::string folder = tree + "/w" + std::to_string(i % 60) + "/x" + std::to_string(i / 60 % 40);
    if (i % 5 == 0) {
        for (size_t level = 0; level < 2 + i % 8; ++level)
            folder += "/deep" + std::to_string(level);
    }
    return folder;
}

// The file written before each search of the rounds that change one.
constexpr size_t kChangeRounds = 20;
std::string changedFile(const std::string& tree, size_t round) { return tree + "/w5/changed-" + std::to_string(round) + ".txt"; }

std::string rtfDocument(const std::string& text) { return "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Helvetica;}}\\f0 " + text + "\\par}"; }

size_t kernelWatchLimit()
{
    std::ifstream limit("/proc/sys/fs/inotify/max_user_watches");
    size_t value = 0;
    limit >> value;
    return value;
}

struct Counts {
    size_t files, pdfs, documents;
};

struct Tree {
    uint64_t textBytes = 0;
    size_t folders = 0;
};

Tree makeTree(const std::string& tree, Counts counts, Prose& prose)
{
    Tree made;
    std::set<std::string> folders;
    auto folderFor = [&](size_t i) {
        std::string folder = folderOf(tree, i);
        if (folders.insert(folder).second)
            makeFolders(folder);
        return folder;
    };
    for (size_t i = 0; i < counts.files; ++i) {
        std::string text = prose.paragraph(2048);
        made.textBytes += text.size();
        write(folderFor(i) + "/note-" + std::to_string(i) + ".txt", text);
    }
    for (size_t i = 0; i < counts.pdfs; ++i)
        write(folderFor(i * 7) + "/report-" + std::to_string(i) + ".pdf", test::minimalPdf({ prose.paragraph(300) }));
    for (size_t i = 0; i < counts.documents; ++i)
        write(folderFor(i * 11) + "/letter-" + std::to_string(i) + ".rtf", rtfDocument(prose.paragraph(1000)));
    made.folders = folders.size();
    return made;
}

// The tree a kept folder holds, as its marker file tells, when it was made with `counts`.
std::optional<Tree> madeBefore(const std::string& marker, Counts counts)
{
    Counts found {};
    Tree made;
    std::ifstream in(marker);
    if (!(in >> found.files >> found.pdfs >> found.documents >> made.textBytes >> made.folders) || found.files != counts.files
        || found.pdfs != counts.pdfs || found.documents != counts.documents)
        return std::nullopt;
    return made;
}

enum class Indexing { Build, Reuse };

// (1) First full index, by the tray app's indexer's walk (reading on a second thread) alone
// in a process of its own (forked before this one has threads) so that its memory and CPU are
// its own. The indexers run it at the lowest priority, which on a busy machine measures the
// others' load: here it runs at ours. A reused index is only opened, which upgrades an older
// one, and measured.
bool indexFirst(const std::string& home, size_t items, uint64_t textBytes, Indexing indexing)
{
    std::string measures = "reused ";
    bool walkFailed = false;
    if (indexing == Indexing::Build) {
        auto start = Clock::now();
        pid_t child = ::fork();
        if (child == 0) {
            auto index = search::FileIndex::open(search::FileIndex::standardPath());
            if (!index)
                ::_exit(1);
            search::Crawler crawler(*index, search::standardContentReader(), search::Crawler::Reading::OnSecondThread);
            auto walked = crawler.walk(home, std::nullopt, {});
            ::_exit(walked ? 0 : 2);
        }
        int status = 0;
        rusage usage {};
        ::wait4(child, &status, 0, &usage);
        walkFailed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        double seconds = milliseconds(Clock::now() - start) / 1000;
        double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        char line[160];
        std::snprintf(line, sizeof line, "first full index: %.1f s = %.0f files/s, %.2f cores, peak RSS %.0f MB, ", seconds,
            static_cast<double>(items) / seconds, cpu / seconds, static_cast<double>(usage.ru_maxrss) / 1024);
        measures = line;
    }
    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    if (!index)
        return false;
    (void)index->database().execute("PRAGMA wal_checkpoint(TRUNCATE)");
    auto size = fileSize(search::FileIndex::standardPath()).value_or(0);
    std::printf("%sindex %.1f MB = %.2f x the indexed text\n", measures.c_str(), size / 1e6, static_cast<double>(size) / static_cast<double>(textBytes));
    if (walkFailed)
        std::printf("  the walk failed\n");
    return true;
}

}

int main(int argc, char** argv)
{
    size_t fileCount = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 250000;
    size_t pdfCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
    size_t documentCount = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 2000;

    std::string_view last = argc > 4 ? argv[4] : "";
    bool keep = last == "keep";
    std::string home;
    if (last.starts_with("reuse=")) {
        home = std::string(last.substr(6));
        keep = true;
        makeFolders(home);
    } else {
        char base[] = "/tmp/nearkit-bench-XXXXXX";
        if (!::mkdtemp(base))
            return 1;
        home = base;
    }
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    std::string tree = home + "/tree";

    Prose prose(30000);
    Counts counts { fileCount, pdfCount, documentCount };
    size_t items = fileCount + pdfCount + documentCount;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string marker = home + "/bench-tree";
    auto made = madeBefore(marker, counts);
    Indexing indexing = made ? Indexing::Reuse : Indexing::Build;
    if (made) {
        // The files an earlier run wrote while searching go, so that the tree is as it was made:
        // the indexer's first walk below takes them out of the index.
        for (const char* written : { "/w3/fresh.txt", "/w4/fresh2.txt" })
            std::filesystem::remove(tree + written);
        for (size_t round = 0; round < kChangeRounds; ++round)
            std::filesystem::remove(changedFile(tree, round));
        std::printf("tree (reused from %s): ", home.c_str());
    } else {
        made = makeTree(tree, counts, prose);
        std::printf("tree: ");
    }
    std::printf("%zu text files (%.1f MB of text), %zu PDFs, %zu documents, %zu folders\n", fileCount, made->textBytes / 1e6, pdfCount,
        documentCount, made->folders);
    if (!indexFirst(home, items, made->textBytes, indexing))
        return 1;
    if (keep)
        std::ofstream(marker) << counts.files << ' ' << counts.pdfs << ' ' << counts.documents << ' ' << made->textBytes << ' ' << made->folders << '\n';

    // (2) Query latency, index warm, nothing changed. The live indexer's record spares the
    // searches their walk, as when the tray app runs; the second pass has no indexer.
    search::BackgroundIndexer indexer;
    indexer.start();
    while (!indexer.hasWalkedOnce())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::printf("inotify watches: %zu folders watched%s, kernel limit %zu per user\n", made->folders + 2,
        indexer.isWatching() ? "" : " (limit met: the indexer walks instead)", kernelWatchLimit());

    // Times `search` over `rounds` rounds, each after `before` (untimed).
    auto timed = [&](const char* label, const std::string& what, size_t rounds, auto before, auto search) {
        std::vector<double> samples, cpu;
        for (size_t round = 0; round < rounds; ++round) {
            before(round);
            auto start = Clock::now();
            double cpuStart = threadCpuMilliseconds();
            auto hits = search(round);
            samples.push_back(milliseconds(Clock::now() - start));
            cpu.push_back(threadCpuMilliseconds() - cpuStart);
            if (!hits)
                std::printf("  failed: %s\n", hits.error().description.c_str());
        }
        auto p = percentiles(samples);
        std::printf("%-34s %-24s p50 %7.2f ms  p90 %7.2f ms  p99 %7.2f ms  (CPU p50 %6.2f ms)\n", label, what.c_str(), p.p50, p.p90, p.p99,
            percentiles(cpu).p50);
        return p;
    };
    auto nothing = [](size_t) { };
    auto runQueries = [&](const char* label, int words, bool scoped, size_t rounds, auto before) {
        std::string what = std::to_string(words) + (words > 1 ? " words " : " word  ") + (scoped ? "folder + kind" : "whole index");
        return timed(label, what, rounds, before, [&](size_t round) {
            std::string query;
            for (int w = 0; w < words; ++w)
                query += (w ? " " : "") + prose.middleWord(round * 3 + w);
            return FileSearch::search(query, scoped ? std::optional<std::string>(tree + "/w7") : std::nullopt,
                scoped ? std::optional<std::string>("text") : std::nullopt, 20);
        });
    };
    std::vector<std::pair<std::string, double>> medians;
    for (int words = 1; words <= 3; ++words) {
        for (bool scoped : { false, true }) {
            auto p = runQueries("search (live indexer, no walk)", words, scoped, 100, nothing);
            medians.emplace_back(std::to_string(words) + (words > 1 ? " words" : " word") + (scoped ? ", folder + kind" : ""), p.p50);
        }
    }

    // A change applied to the index makes every connection drop its page cache.
    auto change = [&](size_t round) { write(changedFile(tree, round), prose.paragraph(2048)); };
    for (int words = 1; words <= 3; words += 2)
        runQueries("search right after a file changed", words, false, kChangeRounds, change);
    // Words whose cost differs most from the others'.
    const std::pair<const char*, std::string> special[] = { { "word of every file", prose.commonWord() }, { "one letter", "e" },
        { "word of no file", "qqzzxxnothing" }, { "piece of file names", "note-12" } };
    for (const auto& [what, word] : special) {
        timed("search (live indexer, no walk)", what, 20, nothing,
            [&](size_t) { return FileSearch::search(word, std::nullopt, std::nullopt, 20); });
    }

    // (3) The same one-word searches with ripgrep over the whole tree.
    std::vector<double> ripgrep;
    for (size_t round = 0; round < 20; ++round)
        ripgrep.push_back(ripgrepMilliseconds(prose.middleWord(round * 3), tree));
    auto rg = percentiles(ripgrep);
    std::printf("rg -l -i -F word, whole tree                                p50 %7.2f ms  p90 %7.2f ms  p99 %7.2f ms\n", rg.p50, rg.p90,
        rg.p99);
    for (const auto& [what, median] : medians)
        std::printf("  search of %-22s is %.0fx faster than rg at p50\n", what.c_str(), rg.p50 / median);

    // A file touched just before the search is found.
    write(tree + "/w3/fresh.txt", "zzyzxfresh words");
    auto fresh = FileSearch::search("zzyzxfresh", std::nullopt, std::nullopt, 20);
    std::printf("search right after writing a file (live indexer): %s\n", fresh && fresh->hits.size() == 1 ? "found" : "NOT found");

    indexer.stop();
    for (int words = 1; words <= 3; words += 2) {
        for (bool scoped : { false, true })
            runQueries("search (no indexer: walks first)", words, scoped, 10, nothing);
    }
    write(tree + "/w4/fresh2.txt", "zzyzxfresher words");
    auto fresh2 = FileSearch::search("zzyzxfresher", std::nullopt, std::nullopt, 20);
    std::printf("search right after writing a file (no indexer): %s\n", fresh2 && fresh2->hits.size() == 1 ? "found" : "NOT found");

    if (keep) {
        std::printf("kept: %s\n", home.c_str());
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return 0;
}
