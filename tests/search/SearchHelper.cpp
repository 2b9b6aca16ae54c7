// A process of its own for the search tests, over the index of the HOME it is started with:
//   search <cap-ms>  answers each line of standard input, a query and optionally a tab and a
//                    folder, with one line: the paths found and then the answer's note,
//                    separated by tabs. Ends at the end of input
//                    without running destructors, as a server does, indexers included.
//   busy <query>     searches for `query` again and again until its input ends, as the servers
//                    of other AI apps do.
//   index            runs the tray app's indexer until its input ends; prints "indexing"
//                    once it holds the index's indexer lock.
//   index held       the same, but reading a file in a folder named "held" prints "reading"
//                    and waits there until the process ends, as a file that takes for ever.
#include "search/BackgroundIndexer.h"
#include "search/FileSearch.h"

#include <csignal>
#include <iostream>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace nearkit;

namespace {

bool inputEnded()
{
    pollfd input { 0, POLLIN, 0 };
    return ::poll(&input, 1, 0) > 0;   // readable with nothing to send means closed
}

int answerQueries(std::chrono::milliseconds cap)
{
    FileSearch::Searcher searcher({ cap, FileSearch::kIndexerPatience });
    std::string line;
    while (std::getline(std::cin, line)) {
        size_t tab = line.find('\t');
        std::string query = line.substr(0, tab);
        auto folder = tab == std::string::npos ? std::nullopt : std::optional<std::string>(line.substr(tab + 1));
        auto answer = searcher.search(query, folder, std::nullopt, 100);
        line.clear();
        if (!answer) {
            line = answer.error().description;
        } else {
            for (const auto& hit : answer->hits)
                line += (line.empty() ? "" : "\t") + hit.path;
            if (!answer->note.empty())
                line += (line.empty() ? "" : "\t") + answer->note;
        }
        std::cout << line << std::endl;
    }
    ::_exit(0);
}

}

int main(int argc, char** argv)
{
    // The tests fill the disk with the file-size limit; a real full disk sends no signal.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "search" && argc == 3)
        return answerQueries(std::chrono::milliseconds(std::stoll(argv[2])));
    if (mode == "busy" && argc == 3) {
        while (!inputEnded())
            (void)FileSearch::search(argv[2], std::nullopt, std::nullopt, 5);
        search::stopIndexingInBackground();
        return 0;
    }
    if (mode == "index" && argc <= 3) {
        search::BackgroundIndexer::Settings settings;
        if (argc == 3 && std::string(argv[2]) == "held") {
            settings.reader = [](const std::string& path) {
                if (path.find("/held/") != std::string::npos) {
                    std::cout << "reading\n" << std::flush;   // one write: the other thread prints too
                    while (true)
                        ::pause();
                }
                return search::standardContentReader()(path);
            };
        }
        search::BackgroundIndexer indexer(settings);
        indexer.start();
        bool told = false;
        while (!inputEnded()) {
            if (!told && indexer.isIndexing()) {
                std::cout << "indexing\n" << std::flush;
                told = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::_exit(0);
    }
    std::cerr << "usage: nearkit_search_helper search <cap-ms> | busy <query> | index [held]\n";
    return 2;
}
