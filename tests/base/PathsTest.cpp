/*
 * Tests standardizedPath, the home-folder helpers and the name splitters. The fixture sets HOME to
 * /home/tester and the working folder to /tmp, so relative inputs have fixed expected results. It
 * restores both after each test.
 */
#include "base/Paths.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace nearkit {
namespace {

class Paths : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        // Keeping "unset" apart from "empty" lets TearDown unset HOME again instead of leaving it
        // empty.
        m_savedHome = home ? std::optional<std::string>(home) : std::nullopt;
        setenv("HOME", "/home/tester", 1);
        char buffer[4096];
        m_savedCwd = getcwd(buffer, sizeof buffer);
        ASSERT_EQ(chdir("/tmp"), 0);
    }
    void TearDown() override
    {
        if (m_savedHome)
            setenv("HOME", m_savedHome->c_str(), 1);
        else
            unsetenv("HOME");
        ASSERT_EQ(chdir(m_savedCwd.c_str()), 0);
    }

    std::optional<std::string> m_savedHome;
    std::string m_savedCwd;
};

TEST_F(Paths, StandardizesAsTheAiAppMeant)
{
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        { "~", "/home/tester" },
        { "~/Notes/plan.md", "/home/tester/Notes/plan.md" },
        { "~nosuchuser-xyz/a", "/tmp/~nosuchuser-xyz/a" },
        { "~root/x", "/root/x" },
        { "relative/file.txt", "/tmp/relative/file.txt" },
        { "/a/./b/../c", "/a/c" },
        { "/../..", "/" },
        { "//a//b/", "/a/b" },
        { ".", "/tmp" },
        { "", "/tmp" },
        { "/dir/ with space", "/dir/ with space" },
    };
    // An unknown ~user stays literal and is read relative to /tmp. A .. at the root stays at the
    // root, and an empty path means the working folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(standardizedPath(c.input), c.expected);
    }
}

TEST_F(Paths, HomeFallsBackToThePasswordDatabase)
{
    // A relative HOME would put the index and the settings under the folder the process started in.
    for (const char* home : { "", "relative/home", "." }) {
        SCOPED_TRACE(home);
        setenv("HOME", home, 1);
        // An empty, a relative and a dot HOME must each still give an absolute home folder, and so
        // must the helpers built on it.
        ASSERT_FALSE(homeFolder().empty());
        EXPECT_EQ(homeFolder().front(), '/');
        EXPECT_EQ(expandTilde("~/x").front(), '/');
        EXPECT_EQ(cacheHome().front(), '/');
    }
}

TEST_F(Paths, SplitsNamesAndExtensions)
{
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* parent;
    } cases[] = {
        { "/a/REPORT.PDF", "REPORT.PDF", "PDF", "/a" },
        { "/a/archive.tar.gz", "archive.tar.gz", "gz", "/a" },
        { "/a/README", "README", "", "/a" },
        { "/a/.profile", ".profile", "", "/a" },
        { "/a/Letter.rtfd/", "Letter.rtfd", "rtfd", "/a" },
        { "/file", "file", "", "/" },
    };
    // The extension is the text after the last dot of the last component, with case kept. A
    // leading dot starts no extension, and a trailing slash is ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lastPathComponent(c.path), c.name);
        EXPECT_EQ(pathExtension(c.path), c.extension);
        EXPECT_EQ(parentFolder(c.path), c.parent);
    }
}

}
}
