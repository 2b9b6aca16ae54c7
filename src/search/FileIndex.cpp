// Reading and writing the items of the index.
#include "search/FileIndex.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "base/Time.h"
#include "search/ContentTypes.h"
#include "search/TermCutter.h"
#include "wrap/icu/Folding.h"

#include <cstdio>

namespace nearkit::search {

namespace {

enum WriterStatement : size_t { kUpdateItem, kInsertItem };
constexpr const char* kWriterSql[] = {
    "UPDATE items SET modified = ?2, size = ?3, type = ?4 WHERE path = ?1 RETURNING id",
    "INSERT INTO items(path, parent, folded_name, modified, size, type) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT(path) DO NOTHING RETURNING id",
};

// A JSON array written as text: a batch reaches one statement as one, which json_each() unpacks.
class JsonArray {
public:
    void add(int64_t number)
    {
        separate();
        m_text += std::to_string(number);
    }
    void add(std::string_view text)
    {
        separate();
        appendString(text);
    }
    // The pair [number, text].
    void add(int64_t number, std::string_view text)
    {
        separate();
        m_text += '[';
        m_text += std::to_string(number);
        m_text += ',';
        appendString(text);
        m_text += ']';
    }
    bool empty() const { return m_text.size() == 1; }
    std::string text() && { return std::move(m_text) + ']'; }

private:
    void separate()
    {
        if (!empty())
            m_text += ',';
    }
    // Terms hold no quotes, backslashes or controls, but the escaping does not rely on it.
    void appendString(std::string_view text)
    {
        m_text += '"';
        for (char c : text) {
            if (c == '"' || c == '\\') {
                m_text += '\\';
                m_text += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                m_text += escaped;
            } else {
                m_text += c;
            }
        }
        m_text += '"';
    }

