#include "base/CredentialFiles.h"

#include "support/FakeKeys.h"

#include <gtest/gtest.h>

namespace nearkit::CredentialFiles {
namespace {

TEST(CredentialFiles, TellsAPrivateKeyFromTextsThatOnlyTalkAboutOne)
{
    std::string prose(5000, 'x');
    struct Case {
        const char* name;
        std::string start;
        bool key;
    };
    const Case cases[] = {
        { "OpenSSH", test::fakeKey("OPENSSH PRIVATE KEY", "q").text, true },
        { "PKCS #1", test::fakeKey("RSA PRIVATE KEY", "q").text, true },
        { "PKCS #8", test::fakeKey("PRIVATE KEY", "q").text, true },
        { "EC", test::fakeKey("EC PRIVATE KEY", "q").text, true },
        { "encrypted PKCS #8", test::fakeKey("ENCRYPTED PRIVATE KEY", "q").text, true },
        { "encrypted PEM with headers",
            test::fakeKey("RSA PRIVATE KEY", "q", "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,0011223344556677\n\n").text, true },
        { "PGP with a version header", test::fakeKey("PGP PRIVATE KEY BLOCK", "q", "Version: GnuPG v2\n\n").text, true },
        { "CRLF line ends", "-----BEGIN RSA PRIVATE KEY-----\r\nMIIEowIBAAKCAQEAxyz0123456789+/\r\n", true },
        { "in a JSON string", R"({"type": "service_account", "private_key": "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n"})", true },
        { "after 5,000 bytes of text", prose + "\n" + test::fakeKey("OPENSSH PRIVATE KEY", "q").text, true },
        { "armour at the end of the window", prose + "\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl", true },
        { "the words in prose", "Keep the PRIVATE KEY file to yourself; a BEGIN PRIVATE KEY line starts it.", false },
        { "an armour with a placeholder", "Your key looks like this:\n-----BEGIN RSA PRIVATE KEY-----\n...\n-----END RSA PRIVATE KEY-----\n", false },
        { "an armour with a placeholder in angle brackets", "-----BEGIN OPENSSH PRIVATE KEY-----\n<your key here>\n", false },
        { "certificate", test::fakeKey("CERTIFICATE", "q").text, false },
        { "public key", test::fakeKey("PUBLIC KEY", "q").text, false },
        { "PGP public key", test::fakeKey("PGP PUBLIC KEY BLOCK", "q").text, false },
        { "OpenSSH public key line", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIFakeFakeFakeFakeFakeFakeFakeFakeFake user@host\n", false },
        { "a label in lower case", "-----BEGIN rsa private key-----\nMIIEowIBAAKCAQEAxyz0123456789+/\n", false },
        { "an unfinished armour", "-----BEGIN RSA PRIVATE KEY", false },
        { "empty", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(holdsPrivateKey(c.start), c.key);
    }
}

TEST(CredentialFiles, FindsTheStoresOfTheConfigurationAndDataFoldersUnderTheXdgFoldersAndTheirDefaults)
{
    auto places = storePlaces({ "/home/u", "/home/u/xdg-config", "/srv/data" });
    struct Case {
        const char* path;
        bool refused;
    };
    const Case cases[] = {
        { "/home/u/.ssh", true },
        { "/home/u/.ssh/id_ed25519", true },
        { "/home/u/.ssh/config", true },
        { "/home/u/.ssh/id_ed25519.pub", false },
        { "/home/u/.ssh/known_hosts", false },
        { "/home/u/.ssh/.pub", true },
        { "/home/u/.sshkeys/notes.txt", false },
        { "/home/u/xdg-config/gcloud/credentials.db", true },
        { "/home/u/.config/gcloud/credentials.db", true },
        { "/home/u/xdg-config/google-chrome/Default/Login Data", true },
        { "/home/u/.config/BraveSoftware/Brave-Browser/Default/Cookies", true },
        { "/home/u/xdg-config/git/credentials", true },
        { "/home/u/xdg-config/git/config", false },
        { "/srv/data/keyrings/login.keyring", true },
        { "/home/u/.local/share/keyrings/login.keyring", true },
        { "/home/u/.docker/config.json", true },
        { "/home/u/.docker/daemon.json", false },
        { "/home/u/.netrc", true },
        { "/home/u/.netrc.d/notes", false },
        { "/home/u/.bashrc", false },
        { "/home/u/Documents/.ssh/notes.txt", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(inStore(c.path, places), c.refused);
    }
}

}
}
