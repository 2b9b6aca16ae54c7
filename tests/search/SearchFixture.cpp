#include "search/SearchFixture.h"

#include "search/BackgroundIndexer.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace nearkit::test {

namespace {

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

}

SearchFixture::SearchFixture() : m_savedHome(environment("HOME")), m_savedCache(environment("XDG_CACHE_HOME"))
{
    ::setenv("HOME", m_home.path().c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
}

SearchFixture::~SearchFixture()
{
    // An indexer that a search started would walk on while the folder is removed, and into the
    // next test or the process's end.
    search::stopIndexingInBackground();
    restore("HOME", m_savedHome);
    restore("XDG_CACHE_HOME", m_savedCache);
}

std::string SearchFixture::put(const std::string& relative, std::string_view bytes, std::optional<int64_t> secondsSinceEpoch)
{
    std::string path = m_home.write(relative, bytes);
    if (secondsSinceEpoch)
        setModified(path, *secondsSinceEpoch);
    return path;
}

void SearchFixture::setModified(const std::string& path, int64_t secondsSinceEpoch)
{
    struct timespec times[2] = { { secondsSinceEpoch, 0 }, { secondsSinceEpoch, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::vector<std::string> SearchFixture::find(std::string_view query, std::optional<std::string> folder,
    std::optional<std::string> kind, int64_t limit)
{
    auto hits = FileSearch::search(query, folder, kind, limit);
    if (!hits)
        return { hits.error().description };
    std::vector<std::string> paths;
    for (const auto& hit : hits->hits)
        paths.push_back(hit.path);
    if (!hits->note.empty())
        paths.push_back(hits->note);
    return paths;
}

}
