#include "search/SqlOracle.h"

namespace nearkit::search {

Result<std::vector<IndexHit>> findBySql(FileIndex& fileIndex, const SqlCondition& condition, const std::optional<std::string>& scope, int64_t limit)
{
    std::string sql = "SELECT path, modified FROM items WHERE (" + condition.sql + ")";
    if (scope)
        sql += " AND (path = ? OR (path > ? AND path < ?))";
    sql += " ORDER BY modified DESC, id LIMIT ?";
    auto statement = fileIndex.database().prepare(sql);
    if (!statement)
        return fail(std::move(statement).error());
    int index = 1;
    for (const auto& parameter : condition.parameters)
        statement->bind(index++, std::string_view(parameter));
    if (scope) {
        auto [lower, upper] = descendantBounds(*scope);
        statement->bindBlob(index, *scope).bindBlob(index + 1, lower).bindBlob(index + 2, upper);
        index += 3;
    }
    statement->bind(index, limit);
    std::vector<IndexHit> hits;
    while (true) {
        auto row = statement->step();
        if (!row)
            return fail(std::move(row).error());
        if (!*row)
            return hits;
        IndexHit hit { statement->blob(0), std::nullopt };
        if (statement->type(1) == sqlite::ValueType::Integer)
            hit.modifiedNanoseconds = statement->integer(1);
        hits.push_back(std::move(hit));
    }
}

}
