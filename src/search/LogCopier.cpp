#include "search/LogCopier.h"

namespace nearkit::search {

namespace {

// Past this the writer copies the log itself, waiting for the disk as it would without a copier.
constexpr int kMostLogPages = 8 * FileIndex::kLogCopyPages;

}

LogCopier::LogCopier(FileIndex& writer) : m_writer(writer)
{
    m_writer.handLogCopyingTo([this](int pagesInLog) {
        if (pagesInLog < FileIndex::kLogCopyPages)
            return;
        // The log starts over only once a copy has caught up with it between two commits, which
        // a copy on another thread seldom does: once it has copied the bulk, the writer copies
        // the few pages written since, and its next transaction starts the log over.
        if (m_copied.exchange(false) || pagesInLog >= kMostLogPages)
            (void)m_writer.database().copyLog();
        else if (!m_asked.exchange(true))
            m_thread.submit([this] { copy(); });
    });
}

LogCopier::~LogCopier()
{
    m_writer.handLogCopyingTo({});
}

void LogCopier::copy()
{
    if (!m_connection) {
        // A connection finds the log only once it has read the file: until then a copy does nothing.
        auto opened = sqlite::Database::open(m_writer.path(), sqlite::OpenMode::ReadWriteCreate);
        if (opened && opened->integer("PRAGMA user_version"))
            m_connection.emplace(std::move(*opened));
    }
    // A copy that fails (the file is busy being set aside) is asked for again by the next commit.
    if (m_connection)
        m_copied = m_connection->copyLog().hasValue();
    m_asked = false;
}

}
