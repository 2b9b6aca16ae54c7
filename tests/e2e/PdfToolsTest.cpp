#include "McpSession.h"
#include "support/PdfBuilder.h"
#include "support/TableFixtures.h"

#include <gtest/gtest.h>

namespace nearkit::test {
namespace {

TEST(PdfTools, ExtractTextAnswersWithHeaderAndText)
{
    TempFolder home;
    PdfBuilder builder;
    builder.addTextPage({ "First page text, long enough" });
    builder.addTextPage({ "Second page text, long enough" });
    home.write("Documents/two.pdf", builder.build());
    Server server(home);

    auto [text, isError] = server.tool("local_extract_text", { { "path", "~/Documents/two.pdf" } });
    EXPECT_FALSE(isError);
    EXPECT_TRUE(text.starts_with("[pdf-text, pages 1-2 of 2, 89 characters, ")) << text;
    EXPECT_TRUE(text.ends_with(" s]\n--- page 1 ---\nFirst page text, long enough\n\n--- page 2 ---\nSecond page text, long enough")) << text;

    auto [one, oneError] = server.tool("local_extract_text", { { "path", "~/Documents/two.pdf" }, { "pages", 2 } });
    EXPECT_FALSE(oneError);
    EXPECT_TRUE(one.ends_with("]\nSecond page text, long enough")) << one;

    const std::pair<Json, std::string> failures[] = {
        { { { "path", "~/Documents/none.pdf" } }, "File not found: ~/Documents/none.pdf" },
        { { { "path", "~/Documents/two.pdf" }, { "pages", "3" } }, "The file has 2 pages; page 3 does not exist." },
        { { { "path", "~/Documents" } }, "This is a folder, not a file: ~/Documents. Use local_search_files with folder to find files in it." },
    };
    for (const auto& [arguments, sentence] : failures) {
        SCOPED_TRACE(sentence);
        auto [failure, failed] = server.tool("local_extract_text", arguments);
        EXPECT_TRUE(failed);
        EXPECT_EQ(failure, sentence);
    }
}

TEST(PdfTools, ExtractTextReadsTablesRowByRow)
{
    TempFolder home;
    LayoutFixture invoice = invoiceFixture();
    home.write("invoice.pdf", invoice.pdf);
    Server server(home);
    auto [text, isError] = server.tool("local_extract_text", { { "path", "~/invoice.pdf" } });
    EXPECT_FALSE(isError);
    for (const char* row : { "\nDescription\tQty\tUnit price\tAmount\n", "\nSoftware licence (annual, 5 seats)\t5\t99.00\t495.00\n",
             "\nTotal\t3,564.55\n" }) {
        EXPECT_NE(text.find(row), std::string::npos) << row << " in " << text;
    }
}

TEST(PdfTools, AFifoNamedLikeAPdfNeverBlocksTheServer)
{
    TempFolder home;
    ASSERT_EQ(mkfifo(home.file("x.pdf").c_str(), 0600), 0);
    Server server(home);
    auto [text, isError] = server.tool("local_extract_text", { { "path", home.file("x.pdf") } });
    EXPECT_TRUE(isError);
    EXPECT_EQ(text, "Could not open the file: " + home.file("x.pdf"));
}

TEST(PdfTools, LongPdfStopsEarlyAndNamesTheRest)
{
    TempFolder home;
    PdfBuilder builder;
    for (int page = 1; page <= 60; ++page)
        builder.addTextPage(std::vector<std::string>(13, std::string(76, 'a')));   // 1000 characters a page
    home.write("long.pdf", builder.build());
    Server server(home);
    auto [text, isError] = server.tool("local_extract_text", { { "path", home.file("long.pdf") } });
    EXPECT_FALSE(isError);
    // 40 pages of text plus their markers pass the output limit: the cut falls in page 40.
    EXPECT_TRUE(text.starts_with("[pdf-text, pages 1-40 of 60, 40709 characters, ")) << text.substr(0, 100);
    EXPECT_TRUE(text.ends_with("\n\n[Cut at 40000 characters to fit the client's tool output limit. Read the rest with pages \"40-60\".]"));
}

TEST(PdfTools, PdfInfoIsPrettySortedJson)
{
    TempFolder home;
    PdfBuilder builder;
    builder.addTextPage({ "short" });
    int info = builder.add("<< /Title (Plan/2024) >>");
    builder.addToTrailer("/Info " + std::to_string(info) + " 0 R");
    std::string bytes = builder.build();
    std::string path = home.write("plan.pdf", bytes);
    Server server(home);
    auto [text, isError] = server.tool("local_pdf_info", { { "path", "~/plan.pdf" } });
    EXPECT_FALSE(isError);
    EXPECT_EQ(text, "{\n  \"bytes\" : " + std::to_string(bytes.size()) + ",\n  \"first_pages_without_text_layer\" : \"1 of 1\",\n  \"pages\" : 1,\n  \"path\" : \""
            + path + "\",\n  \"title\" : \"Plan/2024\"\n}");

    auto [failure, failed] = server.tool("local_pdf_info", { { "path", "~/notes.txt" } });
    EXPECT_TRUE(failed);
    EXPECT_EQ(failure, "File not found: ~/notes.txt");
}

TEST(PdfTools, CancellingALongCallSendsNoAnswer)
{
    TempFolder home;
    PdfBuilder builder;
    for (int page = 0; page < 3000; ++page)
        builder.addPage("", "0 0 300 300");   // nothing to read: every page goes to OCR
    home.write("scan.pdf", builder.build());
    Server server(home);
    ASSERT_TRUE(server.process().write(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"local_extract_text","arguments":{"path":"~/scan.pdf","pages":"1-500"}}})" "\n"));
    ASSERT_TRUE(server.process().write(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})" "\n"));
    Json pong = server.call(R"({"jsonrpc":"2.0","id":8,"method":"ping"})");
    EXPECT_EQ(pong["id"], 8);
    // Whatever the process writes until it ends: call 7 is never answered.
    server.process().closeInput();
    EXPECT_EQ(server.process().readRemaining(), "");
    EXPECT_EQ(server.process().wait(), 0);
}

}
}