    std::string m_text = "[";
};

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
    m_pending.clear();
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
    auto started = SteadyClock::now();
    size_t textBytes = m_pending.textBytes;
    auto written = writePendingText();
    auto committed = written ? m_batch->commit() : std::move(written);
    if (committed && textBytes > 0) {
        // Halfway to the last measure, so that one slow commit (a copy of the log into the file)
        // shortens the next transactions but does not starve them.
        double measured = static_cast<double>(std::chrono::nanoseconds(SteadyClock::now() - started).count()) / static_cast<double>(textBytes);
        m_writeNanosecondsPerTextByte = (m_writeNanosecondsPerTextByte + measured) / 2;
    }
    m_batch.reset();
    m_pending.clear();
    if (!committed)
        m_storedTerms.clear();   // they were rolled back with the batch
    return committed;
}

Result<sqlite::Statement*> FileIndex::writerStatement(size_t which)
{
    if (m_writerStatements.empty())
        m_writerStatements.resize(std::size(kWriterSql));
    auto& slot = m_writerStatements[which];
    if (!slot)
        slot.emplace(TRY(m_database.prepare(kWriterSql[which])));
    return &*slot;
}

Result<int64_t> FileIndex::upsert(const ItemRecord& item)
{
    // The statements return a row before they are complete: each is reset once its id is read.
    auto idOf = [](sqlite::Statement& statement) -> Result<std::optional<int64_t>> {
        auto row = statement.step();
        std::optional<int64_t> id = row && *row ? std::optional(statement.integer(0)) : std::nullopt;
        statement.reset();
        if (!row)
            return fail(std::move(row).error());
        return id;
    };
    // A new item first, as a first index stores nothing else. An item keeps its id and name for
    // as long as it exists, so only a new one adds its name's trigrams.
    auto& insert = *TRY(writerStatement(kInsertItem));
    std::string foldedName = icu::foldedForMatching(repairedUtf8(lastPathComponent(item.path)));
    insert.bindBlob(1, item.path).bindBlob(2, parentFolder(item.path)).bind(3, foldedName);
    if (item.modifiedNanoseconds)
        insert.bind(4, *item.modifiedNanoseconds);
    insert.bind(5, item.size).bind(6, item.type);
    if (auto inserted = TRY(idOf(insert))) {
        m_pending.newNames.push_back(*inserted);
        return *inserted;
    }

    auto& update = *TRY(writerStatement(kUpdateItem));
    update.bindBlob(1, item.path).bind(3, item.size).bind(4, item.type);
    if (item.modifiedNanoseconds)
        update.bind(2, *item.modifiedNanoseconds);
    auto updated = TRY(idOf(update));
    if (!updated)
        return fail(Error { "cannot store " + item.path });
    return *updated;
}

Status<> FileIndex::put(const ItemRecord& item)
{
    int64_t id = TRY(upsert(item));
    auto& contents = m_pending.contents[id];   // a later put of the same item replaces an earlier one
    contents.reset();
    if (!item.text)
        return Ok {};
    contents = item.textForm == TextForm::Terms ? *item.text : distinctTerms(m_tokenizer, *item.text);
    m_pending.textBytes += contents->size();

    std::string_view distinct = *contents;
    for (size_t start = 0, end; start < distinct.size(); start = end + 1) {
        end = distinct.find(' ', start);
        std::string_view term = distinct.substr(start, end - start);
        if (!m_storedTerms.insert(term))
            m_pending.newTerms.emplace_back(term);
    }
    return Ok {};
}

std::chrono::nanoseconds FileIndex::pendingWriteEstimate() const
{
    return std::chrono::nanoseconds(static_cast<int64_t>(m_writeNanosecondsPerTextByte * static_cast<double>(m_pending.textBytes)));
}

Status<> FileIndex::writePendingText()
{
    // The plain table first: once a full-text table is written in a transaction, every later
    // statement that may fail halfway makes it write out what it holds.
    JsonArray addedTerms;
    if (!m_pending.newTerms.empty()) {
        auto remember = TRY(m_database.prepare("INSERT INTO terms(term) SELECT value FROM json_each(?1) WHERE true "
                                               "ON CONFLICT(term) DO NOTHING RETURNING id, term"));
        JsonArray terms;
        for (const auto& term : m_pending.newTerms)
            terms.add(term);
        remember.bind(1, std::move(terms).text());
        while (TRY(remember.step()))
            addedTerms.add(remember.integer(0), remember.bytes(1));
    }
    JsonArray ids, texts, newNames;
    for (const auto& [id, text] : m_pending.contents) {
        ids.add(id);
        if (text)
            texts.add(id, *text);
    }
    for (int64_t id : m_pending.newNames)
        newNames.add(id);
    m_pending.clear();
    const std::pair<const char*, JsonArray*> statements[] = {
        { "DELETE FROM contents WHERE rowid IN (SELECT value FROM json_each(?1))", &ids },
        { "INSERT INTO contents(rowid, terms) SELECT value ->> 0, value ->> 1 FROM json_each(?1)", &texts },
        { "INSERT INTO name_grams(rowid, folded_name) SELECT id, folded_name FROM items "
          "WHERE id IN (SELECT value FROM json_each(?1))",
            &newNames },
        { "INSERT INTO term_grams(rowid, term) SELECT value ->> 0, value ->> 1 FROM json_each(?1)", &addedTerms },
    };
    for (auto [sql, values] : statements) {
        if (values->empty())
            continue;
        auto statement = TRY(m_database.prepare(sql));
        TRY(statement.bind(1, std::move(*values).text()).run());
    }
    return Ok {};
}

Status<> FileIndex::remove(const std::string& path)
{
    // Items put earlier in the batch may lie below `path`: their text goes first, and then with them.
    TRY(writePendingText());
    auto [lower, upper] = descendantBounds(path);
    for (const char* sql : { "DELETE FROM contents WHERE rowid IN (SELECT id FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3))",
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

Result<FileIndex::Counts> FileIndex::counts()
{
    auto statement = TRY(m_database.prepare("SELECT count(*), count(*) FILTER (WHERE type = ?1) FROM items"));
    statement.bind(1, kFolderType);
    TRY(statement.step());
    int64_t folders = statement.integer(1);
    return Counts { statement.integer(0) - folders, folders };
}

}
