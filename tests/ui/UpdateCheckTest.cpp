#include "UiTestSupport.h"

#include "ui/Appcast.h"
#include "wrap/curl/HttpClient.h"

#include <QMessageBox>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace nearkit::test {
namespace {

// A one-feed HTTP server on 127.0.0.1 that answers every request with `body`.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string body, int status = 200)
        : m_body(std::move(body))
        , m_status(status)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_socket, 4) != 0)
            throw std::runtime_error("cannot listen");
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/appcast.xml"; }

private:
    void serve()
    {
        while (!m_stopping) {
            int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = ::read(connection, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                request.append(buffer, size_t(got));
            }
            std::string answer = "HTTP/1.1 " + std::to_string(m_status) + " X\r\nContent-Type: application/rss+xml\r\n"
                                 "Content-Length: " + std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
            (void)!::write(connection, answer.data(), answer.size());
            ::close(connection);
        }
    }

    std::string m_body;
    int m_status;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

std::string appcast(std::initializer_list<const char*> versions)
{
    std::string items;
    for (const char* version : versions) {
        items += std::string("<item><title>Nearkit ") + version + "</title><link>https://example.org/nearkit/" + version
            + "</link><enclosure url=\"https://example.org/nearkit-" + version + ".tar.gz\" sparkle:shortVersionString=\""
            + version + "\" length=\"1\" type=\"application/octet-stream\"/></item>";
    }
    return R"(<?xml version="1.0" encoding="utf-8"?><rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><title>Nearkit</title>)"
        + items + "</channel></rss>";
}

using Kind = ui::UpdateCheckResult::Kind;

TEST(UpdateCheck, ReadsTheFeedOverLoopbackAndComparesVersions)
{
    struct Case {
        const char* name;
        std::string body;
        int status;
        Kind kind;
        std::string message;
    };
    const Case cases[] = {
        { "newer version", appcast({ "1.0.0", "1.10.0", "1.9.3" }), 200, Kind::available,
          "Tarsel Nearkit 1.10.0 is available." },
        { "same version", appcast({ "0.9", "1.0.0" }), 200, Kind::upToDate, "Tarsel Nearkit 1.0.0 is the newest version." },
        { "malformed feed", "<rss><channel><item>", 200, Kind::failed,
          "Could not check for updates: the update feed is not valid XML." },
        { "a page that is no appcast", "<html><body>hello</body></html>", 200, Kind::failed,
          "Could not check for updates: the update feed is not an appcast." },
        { "missing feed", "gone", 404, Kind::failed, "Could not check for updates: the server answered with status 404." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LoopbackServer server(testCase.body, testCase.status);
        auto result = ui::checkFeed(server.url(), "1.0.0");
        EXPECT_EQ(result.kind, testCase.kind);
        EXPECT_EQ(result.message().toStdString(), testCase.message);
        if (result.kind == Kind::available) {
            EXPECT_EQ(result.link, "https://example.org/nearkit/1.10.0");
        }
    }
}

TEST(UpdateCheck, ReportsAServerThatIsDownAndAFeedThatIsNotConfigured)
{
    std::string url;
    {
        LoopbackServer server("");
        url = server.url();
    }
    auto down = ui::checkFeed(url, "1.0.0");
    EXPECT_EQ(down.kind, Kind::failed);
    EXPECT_FALSE(down.reason.empty());

    auto notConfigured = ui::checkFeed("", "1.0.0");
    EXPECT_EQ(notConfigured.kind, Kind::notConfigured);
    EXPECT_EQ(notConfigured.message().toStdString(), "Updates are not configured for this build.");
}

TEST(UpdateCheck, ShowsTheResultInADialogWhenTheUserAsks)
{
    LoopbackServer server(appcast({ "2.0" }));
    ui::DirectUpdater updater(server.url(), "1.0.0");
    updater.start();   // prepares only: no check of its own
    EXPECT_EQ(updater.dialog(), nullptr);
    std::optional<ui::UpdateCheckResult> result;
    QObject::connect(&updater, &ui::DirectUpdater::checked, [&](const ui::UpdateCheckResult& r) { result = r; });
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->kind, Kind::available);
    ASSERT_NE(updater.dialog(), nullptr);
    EXPECT_TRUE(updater.dialog()->isVisible());
    EXPECT_EQ(updater.dialog()->text(), "Tarsel Nearkit 2.0 is available.\n\nhttps://example.org/nearkit/2.0");
    updater.dialog()->close();
}

TEST(UpdateCheck, RefusesPlainHttpExceptOnThisMachine)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        { "https://updates.example.org/appcast.xml", true },
        { "http://127.0.0.1:8080/appcast.xml", true },
        { "http://localhost/appcast.xml", true },
        { "http://[::1]:9/appcast.xml", true },
        { "http://updates.example.org/appcast.xml", false },
        { "http://127.0.0.1.example.org/appcast.xml", false },
        { "file:///etc/passwd", false },
        { "ftp://updates.example.org/appcast.xml", false },
        { "updates.example.org/appcast.xml", false },
        { "", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.url);
        EXPECT_EQ(curl::isAllowedUrl(testCase.url), testCase.allowed);
    }
}

TEST(Appcast, FindsTheNewestReleaseAndKeepsOnlySecureLinks)
{
    auto newest = ui::newestRelease(R"(<rss xmlns:sparkle="x"><channel>
        <item><sparkle:shortVersionString>1.2</sparkle:shortVersionString><link>http://insecure.example.org/</link></item>
        <item><enclosure url="https://example.org/1.2.1.tar.gz" sparkle:version="1.2.1"/></item>
        <item><title>no version</title></item>
      </channel></rss>)");
    ASSERT_TRUE(newest);
    EXPECT_EQ(*newest, (ui::AppcastRelease { "1.2.1", "https://example.org/1.2.1.tar.gz" }));

    EXPECT_FALSE(ui::newestRelease("<rss><channel><item><title>x</title></item></channel></rss>"));
    // Entities of a document type are never expanded, so a feed cannot pull in local files.
    auto withEntity = ui::newestRelease(R"(<!DOCTYPE r [<!ENTITY e SYSTEM "file:///etc/passwd">]><rss><channel><item><sparkle:version>&e;</sparkle:version></item></channel></rss>)");
    ASSERT_TRUE(withEntity);
    EXPECT_EQ(withEntity->version, "&e;");
}

TEST(Appcast, ComparesVersionsPartByPart)
{
    struct Case {
        const char* left;
        const char* right;
        int order;
    };
    const Case cases[] = {
        { "1.10", "1.9", 1 },  { "1.2", "1.2.0", -1 }, { "1.2.0", "1.2.0", 0 },
        { "01.2", "1.2", 0 },  { "2.0b1", "2.0b2", -1 }, { "99999999999999999999999", "1", 1 },
        { "", "0", -1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.left) + " vs " + testCase.right);
        EXPECT_EQ(ui::compareVersions(testCase.left, testCase.right), testCase.order);
        EXPECT_EQ(ui::compareVersions(testCase.right, testCase.left), -testCase.order);
    }
}

}
}
