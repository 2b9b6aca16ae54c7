// Reading and writing the items of the index.
#include "search/FileIndex.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "search/ContentTypes.h"
#include "wrap/icu/Folding.h"

namespace nearkit::search {

namespace {

constexpr size_t kRememberedTermsCap = 200000;

}

std::pair<std::string, std::string> descendantBounds(const std::string& folder)
{
    // '0' follows '/' in byte order, so every "folder/…" lies between "folder/" and "folder0".
    std::string base = folder == "/" ? std::string() : folder;
    return { base + "/", base + "0" };
}

bool isWithin(const std::string& path, const std::string& folder)
{
    auto [lower, upper] = descendantBounds(folder);
    return path == folder || (path > lower && path < upper);
}

std::vector<std::string> FileIndex::terms(std::string_view text)
{
    std::vector<std::string> out;
    m_tokenizer.tokenize(text, [&](std::string_view term) { out.emplace_back(term); });
    return out;
}

Folding FileIndex::folding()
{
    return {
        [this](std::string_view text) { return terms(repairedUtf8(text)); },
        [](std::string_view name) { return icu::foldedForMatching(repairedUtf8(name)); },
    };
}

Result<std::vector<IndexedItem>> FileIndex::children(const std::string& folder)
{
    auto statement = TRY(m_database.prepare("SELECT path, modified, size FROM items WHERE parent = ?1"));
    statement.bindBlob(1, folder);
    std::vector<IndexedItem> items;
    while (true) {
        auto row = TRY(statement.step());
        if (!row)
            return items;
        IndexedItem item { statement.blob(0), std::nullopt, statement.integer(2) };
        if (statement.type(1) == sqlite::ValueType::Integer)
            item.modifiedNanoseconds = statement.integer(1);
        items.push_back(std::move(item));
    }
}

void FileIndex::rollback()
{
    if (m_batch) {
        m_batch.reset();   // rolled back, and the terms it wrote with it
        m_storedTerms.clear();
    }
}

Status<> FileIndex::begin()
{
    rollback();
    auto transaction = TRY(sqlite::Transaction::beginImmediate(m_database));
    m_batch.emplace(std::move(transaction));
    return Ok {};
}

Status<> FileIndex::commit()
{
    if (!m_batch)
        return Ok {};
    auto committed = m_batch->commit();
    m_batch.reset();
    if (!committed)
        m_storedTerms.clear();   // they were rolled back with the batch
    return committed;
}

Result<int64_t> FileIndex::upsert(const ItemRecord& item)
{
    // An item keeps its id and name for as long as it exists, so only a new one adds its name's trigrams.
    auto update = TRY(m_database.prepare("UPDATE items SET modified = ?2, size = ?3, type = ?4 WHERE path = ?1 RETURNING id"));
    update.bindBlob(1, item.path).bind(3, item.size).bind(4, item.type);
    if (item.modifiedNanoseconds)
        update.bind(2, *item.modifiedNanoseconds);
    auto updated = TRY(update.step());
    if (updated)
        return update.integer(0);

    auto insert = m_database.prepare("INSERT INTO items(path, parent, folded_name, modified, size, type) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6) RETURNING id");
    if (!insert)
        return fail(std::move(insert).error());
    std::string foldedName = icu::foldedForMatching(repairedUtf8(lastPathComponent(item.path)));
    insert->bindBlob(1, item.path).bindBlob(2, parentFolder(item.path)).bind(3, foldedName);
    if (item.modifiedNanoseconds)
        insert->bind(4, *item.modifiedNanoseconds);
    insert->bind(5, item.size).bind(6, item.type);
    TRY(insert->step());
    int64_t id = insert->integer(0);
    auto grams = TRY(m_database.prepare("INSERT INTO name_grams(rowid, folded_name) VALUES (?1, ?2)"));
    TRY(grams.bind(1, id).bind(2, foldedName).run());
    return id;
}

Status<> FileIndex::put(const ItemRecord& item)
{
    auto upserted = TRY(upsert(item));
    int64_t id = upserted;

    auto erase = m_database.prepare("DELETE FROM contents WHERE rowid = ?1");
    if (!erase || !erase->bind(1, id).run())
        return fail(Error { "cannot replace the contents of " + item.path });
    if (!item.text)
        return Ok {};

    std::vector<std::string> distinct;
    std::unordered_set<std::string_view> seen;
    auto all = terms(*item.text);
    for (const auto& term : all) {
        if (seen.insert(term).second)
            distinct.push_back(term);
    }
    std::string joined;
    for (const auto& term : distinct) {
        joined += term;
        joined += ' ';
    }
    auto insert = m_database.prepare("INSERT INTO contents(rowid, terms) VALUES (?1, ?2)");
    if (!insert || !insert->bind(1, id).bind(2, std::string_view(joined)).run())
        return fail(Error { "cannot store the contents of " + item.path });

    auto remember = m_database.prepare("INSERT INTO terms(term) VALUES (?1) ON CONFLICT(term) DO NOTHING RETURNING id");
    auto grams = m_database.prepare("INSERT INTO term_grams(rowid, term) VALUES (?1, ?2)");
    if (!remember || !grams)
        return fail(Error { "cannot store the terms of " + item.path });
    if (m_storedTerms.size() > kRememberedTermsCap)
        m_storedTerms.clear();
    for (const auto& term : distinct) {
        if (m_storedTerms.contains(term))
            continue;
        remember->reset();
        remember->bind(1, term);
        auto added = TRY(remember->step());
        if (added) {
            int64_t termId = remember->integer(0);
            remember->reset();   // the insert is complete only once its statement is
            grams->reset();
            if (auto done = grams->bind(1, termId).bind(2, term).run(); !done)
                return done;
        }
        m_storedTerms.insert(term);
    }
    return Ok {};
}

Status<> FileIndex::remove(const std::string& path)
{
    auto [lower, upper] = descendantBounds(path);
    for (const char* sql : {
             "DELETE FROM contents WHERE rowid IN (SELECT id FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3))",
             // External content: the trigrams go by the very name they were made from.
             "INSERT INTO name_grams(name_grams, rowid, folded_name) "
             "SELECT 'delete', id, folded_name FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3)",
             "DELETE FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3)" }) {
        auto statement = TRY(m_database.prepare(sql));
        if (auto done = statement.bindBlob(1, path).bindBlob(2, lower).bindBlob(3, upper).run(); !done)
            return done;
    }
    return Ok {};
}

Result<int64_t> FileIndex::countFolders(const std::string& scope)
{
    auto statement = TRY(m_database.prepare("SELECT count(*) FROM items WHERE path > ?1 AND path < ?2 AND type = ?3"));
    auto [lower, upper] = descendantBounds(scope);
    statement.bindBlob(1, lower).bindBlob(2, upper).bind(3, kFolderType);
    TRY(statement.step());
    return statement.integer(0);
}

}
