#include "search/FileIndex.h"
#include "search/FileSearch.h"
#include "search/QueryText.h"
#include "search/SqlOracle.h"
#include "search/WordSearch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <random>

namespace nearkit::search {
namespace {

using test::TempFolder;

// Terms split at spaces; names as they are.
Folding spaceFolding()
{
    return {
        [](std::string_view text) {
            std::vector<std::string> terms;
            for (size_t start = 0; start < text.size();) {
                size_t end = std::min(text.find(' ', start), text.size());
                if (end > start)
                    terms.emplace_back(text.substr(start, end - start));
                start = end + 1;
            }
            return terms;
        },
        [](std::string_view name) { return std::string(name); },
    };
}

TEST(WordQuery, TakesTheQueriesTheSearchBuildsAndNothingElse)
{
    using namespace std::string_literals;
    struct Case {
        std::string query;
        std::optional<WordQuery> expected;
    };
    const Case cases[] = {
        { R"((kMDItemTextContent == "*tax*"cdw || kMDItemFSName == "*tax*"cdw) && kMDItemContentTypeTree == "public.text")",
            WordQuery { { { { { "tax" } }, { { "tax" } } } }, { "public.text" } } },
        { R"(kMDItemTextContent == "*two words*")", WordQuery { { { { { "two", "words" } }, {} } }, {} } },
        { R"(kMDItemFSName == "*a*" && kMDItemFSName == "*b*")", WordQuery { { { {}, { { "a" } } }, { {}, { { "b" } } } }, {} } },
        // Stars inside a word (the AI app's own) keep their meaning.
        { R"(kMDItemTextContent == "*a b*c**d*" || kMDItemFSName == "*a b*c**d*")",
            WordQuery { { { { { "a", "b", "c", "d" } }, { { "a b", "c", "d" } } } }, {} } },
        // A value without terms matches no contents: the word is left without that alternative.
        { R"(kMDItemTextContent == "* *" || kMDItemFSName == "* *")", WordQuery { { { {}, { { " " } } } }, {} } },
        { R"(kMDItemContentTypeTree == "public.*")", WordQuery { {}, { "public.*" } } },
        // No name holds a NUL byte.
        { "kMDItemFSName == \"*a\0b*\""s, WordQuery { { {} }, {} } },
        // Stars alone match any contents, and any name.
        { R"(kMDItemTextContent == "***" || kMDItemFSName == "***")", WordQuery { { { { {} }, { {} } } }, {} } },
        // Anything else goes to the general query.
        { R"(kMDItemTextContent == "tax*")", std::nullopt },
        { R"(kMDItemTextContent != "*tax*")", std::nullopt },
        { R"(kMDItemPath == "*tax*")", std::nullopt },
        { R"(kMDItemContentTypeTree != "public.text")", std::nullopt },
        { R"(kMDItemFSName == "*a*" || kMDItemContentTypeTree == "public.text")", std::nullopt },
        { R"(kMDItemFSName == "*a*" && (kMDItemFSName == "*b*" && kMDItemFSName == "*c*"))", std::nullopt },
        { R"((kMDItemFSName == "*a*" && kMDItemFSName == "*b*") || kMDItemFSName == "*c*")", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto parsed = parseQuery(c.query);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(wordQuery(*parsed, spaceFolding()), c.expected);
    }
}

// Budgets that force each plan: item by item only, gathered words fetched one by one, gathered
// words met along the newest-first index, small budgets that leave some words ungathered or stop
// a walk to fetch instead, and a folder too large to list before the words.
const std::pair<const char*, SearchBudget> kPlans[] = {
    { "default", SearchBudget {} },
    { "item by item", SearchBudget { .probeRows = 0, .postingsPerWord = 0 } },
    { "fetch candidates", SearchBudget { .probeRows = 0, .postingsPerWord = SIZE_MAX, .lookupCost = 0, .termsPerQuery = 3 } },
    { "walk candidates", SearchBudget { .probeRows = 0, .postingsPerWord = SIZE_MAX, .lookupCost = SIZE_MAX, .termsPerQuery = 1 } },
    { "mixed", SearchBudget { .probeRows = 3, .postingsPerWord = 40, .lookupCost = 1, .contentsCost = 2, .termsPerQuery = 2 } },
    { "folder after words", SearchBudget { .probeRows = 0, .postingsPerWord = 200, .lookupCost = 2, .contentsCost = 100 } },
};

// Words with shared pieces, so that query words fall inside several terms and names.
const char* const kVocabulary[] = { "tax", "syntax", "taxes", "taxi", "report", "reporter", "port", "import", "résumé",
    "resume", "보고서", "보고서를", "서를", "alpha", "alphabet", "bet", "zeta", "x", "xy", "e", "plan", "planet", "net",
    "network", "work", "홍길동", "naïve", "q1", "2024", "20" };

std::string someWords(std::mt19937& random, int count)
{
    std::string text;
    // Early words come up more often, as in prose.
    std::geometric_distribution<size_t> pick(0.12);
    for (int i = 0; i < count; ++i)
        text += std::string(kVocabulary[pick(random) % std::size(kVocabulary)]) + " ";
    return text;
}

class WordSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = FileIndex::open(m_folder.path() + "/index.sqlite3");
        ASSERT_TRUE(opened);
        m_index.emplace(std::move(opened).value());
    }

