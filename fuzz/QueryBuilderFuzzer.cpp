// The word plan the search makes of the AI app's words and kind is what the oracle makes of the
// same words written in the query language, and the word search finds what the oracle's general
// query finds, in the same order, whichever plan it takes.
#include "search/FileIndex.h"
#include "search/FileSearch.h"
#include "search/QuerySql.h"
#include "search/QueryText.h"
#include "search/SqlOracle.h"
#include "search/WordSearch.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace nearkit;

namespace {

search::FileIndex& sharedIndex()
{
    static std::string path = [] {
        char folder[] = "/tmp/nearkit-fuzz-XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        return std::string(folder) + "/index.sqlite3";
    }();
    static auto index = search::FileIndex::open(path);
    if (!index)
        std::abort();
    static bool filled = [] {
        (void)index->begin();
        (void)index->put({ "/f/some file.txt", 1, 10, "public.plain-text", std::string("Some words, 보고서를 and résumé") });
        (void)index->put({ "/f/other.pdf", 2, 20, "com.adobe.pdf", std::nullopt });
        (void)index->put({ "/f/sub/syntax notes.txt", 2, 30, "public.plain-text", std::string("taxes 2024 naïve words") });
        (void)index->put({ "/f/undated", std::nullopt, 0, "public.folder", std::nullopt });
        return bool(index->commit());
    }();
    (void)filled;
    return *index;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::optional<std::string> kinds[] = { std::nullopt, "", "pdf", "IMAGE", "text", "document", "zip" };
    auto kind = kinds[data[0] % 7];
    std::string_view query(reinterpret_cast<const char*>(data + 1), size - 1);
    auto words = FileSearch::queryWords(query, kind);
    if (!words)
        return 0;
    auto text = search::queryText(query, kind);
    auto parsed = text ? search::parseQuery(*text) : std::nullopt;
    if (!parsed) {
        // The parser takes as many words as the search, a kind aside.
        if (words->words.size() < FileSearch::kMaxQueryWords)
            std::abort();
        return 0;
    }
    auto& index = sharedIndex();
    auto plan = FileSearch::wordQuery(*words, index.folding());
    if (search::wordQuery(*parsed, index.folding()) != plan)
        std::abort();
    auto condition = search::sqlCondition(*parsed, index.folding());
    auto expected = search::findBySql(index, condition, std::string("/f"), 100);
    if (!expected)
        std::abort();
    const search::SearchBudget plans[] = { {}, { .probeRows = 0, .postingsPerWord = 0 },
        { .probeRows = 0, .postingsPerWord = SIZE_MAX, .lookupCost = 0, .termsPerQuery = 2 } };
    for (const auto& budget : plans) {
        auto found = search::findWords(index, plan, std::string("/f"), 100, budget);
        if (!found || found->size() != expected->size())
            std::abort();
        for (size_t i = 0; i < found->size(); ++i) {
            if ((*found)[i].path != (*expected)[i].path)
                std::abort();
        }
    }
    return 0;
}
