#pragma once

// Ratios between benchmarks of one run: a figure measured on a loaded
// machine means little alone, but its ratio to a reference measured beside
// it, in the same process and interleaved with it, holds. Each benchmark's
// time is the best per-iteration real time of its repetitions (by default 5,
// randomly interleaved); the ratios are printed after the usual table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

struct Ratio
{
    std::string label;
    std::string numerator;   // benchmark names as printed, e.g. "SendPreparation/extraNFe:0"
    std::string denominator;
    double goal = 0; // the ratio must not exceed it; 0: shown for information
};

class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            // Named without the iterations a fixed count adds to the name.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            auto [it, inserted] = m_best.emplace(name, seconds);
            if (!inserted)
                it->second = std::min(it->second, seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints each ratio; false when one is missing or above its goal.
    bool printRatios(const std::vector<Ratio> &ratios) const
    {
        bool allMet = true;
        std::printf("\n%-72s %8s %8s\n", "ratio (best of the repetitions)", "value", "goal");
        for (const Ratio &r : ratios) {
            const auto num = m_best.find(r.numerator);
            const auto den = m_best.find(r.denominator);
            if (num == m_best.end() || den == m_best.end() || den->second <= 0) {
                std::printf("%-72s %8s %7.2fx\n", r.label.c_str(), "n/a", r.goal);
                allMet = false;
                continue;
            }
            const double value = num->second / den->second;
            if (r.goal <= 0) {
                std::printf("%-72s %7.2fx %8s\n", r.label.c_str(), value, "-");
                continue;
            }
            const bool met = value <= r.goal;
            allMet = allMet && met;
            std::printf("%-72s %7.2fx %7.2fx%s\n", r.label.c_str(), value, r.goal,
                        met ? "" : "  over");
        }
        std::fflush(stdout);
        return allMet;
    }

private:
    std::map<std::string, double> m_best;
};

// Applied to every benchmark of a ratio: MDFE_BENCH_ITERATIONS=N fixes the
// iterations of each run, so that two runs under callgrind with different N
// give the instruction count of N iterations by difference, free of set-up
// and of the time other programs take on a loaded machine.
inline void fixedIterations(benchmark::internal::Benchmark *b)
{
    if (const char *n = std::getenv("MDFE_BENCH_ITERATIONS"); n && std::atoll(n) > 0)
        b->Iterations(benchmark::IterationCount(std::atoll(n)));
}

// Runs the benchmarks with repetitions interleaved unless the command line
// says otherwise, then prints the ratios. The exit code stays 0: a ratio
// over its goal is reported, not treated as a failure of the program.
inline int run(int argc, char **argv, const std::vector<Ratio> &ratios)
{
    std::vector<char *> args(argv, argv + argc);
    bool repetitionsGiven = false;
    bool interleavingGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        repetitionsGiven |= arg.rfind("--benchmark_repetitions", 0) == 0;
        interleavingGiven |= arg.rfind("--benchmark_enable_random_interleaving", 0) == 0;
    }
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitionsGiven)
        args.push_back(repetitions);
    if (!interleavingGiven)
        args.push_back(interleaving);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(ratios);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchratio
