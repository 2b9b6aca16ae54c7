// Start-up and round-trip figures of an MCP server over stdio, measured side by side with a
// reference server in the same run: spawn → `initialize` answer, pipelined `ping` round trips per
// second, idle and peak resident memory. Usage: bench_startup RUNS -- CMD… [--vs CMD…]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double initializeMs = 0;
    double pingsPerSecond = 0;
    double idleRssMb = 0;
    double peakRssMb = 0;
};

struct Child {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    std::string buffer;

    explicit Child(const std::vector<std::string>& command)
    {
        int in[2], out[2];
        if (pipe(in) || pipe(out))
            std::exit(2);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (auto& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", argv[0]);
            std::exit(2);
        }
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
    }

    void send(const std::string& text)
    {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(input, text.data() + done, text.size() - done);
            if (n <= 0)
                std::exit(3);
            done += static_cast<size_t>(n);
        }
    }

    std::string line()
    {
        while (true) {
            size_t newline = buffer.find('\n');
            if (newline != std::string::npos) {
                std::string result = buffer.substr(0, newline);
                buffer.erase(0, newline + 1);
                return result;
            }
            char chunk[65536];
            ssize_t n = read(output, chunk, sizeof chunk);
            if (n <= 0) {
                std::fprintf(stderr, "server ended early\n");
                std::exit(3);
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    double rssMb(const char* field)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        while (status >> key) {
            if (key == field) {
                double kb;
                status >> kb;
                return kb / 1024.0;
            }
            status.ignore(4096, '\n');
        }
        return 0;
    }

    void finish()
    {
        close(input);
        int status;
        waitpid(pid, &status, 0);
        close(output);
    }
};

Figures measure(const std::vector<std::string>& command, int pings)
{
    Figures figures;
    auto start = Clock::now();
    Child child(command);
    child.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})" "\n");
    child.line();
    figures.initializeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    child.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");

    std::string batch;
    for (int i = 1; i <= pings; ++i)
        batch += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"ping"})" "\n";
    auto pingStart = Clock::now();
    child.send(batch);
    for (int i = 0; i < pings; ++i)
        child.line();
    figures.pingsPerSecond = pings / std::chrono::duration<double>(Clock::now() - pingStart).count();
    usleep(200 * 1000);   // let start-up work settle before reading idle memory
    figures.idleRssMb = child.rssMb("VmRSS:");
    figures.peakRssMb = child.rssMb("VmHWM:");
    child.finish();
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: %s RUNS -- CMD... [--vs CMD...]\n", argv[0]);
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[1]));
    std::vector<std::string> ours, reference;
    auto* target = &ours;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vs") == 0)
            target = &reference;
        else
            target->push_back(argv[i]);
    }
    constexpr int kPings = 1000;
    std::vector<Figures> a, b;
    measure(ours, kPings);   // warm the file cache for both
    if (!reference.empty())
        measure(reference, kPings);
    for (int run = 0; run < runs; ++run) {
        a.push_back(measure(ours, kPings));
        if (!reference.empty())
            b.push_back(measure(reference, kPings));
    }
    auto column = [](const std::vector<Figures>& all, double Figures::*field) {
        std::vector<double> values;
        for (auto& f : all)
            values.push_back(f.*field);
        return median(values);
    };
    struct Row {
        const char* name;
        double Figures::*field;
        bool higherIsBetter;
    } rows[] = {
        { "spawn -> initialize (ms)", &Figures::initializeMs, false },
        { "pipelined pings per second", &Figures::pingsPerSecond, true },
        { "idle RSS (MB)", &Figures::idleRssMb, false },
        { "peak RSS (MB)", &Figures::peakRssMb, false },
    };
    std::printf("medians of %d runs\n%-30s %12s", runs, "", "nearkit");
    if (!reference.empty())
        std::printf(" %12s %14s", "reference", "advantage");
    std::printf("\n");
    for (auto& row : rows) {
        double ourValue = column(a, row.field);
        std::printf("%-30s %12.2f", row.name, ourValue);
        if (!reference.empty()) {
            double theirs = column(b, row.field);
            double advantage = row.higherIsBetter ? ourValue / theirs : theirs / ourValue;
            std::printf(" %12.2f %13.1fx", theirs, advantage);
        }
        std::printf("\n");
    }
    return 0;
}
