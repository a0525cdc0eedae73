// Appends must grow the one text in place: building n lines costs O(n).
#include "lib/core/uStringBuilder.h"

#include <benchmark/benchmark.h>

// Builds n SQL-like lines with TStringBuilder for n = 256, 1024, 4096, 16384 and 65536, and asks
// the library to fit the times to O(n). It also times one Format call that writes padded text, a
// grouped two-decimal number and a zero-padded integer.
static void AppendLines(benchmark::State &state)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        TStringBuilder sb;
        for (int i = 0; i < lines; ++i) {
            sb.Append(QStringLiteral("insert into t values ("));
            sb.Append(qint32(i));
            sb.AppendLine(QStringLiteral(")"));
        }
        benchmark::DoNotOptimize(sb.Length());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(AppendLines)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity(benchmark::oN);

static void FormatLine(benchmark::State &state)
{
    const QVariantList args{QStringLiteral("Total"), 1234567.891, 42};
    for (auto _ : state)
        benchmark::DoNotOptimize(Format(QStringLiteral("%-10.10s = %.2n [%.6d]"), args));
}
BENCHMARK(FormatLine);

BENCHMARK_MAIN();