    // Items in a few folders, of several kinds, with many equal and some missing dates.
    void fill(size_t count)
    {
        std::mt19937 random(7);
        const char* types[] = { "public.plain-text", "com.adobe.pdf", "public.jpeg", "public.folder", "org.openxmlformats.wordprocessingml.document" };
        ASSERT_TRUE(m_index->begin());
        for (size_t i = 0; i < count; ++i) {
            std::string type = types[random() % std::size(types)];
            std::string name = someWords(random, 1 + static_cast<int>(random() % 2));
            std::replace(name.begin(), name.end(), ' ', '-');
            ItemRecord item { "/home/u/f" + std::to_string(i % 4) + (i % 3 ? "/sub/" : "/") + name + std::to_string(i),
                std::nullopt, static_cast<int64_t>(i), type, std::nullopt };
            if (random() % 20 != 0)
                item.modifiedNanoseconds = static_cast<int64_t>(random() % 60) * 1000000000;
            if (type != "public.jpeg" && type != "public.folder" && random() % 10 != 0)
                item.text = someWords(random, static_cast<int>(random() % 25));
            ASSERT_TRUE(m_index->put(item));
        }
        ASSERT_TRUE(m_index->commit());
    }

    TempFolder m_folder;
    std::optional<FileIndex> m_index;
};

TEST_F(WordSearchTest, GivesTheHitsOfTheGeneralQueryUnderEveryPlan)
{
    fill(500);
    // Changed and removed items leave no trace in the names' and terms' indexes.
    ASSERT_TRUE(m_index->begin());
    ASSERT_TRUE(m_index->put({ "/home/u/f1/tax0", 5, 1, "public.plain-text", std::string("network planet") }));
    ASSERT_TRUE(m_index->remove("/home/u/f2/sub"));
    ASSERT_TRUE(m_index->commit());

    std::vector<std::string> queries = { "zzz", "tax zzz", "bet", "e", "x", "xy net", "보고", "서를 2024", "resume", "RÉSUMÉ",
        "naive", "port work", "tax-1", "-", "2", "q1 20", "t*x", "re*rt*1", "**e", "syntax e 보고서", "alpha plan", "report import taxi", "1", "*", "** tax", "t* ***" };
    std::mt19937 random(11);
    for (int i = 0; i < 20; ++i)
        queries.push_back(someWords(random, 1 + i % 3));

    const std::optional<std::string> scopes[] = { std::nullopt, "/home/u/f1", "/home/u/f3/sub", "/home/u/f2/sub" };
    const std::optional<std::string> kinds[] = { std::nullopt, "text", "document", "pdf" };
    size_t compared = 0, nonEmpty = 0;
    for (const auto& query : queries) {
        for (const auto& kind : kinds) {
            auto text = queryText(query, kind);
            ASSERT_TRUE(text);
            auto parsed = parseQuery(*text);
            ASSERT_TRUE(parsed);
            // The search's own plan means what the oracle's query does.
            auto words = FileSearch::wordQuery(*FileSearch::queryWords(query, kind), m_index->folding());
            ASSERT_EQ(wordQuery(*parsed, m_index->folding()), words) << *text;
            auto condition = sqlCondition(*parsed, m_index->folding());
            for (const auto& scope : scopes) {
                for (int64_t limit : { 1, 7, 100 }) {
                    auto expected = findBySql(*m_index, condition, scope, limit);
                    ASSERT_TRUE(expected);
                    nonEmpty += !expected->empty();
                    for (const auto& [plan, budget] : kPlans) {
                        SCOPED_TRACE(*text + " in " + scope.value_or("everything") + ", limit " + std::to_string(limit) + ", plan " + plan);
                        auto found = findWords(*m_index, words, scope, limit, budget);
                        ASSERT_TRUE(found);
                        ASSERT_EQ(found->size(), expected->size());
                        for (size_t k = 0; k < found->size(); ++k) {
                            EXPECT_EQ((*found)[k].path, (*expected)[k].path) << "hit " << k;
                            EXPECT_EQ((*found)[k].modifiedNanoseconds, (*expected)[k].modifiedNanoseconds) << "hit " << k;
                        }
                        ++compared;
                    }
                }
            }
        }
    }
    // The comparison shows something only when many searches find something.
    EXPECT_GT(nonEmpty * 3, compared / std::size(kPlans));
}

TEST(FileIndexUpgrade, KeepsWhatAVersion2IndexHeld)
{
    TempFolder folder;
    std::string path = folder.path() + "/index.sqlite3";
    {
        auto database = sqlite::Database::open(path, sqlite::OpenMode::ReadWriteCreate);
        ASSERT_TRUE(database);
        ASSERT_TRUE(database->execute(R"sql(
            CREATE TABLE items(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE, parent BLOB NOT NULL, folded_name TEXT NOT NULL,
                modified INTEGER, size INTEGER NOT NULL, type TEXT NOT NULL);
            CREATE INDEX items_by_parent ON items(parent, path, modified, size);
            CREATE INDEX items_newest ON items(modified DESC, id, type, folded_name, path);
            CREATE VIRTUAL TABLE contents USING fts5(terms, detail=none, tokenize='unicode61 remove_diacritics 2');
            CREATE VIRTUAL TABLE contents_instance USING fts5vocab(contents, instance);
            CREATE TABLE terms(term TEXT PRIMARY KEY) WITHOUT ROWID;
            CREATE TABLE conformance(ancestor TEXT NOT NULL, type TEXT NOT NULL, PRIMARY KEY(ancestor, type)) WITHOUT ROWID;
            CREATE TABLE indexers(pid INTEGER NOT NULL, root BLOB NOT NULL, heartbeat INTEGER NOT NULL, watching INTEGER NOT NULL,
                caught_up INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(pid, root));
            INSERT INTO conformance VALUES ('public.plain-text', 'public.plain-text');
            INSERT INTO items VALUES (1, CAST('/h/taxes.txt' AS BLOB), CAST('/h' AS BLOB), 'taxes.txt', 2, 10, 'public.plain-text');
            INSERT INTO items VALUES (2, CAST('/h/notes.txt' AS BLOB), CAST('/h' AS BLOB), 'notes.txt', 1, 10, 'public.plain-text');
            INSERT INTO contents(rowid, terms) VALUES (2, 'syntax error ');
            INSERT INTO terms VALUES ('syntax'), ('error');
            PRAGMA user_version = 2;)sql"));
    }
    auto index = FileIndex::open(path);
    ASSERT_TRUE(index);
    auto find = [&](const char* query) {
        auto found = findWords(*index, FileSearch::wordQuery(*FileSearch::queryWords(query, std::nullopt), index->folding()), std::nullopt, 20);
        std::vector<std::string> paths;
        for (const auto& hit : found.value())
            paths.push_back(hit.path);
        return paths;
    };
    EXPECT_EQ(find("tax"), (std::vector<std::string> { "/h/taxes.txt", "/h/notes.txt" }));
    EXPECT_EQ(find("rro"), std::vector<std::string> { "/h/notes.txt" });
    // The upgraded index takes changes as a new one does.
    ASSERT_TRUE(index->begin());
    ASSERT_TRUE(index->remove("/h/taxes.txt"));
    ASSERT_TRUE(index->put({ "/h/more.txt", 3, 5, "public.plain-text", std::string("taxing sugar") }));
    ASSERT_TRUE(index->commit());
    EXPECT_EQ(find("tax"), (std::vector<std::string> { "/h/more.txt", "/h/notes.txt" }));
    EXPECT_EQ(find("sugar"), std::vector<std::string> { "/h/more.txt" });
}

}
}
