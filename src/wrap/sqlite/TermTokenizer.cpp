#include "wrap/sqlite/TermTokenizer.h"

#include "wrap/sqlite/Sqlite.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <sqlite3.h>
#include <utility>

namespace nearkit::sqlite {

struct TermTokenizer::Api {
    fts5_tokenizer methods;
};

namespace {

int visitToken(void* context, int, const char* token, int length, int, int)
{
    (*static_cast<const std::function<void(std::string_view)>*>(context))(std::string_view(token, length));
    return SQLITE_OK;
}

using PlacedVisit = std::function<void(std::string_view, size_t, size_t)>;

int visitPlacedToken(void* context, int, const char* token, int length, int start, int end)
{
    (*static_cast<const PlacedVisit*>(context))(std::string_view(token, length), size_t(start), size_t(end));
    return SQLITE_OK;
}

// FTS5 takes int lengths; longer texts are cut (the indexer caps texts far below this).
int tokenizedLength(std::string_view text)
{
    return static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
}

}

Result<TermTokenizer> TermTokenizer::open(Database& database)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database.m_database, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        return fail(Error { "FTS5 is not available" });
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (!api || api->iVersion < 2)
        return fail(Error { "FTS5 is not available" });

    void* userData = nullptr;
    auto owned = std::make_unique<Api>();
    if (api->xFindTokenizer(api, "unicode61", &userData, &owned->methods) != SQLITE_OK)
        return fail(Error { "the unicode61 tokenizer is not available" });
    const char* arguments[] = { "remove_diacritics", "2" };
    TermTokenizer tokenizer;
    if (owned->methods.xCreate(userData, arguments, 2, &tokenizer.m_tokenizer) != SQLITE_OK)
        return fail(Error { "the unicode61 tokenizer did not start" });
    // The method table lives in SQLite's own FTS5 module; our copy only has to outlive the tokenizer.
    tokenizer.m_api = owned.release();
    return tokenizer;
}

TermTokenizer::TermTokenizer(TermTokenizer&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr))
    , m_tokenizer(std::exchange(other.m_tokenizer, nullptr))
{
}

TermTokenizer::~TermTokenizer()
{
    if (m_tokenizer)
        m_api->methods.xDelete(m_tokenizer);
    delete m_api;
}

void TermTokenizer::tokenize(std::string_view text, const std::function<void(std::string_view)>& visit) const
{
    m_api->methods.xTokenize(m_tokenizer, const_cast<std::function<void(std::string_view)>*>(&visit), FTS5_TOKENIZE_DOCUMENT, text.data(),
        tokenizedLength(text), visitToken);
}

void TermTokenizer::tokenizeWithPlaces(std::string_view text, const PlacedVisit& visit) const
{
    m_api->methods.xTokenize(
        m_tokenizer, const_cast<PlacedVisit*>(&visit), FTS5_TOKENIZE_DOCUMENT, text.data(), tokenizedLength(text), visitPlacedToken);
}

}
