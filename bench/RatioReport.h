#pragma once

// Ratios between benchmarks of one run: a figure measured on a loaded
// machine means little alone, but its ratio to a reference measured beside
// it, in the same process and interleaved with it, holds. Each benchmark's
// time is the best per-iteration real time of its repetitions (by default 5,
// randomly interleaved); the ratios are printed after the usual table.
//
// Run under callgrind, the same program also counts the instructions of each
// benchmark's timed loop (Counted below) and prints the ratios of those
// counts, which do not depend on what else the machine is doing:
//
//     MDFE_BENCH_ITERATIONS=3 valgrind --tool=callgrind build/bench/bench_sign
//
// Callgrind writes one profile part per measured loop beside the default
// output file (callgrind.out.<pid>.<n> in the working folder); the program
// reads them back at its end. Do not rename that file (--callgrind-out-file).

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchratio {

struct Ratio
{
    std::string label;
    std::string numerator;   // benchmark names as printed, e.g. "SendPreparation/extraNFe:0"
    std::string denominator;
    double goal = 0; // the ratio must not exceed it; 0: shown for information
};

inline bool underCallgrind()
{
    return RUNNING_ON_VALGRIND != 0;
}

// The least instruction count per iteration seen for each benchmark: from
// the profile parts of this process, or handed in by a benchmark that counts
// in other processes (recordInstructions).
inline std::map<std::string, double> &instructionCounts()
{
    static std::map<std::string, double> counts;
    return counts;
}

inline void recordInstructions(const std::string &name, double perIteration)
{
    auto [it, inserted] = instructionCounts().emplace(name, perIteration);
    if (!inserted)
        it->second = std::min(it->second, perIteration);
}

// The benchmark's name as the reports print it: "Function/argName:value".
inline std::string nameOf(const char *function, const char *argName, const benchmark::State &state)
{
    return std::string(function) + "/" + argName + ":" + std::to_string(state.range(0));
}

// Put around a benchmark's timed loop: under callgrind the instructions of
// the loop (without its paused parts) become one profile part named after
// the benchmark and its iterations. Elsewhere it only pauses and resumes.
class Counted
{
public:
    Counted(benchmark::State &state, std::string name)
        : m_state(state)
        , m_name(std::move(name))
    {
        if (underCallgrind())
            CALLGRIND_ZERO_STATS;
    }
    ~Counted()
    {
        if (!underCallgrind() || m_state.iterations() == 0)
            return;
        const std::string trigger
            = "bench:" + std::to_string(m_state.iterations()) + ":" + m_name;
        CALLGRIND_DUMP_STATS_AT(trigger.c_str());
    }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

    void pause()
    {
        m_state.PauseTiming();
        if (underCallgrind())
            CALLGRIND_TOGGLE_COLLECT;
    }
    void resume()
    {
        if (underCallgrind())
            CALLGRIND_TOGGLE_COLLECT;
        m_state.ResumeTiming();
    }

private:
    benchmark::State &m_state;
    std::string m_name;
};

// Reads this process's profile parts written by Counted.
inline void readProfileParts()
{
    const std::string prefix = "callgrind.out." + std::to_string(::getpid()) + ".";
    DIR *dir = ::opendir(".");
    if (!dir)
        return;
    const std::string marker = "desc: Trigger: Client Request: bench:";
    while (const dirent *entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.rfind(prefix, 0) != 0)
            continue;
        std::ifstream in(file);
        std::string line, name;
        double iterations = 0;
        double total = -1;
        while (std::getline(in, line)) {
            if (line.rfind(marker, 0) == 0) {
                const std::string rest = line.substr(marker.size());
                const std::size_t colon = rest.find(':');
                if (colon == std::string::npos)
                    break;
                iterations = std::atof(rest.substr(0, colon).c_str());
                name = rest.substr(colon + 1);
            } else if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
                total = std::atof(line.substr(line.find(':') + 1).c_str());
            }
        }
        if (!name.empty() && iterations > 0 && total >= 0)
            recordInstructions(name, total / iterations);
    }
    ::closedir(dir);
}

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

    // Prints each ratio of wall-clock times and, when counted, of
    // instructions; false when one is missing or above its goal.
    bool printRatios(const std::vector<Ratio> &ratios) const
    {
        bool allMet = printTable("ratio (wall-clock, best of the repetitions)", m_best, ratios);
        if (!instructionCounts().empty()) {
            allMet = printTable("ratio (instructions, callgrind, least of the repetitions)",
                                instructionCounts(), ratios)
                     && allMet;
            std::printf("\n%-56s %16s\n", "instructions per iteration", "Ir");
            for (const auto &[name, count] : instructionCounts())
                std::printf("%-56s %16.0f\n", name.c_str(), count);
        }
        std::fflush(stdout);
        return allMet;
    }

private:
    static bool printTable(const char *title, const std::map<std::string, double> &figures,
                           const std::vector<Ratio> &ratios)
    {
        bool allMet = true;
        std::printf("\n%-72s %8s %8s\n", title, "value", "goal");
        for (const Ratio &r : ratios) {
            const auto num = figures.find(r.numerator);
            const auto den = figures.find(r.denominator);
            if (num == figures.end() || den == figures.end() || den->second <= 0) {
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
        return allMet;
    }

    std::map<std::string, double> m_best;
};

// Applied to every benchmark of a ratio: MDFE_BENCH_ITERATIONS=N fixes the
// iterations of each run, so that a run under callgrind measures a known
// number of iterations, free of the calibration runs Google Benchmark makes.
inline void fixedIterations(benchmark::internal::Benchmark *b)
{
    if (const char *n = std::getenv("MDFE_BENCH_ITERATIONS"); n && std::atoll(n) > 0)
        b->Iterations(benchmark::IterationCount(std::atoll(n)));
}

// Runs the benchmarks with repetitions interleaved unless the command line
// says otherwise (under callgrind 2 repetitions: the least count only needs
// a second run to be free of first-use costs), then prints the ratios. The
// exit code stays 0: a ratio over its goal is reported, not treated as a
// failure of the program.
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
    static char repetitionsCounted[] = "--benchmark_repetitions=2";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitionsGiven)
        args.push_back(underCallgrind() ? repetitionsCounted : repetitions);
    if (!interleavingGiven)
        args.push_back(interleaving);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (underCallgrind())
        readProfileParts();
    reporter.printRatios(ratios);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchratio
