#include "base/Json.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit::test {
namespace {

struct ToolAnswer {
    std::string text;
    bool isError = false;
};

// A server started the way an AI app starts it, with HOME in a temporary folder.
class SearchServer {
public:
    explicit SearchServer(const std::string& home, std::vector<std::string> prefix = {})
        : m_child(command(std::move(prefix)), { { "HOME", home }, { "XDG_CACHE_HOME", "" }, { "XDG_CONFIG_HOME", "" } })
    {
    }

    ToolAnswer search(const Json& arguments)
    {
        Json request { { "jsonrpc", "2.0" }, { "id", ++m_id }, { "method", "tools/call" },
            { "params", { { "name", "local_search_files" }, { "arguments", arguments } } } };
        EXPECT_TRUE(m_child.write(request.dump() + "\n"));
        auto line = m_child.readLine(std::chrono::seconds(30));
        if (!line)
            return { "no answer: " + m_child.standardError(), true };
        auto answer = Json::parse(*line);
        return { answer["result"]["content"][0]["text"].get<std::string>(), answer["result"]["isError"].get<bool>() };
    }

private:
    static std::vector<std::string> command(std::vector<std::string> prefix)
    {
        prefix.push_back(nearkitExecutable());
        prefix.push_back("--mcp");
        return prefix;
    }

    ChildProcess m_child;
    int m_id = 0;
};

void setModified(const std::string& path, int64_t seconds)
{
    struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SearchEndToEnd, AnswersWithHitLinesAndSentences)
{
    TempFolder home;
    auto older = home.write("Documents/tax-2023.txt", "income statement");
    auto newer = home.write("Documents/notes.md", "syntax notes about taxes");
    setModified(older, 1700000000);
    setModified(newer, 1714555800);
    SearchServer server(home.path());
    struct Case {
        const char* name;
        Json arguments;
        ToolAnswer expected;
    };
    const Case cases[] = {
        { "newest first with date and size", { { "query", "tax" } },
            { newer + "  (modified 2024-05-01T09:30:00Z, 24 bytes)\n" + older + "  (modified 2023-11-14T22:13:20Z, 16 bytes)", false } },
        { "folder and kind", { { "query", "tax" }, { "folder", "~/Documents" }, { "kind", "Text" }, { "limit", 1 } },
            { newer + "  (modified 2024-05-01T09:30:00Z, 24 bytes)", false } },
        { "nothing found", { { "query", "zebra" } }, { "No files found for \"zebra\".", false } },
        { "missing query", Json::object(), { "Missing \"query\".", true } },
        { "missing folder as typed", { { "query", "tax" }, { "folder", "~/Nowhere" } }, { "Folder not found: ~/Nowhere", true } },
        { "wrong types fall back", { { "query", "income" }, { "folder", 7 }, { "kind", false }, { "limit", "x" } },
            { older + "  (modified 2023-11-14T22:13:20Z, 16 bytes)", false } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = server.search(c.arguments);
        EXPECT_EQ(answer.text, c.expected.text);
        EXPECT_EQ(answer.isError, c.expected.isError);
    }
}

TEST(SearchEndToEnd, SkipsFoldersItMayNotRead)
{
    TempFolder home;
    auto open = home.write("open/needle.txt", "needle");
    home.write("locked/needle-too.txt", "needle");
    setModified(open, 1714555800);
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "running as root without setpriv: permissions cannot deny anything here";
        // As root nothing is denied, so the server runs as nobody in a home it may use.
        prefix = { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--" };
        for (const auto& path : { home.path(), home.file("open"), home.file("locked") })
            ::chmod(path.c_str(), 0777);
        ::chmod(open.c_str(), 0644);
    }
    ::chmod(home.file("locked").c_str(), 0);
    SearchServer server(home.path(), prefix);
    auto answer = server.search({ { "query", "needle" } });
    ::chmod(home.file("locked").c_str(), 0700);
    EXPECT_FALSE(answer.isError);
    EXPECT_EQ(answer.text, open + "  (modified 2024-05-01T09:30:00Z, 6 bytes)");
}

}
}
