// Cost of the answer cut: the token-aware walk beside the plain character walk it replaces.
// Run: build/bench/nearkit_bench_answer_cut
#include "mcp/TokenEstimate.h"
#include "wrap/icu/Graphemes.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string repeated(std::string_view pattern, size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += pattern;
    return text;
}

const std::string& sample(int64_t which)
{
    static const std::string english = repeated(
        "My grandmother would sit by the kitchen window with a cup of warm barley tea and watch the hill wake up. ", 1 << 20);
    static const std::string korean = repeated(
        "할머니는 부엌 창문 앞에 앉아 따뜻한 보리차를 마시며 언덕이 깨어나는 모습을 말없이 바라보곤 하셨다. ", 1 << 20);
    return which == 0 ? english : korean;
}

void characterCut(benchmark::State& state)
{
    const std::string& text = sample(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(nearkit::icu::prefixOfGraphemes(text, 40000));
}

void tokenAwareCut(benchmark::State& state)
{
    const std::string& text = sample(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(nearkit::mcp::keptForAnswer(text, { 40000, 22000 }));
}

// 0: 1 MB of English (both walks stop at 40000 characters); 1: 1 MB of Korean (the token
// bound stops the new walk far earlier).
BENCHMARK(characterCut)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(tokenAwareCut)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
