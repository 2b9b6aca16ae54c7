#pragma once

#include "wrap/sqlite/Sqlite.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace nearkit::mcp {

// The settings both modes share: one SQLite file with a key/value table. Values keep their
// storage class: data is a BLOB, flags are INTEGER 0/1; a value of another class reads as absent.
// A store that cannot be opened or read behaves as empty and never fails its callers.
// Not thread-safe: used from one thread at a time (DefaultsThread gives it one of its own).
class DefaultsStore {
public:
    // How long an operation waits for another process's write lock before it gives up: short, as
    // the store only keeps counts and a flag, and whoever writes counts keeps those refused.
    static constexpr std::chrono::milliseconds kBusyTimeout { 1000 };

    explicit DefaultsStore(std::string path, std::chrono::milliseconds busyTimeout = kBusyTimeout)
        : m_path(std::move(path))
        , m_busyTimeout(busyTimeout)
    {
    }

    // ${XDG_CONFIG_HOME:-$HOME/.config}/nearkit/defaults.sqlite3
    static std::string standardPath();
    const std::string& path() const { return m_path; }

    std::optional<std::string> data(const std::string& key);
    std::optional<bool> flag(const std::string& key);
    void setFlag(const std::string& key, bool value);

    // Reads the data under `key`, lets `change` compute the new data (nothing: leave it),
    // and writes it back, all in one BEGIN IMMEDIATE transaction, so that other processes'
    // updates are neither lost nor interleaved. Fails with the cause when nothing could be
    // written: the store is unusable, or another process kept it locked past the busy time-out.
    using Change = std::function<std::optional<std::string>(std::optional<std::string> current)>;
    Status<> updateData(const std::string& key, const Change& change);

private:
    // Reading never creates the store: a missing file simply holds nothing.
    enum class Access { Read, Write };
    // Nothing when reading a store that does not exist.
    Result<sqlite::Database*> database(Access access);

    std::string m_path;
    std::chrono::milliseconds m_busyTimeout;
    std::optional<sqlite::Database> m_database;
};

}
