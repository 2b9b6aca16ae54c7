#pragma once

#include "wrap/sqlite/Sqlite.h"

#include <functional>
#include <optional>
#include <string>

namespace nearkit::mcp {

// The settings both modes share: one SQLite file with a key/value table. Values keep their
// storage class: data is a BLOB, flags are INTEGER 0/1; a value of another class reads as absent.
// A store that cannot be opened or read behaves as empty and never fails its callers.
// Not thread-safe: each mode uses it from its main thread only.
class DefaultsStore {
public:
    explicit DefaultsStore(std::string path) : m_path(std::move(path)) { }

    // ${XDG_CONFIG_HOME:-$HOME/.config}/nearkit/defaults.sqlite3
    static std::string standardPath();
    const std::string& path() const { return m_path; }

    std::optional<std::string> data(const std::string& key);
    std::optional<bool> flag(const std::string& key);
    void setFlag(const std::string& key, bool value);

    // Reads the data under `key`, lets `change` compute the new data (nothing: leave it),
    // and writes it back, all in one BEGIN IMMEDIATE transaction, so that other processes'
    // updates are neither lost nor interleaved. False when the store is unusable.
    using Change = std::function<std::optional<std::string>(std::optional<std::string> current)>;
    bool updateData(const std::string& key, const Change& change);

private:
    // Reading never creates the store: a missing file simply holds nothing.
    enum class Access { Read, Write };
    sqlite::Database* database(Access access);

    std::string m_path;
    std::optional<sqlite::Database> m_database;
};

}
