#include "support/PdfFixtures.h"
#include "extract/TextExtractor.h"
#include "extract/FileTypes.h"
#include "pdf/PdfInfo.h"
#include "support/FakeKeys.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <unistd.h>

namespace nearkit::TextExtractor {
namespace {

using test::TempFolder;

constexpr Budget kBudget { 40000, 40.0 };

// A temporary home whose configuration and data folders are not the defaults, so that both the
// XDG folders and the defaults under the home folder are tried.
class CredentialFilesTest : public ::testing::Test {
protected:
    CredentialFilesTest()
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" }) {
            const char* value = std::getenv(name);
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        ::setenv("HOME", m_home.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_home.file("xdg-config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_home.file("xdg-data").c_str(), 1);
    }
    ~CredentialFilesTest() override
    {
        for (const auto& [name, value] : m_saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

    std::string put(const std::string& relative, std::string_view bytes) { return m_home.write(relative, bytes); }
    // A symbolic link in ~/Documents, an ordinary folder, to `target`.
    std::string linkTo(const std::string& target)
    {
        std::string link = m_home.file("Documents/link-" + std::to_string(++m_links));
        std::filesystem::create_directories(m_home.file("Documents"));
        EXPECT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        return link;
    }

    void expectRefused(const std::string& path, std::string_view secret)
    {
        SCOPED_TRACE(path);
        auto read = extract(path, std::nullopt, Ocr::Off, kBudget);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().description, "This file holds credentials, which Nearkit does not read: " + path + ".");
        EXPECT_EQ(read.error().description.find(secret), std::string::npos);
    }

    TempFolder m_home;

private:
    std::map<std::string, std::optional<std::string>> m_saved;
    int m_links = 0;
};

TEST_F(CredentialFilesTest, RefusesEveryStoreByItsPathThroughALinkAndWithATilde)
{
    const char* stores[] = {
        ".ssh/id_ed25519",
        ".ssh/config",
        ".gnupg/private-keys-v1.d/0123ABCD.key",
        ".aws/credentials",
        ".azure/msal_token_cache.json",
        "xdg-config/gcloud/credentials.db",
        ".config/gcloud/access_tokens.db",
        ".kube/config",
        ".docker/config.json",
        ".netrc",
        ".pgpass",
        ".git-credentials",
        "xdg-config/git/credentials",
        ".password-store/mail/work.gpg",
        "xdg-data/keyrings/login.keyring",
        ".local/share/keyrings/login.keyring",
        ".mozilla/firefox/abc.default-release/logins.json",
        "xdg-config/google-chrome/Default/Login Data",
        "xdg-config/chromium/Default/Cookies",
        "xdg-config/BraveSoftware/Brave-Browser/Default/Login Data",
        "xdg-config/microsoft-edge/Default/Web Data",
    };
    for (const char* store : stores) {
        // No armour: the place alone must refuse it.
        std::string secret = "secret_access_key = FakeStoreSecret" + std::to_string(std::hash<std::string> {}(store));
        std::string path = put(store, secret + "\n");
        expectRefused(path, secret);
        expectRefused("~/" + std::string(store), secret);
        expectRefused(linkTo(path), secret);
    }

    test::PdfBuilder builder;
    builder.addTextPage({ "Account keys" });
    put(".aws/statement.pdf", builder.build());
    auto info = pdfInfo("~/.aws/statement.pdf", readableKinds());
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().description, "This file holds credentials, which Nearkit does not read: ~/.aws/statement.pdf.");
}

TEST_F(CredentialFilesTest, RefusesAStoreThatIsItselfALinkToAnotherDisk)
{
    TempFolder elsewhere;
    std::string key = elsewhere.write("ssh/id_rsa", test::fakeKey("RSA PRIVATE KEY", "Elsewhere").text);
    std::string config = elsewhere.write("ssh/config", "Host work\n  IdentityFile ~/.ssh/id_rsa\n");
    ASSERT_EQ(::symlink(elsewhere.file("ssh").c_str(), m_home.file(".ssh").c_str()), 0);
    expectRefused("~/.ssh/config", "IdentityFile");
    expectRefused(linkTo(config), "IdentityFile");
    expectRefused(linkTo(key), "FakeElsewhere");
}

TEST_F(CredentialFilesTest, RefusesAPrivateKeyUnderAnOrdinaryName)
{
    const std::pair<std::string, test::FakeKey> keys[] = {
        { "Documents/notes.txt", test::fakeKey("OPENSSH PRIVATE KEY", "Notes") },
        { "Projects/deploy.pem", test::fakeKey("RSA PRIVATE KEY", "Deploy") },
        { "Downloads/backup", test::fakeKey("PGP PRIVATE KEY BLOCK", "Backup", "Version: GnuPG v2\n\n") },
        { "Documents/old laptop/key.txt", test::fakeKey("ENCRYPTED PRIVATE KEY", "Report") },
    };
    for (const auto& [relative, key] : keys) {
        std::string path = put(relative, "Made for a test.\n" + key.text);
        expectRefused(path, key.lines[0]);
        expectRefused(linkTo(path), key.lines[0]);
    }
    auto serviceAccount = test::fakeKey("PRIVATE KEY", "Cloud");
    std::string json = R"({"type": "service_account", "private_key": "-----BEGIN PRIVATE KEY-----\n)" + serviceAccount.lines[0] + R"(\n-----END PRIVATE KEY-----\n"})";
    expectRefused(put("Downloads/project-1234.json", json), serviceAccount.lines[0]);
}

TEST_F(CredentialFilesTest, ReadsWhatOnlyLooksLikeACredential)
{
    auto certificate = test::fakeKey("CERTIFICATE", "Certificate");
    const std::pair<std::string, std::string> files[] = {
        { ".ssh/id_ed25519.pub", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIFakePublicKeyForTheTestOnly user@host\n" },
        { ".ssh/known_hosts", "example.org ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIFakeHostKeyForTheTestOnly\n" },
        { ".bashrc", "export EDITOR=vi\n" },
        { "Documents/ssh-howto.md",
            "Never share your PRIVATE KEY. It starts like this:\n-----BEGIN OPENSSH PRIVATE KEY-----\n...\n" },
        { "Documents/server.crt", certificate.text },
        { "xdg-config/git/config", "[user]\n\tname = Tester\n" },
        { ".docker/daemon.json", "{\"debug\": true}\n" },
    };
    for (const auto& [relative, text] : files) {
        SCOPED_TRACE(relative);
        std::string path = put(relative, text);
        for (const std::string& spelling : { path, "~/" + relative, linkTo(path) }) {
            auto read = extract(spelling, std::nullopt, Ocr::Off, kBudget);
            ASSERT_TRUE(read) << read.error().description;
            EXPECT_EQ(read->text, text);
        }
    }
}

}
}
