// The real time per iteration of every finished run, by benchmark name, so a benchmark
// program can print its goal lines (ratios to a memcpy in the same run, figures against
// goals) once the runs are over.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RunTimesReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of a run in its own unit; -1 when it did not run.
    double at(const std::string& name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? -1 : it->second;
    }

protected:
    std::map<std::string, double> times;
};

// Runs the benchmarks the command line names through the reporter, then prints the
// program's goal lines; 1 when the command line holds an argument the library does not know.
template <class Reporter, class PrintLines>
int runAndReport(int& argc, char** argv, Reporter& reporter, PrintLines printLines)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printLines();
    benchmark::Shutdown();
    return 0;
}
