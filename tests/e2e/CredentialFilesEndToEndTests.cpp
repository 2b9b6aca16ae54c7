#include "e2e/McpSession.h"
#include "support/PdfFixtures.h"
#include "support/FakeKeys.h"

#include <filesystem>
#include <unistd.h>

namespace nearkit::test {
namespace {

using namespace std::chrono_literals;

std::string sentence(const std::string& path)
{
    return "This file holds credentials, which Nearkit does not read: " + path + ".";
}

// What an AI app is told must hold nothing of a key: no body line, not even the marker word
// (unless the answer echoes it as the query searched for).
void expectNothingOf(const FakeKey& key, std::string_view marker, const std::string& answer, std::string_view query = {})
{
    if (marker != query) {
        EXPECT_EQ(answer.find(marker), std::string::npos) << answer;
    }
    for (const auto& line : key.lines)
        EXPECT_EQ(answer.find(line), std::string::npos) << answer;
    EXPECT_EQ(answer.find("PRIVATE KEY"), std::string::npos) << answer;
}

TEST(CredentialFilesEndToEnd, NoToolAnswerHoldsAnythingOfAKeyAndNoSearchFindsOne)
{
    TempFolder home;
    // Configuration and data folders that are not hidden, so that the index's walk meets the
    // stores in them instead of skipping them as hidden folders.
    Server server(home, { { "XDG_CONFIG_HOME", home.file("Settings") }, { "XDG_DATA_HOME", home.file("Data") } });

    struct Secret {
        std::string relative;
        std::string marker;
        FakeKey key;
    };
    const Secret secrets[] = {
        { ".ssh/id_ed25519", "Zebrafish", fakeKey("OPENSSH PRIVATE KEY", "Zebrafish") },
        { "Documents/notes.txt", "Narwhal", fakeKey("RSA PRIVATE KEY", "Narwhal") },
        { "Documents/backup", "Okapi", fakeKey("PGP PRIVATE KEY BLOCK", "Okapi") },
        { "Settings/google-chrome/Default/Login Data.txt", "Kingfisher", fakeKey("PRIVATE KEY", "Kingfisher") },
        { "Data/keyrings/login.txt", "Axolotl", fakeKey("EC PRIVATE KEY", "Axolotl") },
    };
    PdfBuilder builder;
    builder.addTextPage({ "Pangolin statement" });
    std::string statement = home.write(".aws/statement.pdf", builder.build());
    std::filesystem::create_directories(home.file("Links"));
    ASSERT_EQ(::symlink(home.file(".ssh/id_ed25519").c_str(), home.file("Links/ordinary.txt").c_str()), 0);
    ASSERT_EQ(::symlink(statement.c_str(), home.file("Links/statement.pdf").c_str()), 0);
    std::string visible = home.write("Documents/animals.txt", "Pangolin sightings\n");

    std::vector<std::string> refusedPaths { statement, home.file("Links/ordinary.txt"), home.file("Links/statement.pdf"), "~/.aws/statement.pdf" };
    for (const auto& secret : secrets) {
        std::string path = home.write(secret.relative, "Made for a test.\n" + secret.key.text);
        refusedPaths.push_back(path);
        refusedPaths.push_back("~/" + secret.relative);
    }

    int id = 1;
    for (const auto& path : refusedPaths) {
        SCOPED_TRACE(path);
        for (const char* tool : { "local_extract_text", "local_pdf_info" }) {
            SCOPED_TRACE(tool);
            auto [text, isError] = server.tool(tool, { { "path", path } }, ++id);
            EXPECT_TRUE(isError);
            EXPECT_EQ(text, sentence(path));
            EXPECT_EQ(text.find("Pangolin"), std::string::npos);
            for (const auto& secret : secrets)
                expectNothingOf(secret.key, secret.marker, text);
        }
    }

    // Each key's own word, the words of the refused files' names, and a word of everything.
    std::vector<std::pair<std::string, std::optional<std::string>>> searches {
        { "Pangolin", std::nullopt }, { "notes", std::nullopt }, { "backup", std::nullopt }, { "Login", std::nullopt },
        { "statement", std::nullopt }, { "id_ed25519", std::nullopt }, { "Made", std::nullopt }, { "test", home.file(".ssh") },
        { "Made", "~/Settings" }, { "ordinary", std::nullopt },
    };
    for (const auto& secret : secrets)
        searches.push_back({ secret.marker, std::nullopt });
    for (const auto& [query, folder] : searches) {
        SCOPED_TRACE(query);
        Json arguments { { "query", query } };
        if (folder)
            arguments["folder"] = *folder;
        auto [text, isError] = server.tool("local_search_files", arguments, ++id);
        EXPECT_FALSE(isError) << text;
        for (const auto& secret : secrets) {
            expectNothingOf(secret.key, secret.marker, text, query);
            EXPECT_EQ(text.find(secret.relative), std::string::npos) << text;
        }
        EXPECT_EQ(text.find(".aws"), std::string::npos) << text;
        EXPECT_EQ(text.find("Links/"), std::string::npos) << text;
        if (query == "Pangolin")
            EXPECT_NE(text.find(visible), std::string::npos) << text;
        else
            EXPECT_EQ(text, "No files found for \"" + query + "\".");
    }
}

}
}
