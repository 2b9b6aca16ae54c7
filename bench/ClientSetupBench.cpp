// bench/run-setup runs it.
// A configuration of the shape Claude Code keeps in .claude.json: a project map with a chat
// history per project, and our entry among the top-level servers.
#include "setup/ClientSetup.h"

#include "base/Paths.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace nearkit;

namespace {

const std::string kExe = "/Applications/Nearkit.app/Contents/MacOS/Nearkit";

// A temporary home with an executable stand-in claude and a .claude.json of about `megabytes`.
class Home {
public:
    explicit Home(int megabytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "nearkit-bench-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
        makeFolders(m_path + "/.local/bin");
        std::ofstream(m_path + "/.local/bin/claude") << "#!/bin/sh\n";
        chmod((m_path + "/.local/bin/claude").c_str(), 0755);

        Json config = Json::object();
        Json history = Json::array();
        for (int i = 0; i < 20; ++i)
            history.push_back({ { "display", std::string(200, 'x') }, { "pastedContents", Json::object() } });
        for (int project = 0; project < megabytes * 200; ++project)
            config["projects"]["/Users/me/project-" + std::to_string(project)] = { { "history", history }, { "mcpServers", Json::object() } };
        config["mcpServers"] = ClientSetup::mergedServers(Json(), kExe);
        m_config = ClientSetup::configFile(ClientSetup::Client::claudeCode, ClientSetup::Places::insideHome(m_path));
        std::ofstream(m_config) << config.dump();
    }
    ~Home() { std::filesystem::remove_all(m_path); }

    const std::string& path() const { return m_path; }
    const std::string& config() const { return m_config; }

private:
    std::string m_path;
    std::string m_config;
};

void statusOfClaudeCode(benchmark::State& state)
{
    Home home(static_cast<int>(state.range(0)));
    auto places = ClientSetup::Places::insideHome(home.path());
    for (auto _ : state) {
        auto status = ClientSetup::status(ClientSetup::Client::claudeCode, places, kExe);
        if (status != ClientSetup::Status::added())
            state.SkipWithError("not added");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(*fileSize(home.config())));
}
BENCHMARK(statusOfClaudeCode)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void writeConfig(benchmark::State& state)
{
    Home home(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!ClientSetup::writeConfig(home.config(), kExe))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(*fileSize(home.config())));
}
BENCHMARK(writeConfig)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}
