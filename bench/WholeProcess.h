// Times whole processes the way a shell's `time` does, from fork to the child's exit, with the
// child's own user and system CPU time: for benchmarks that put one of our programs beside a
// command-line tool doing the same job on the same file. Runs alternate between the two so the
// machine's other load falls on both alike. Header-only; main thread of a benchmark.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/Percentile.h"

namespace bench {

struct ProcessRun {
    double wallMs = 0, cpuMs = 0;
    int exitCode = -1;
};

// Runs `args` (args[0] a path or a name looked up on PATH) with its output thrown away.
inline ProcessRun TimeProcess(const std::vector<std::string>& args) {
    ProcessRun run;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class Series {
public:
    explicit Series(std::string name) : name(std::move(name)) {}
    std::string name;
    std::vector<ProcessRun> runs;
    bool failed = false;

    double Best() const { return Pick(&ProcessRun::wallMs, 0); }
    double MedianWall() const { return Pick(&ProcessRun::wallMs, 0.5); }
    double MedianCpu() const { return Pick(&ProcessRun::cpuMs, 0.5); }

private:
    double Pick(double ProcessRun::*field, double at) const {
        std::vector<double> v;
        for (const ProcessRun& r : runs) v.push_back(r.*field);
        return Percentile(std::move(v), at);
    }
};

// `rounds` runs of each, alternating, after one untimed run of each (files into the page cache).
inline void TimeSideBySide(Series& ours, const std::vector<std::string>& oursArgs, Series& reference,
                           const std::vector<std::string>& referenceArgs, int rounds) {
    ours.failed = TimeProcess(oursArgs).exitCode != 0;
    reference.failed = TimeProcess(referenceArgs).exitCode != 0;
    for (int i = 0; i < rounds && !ours.failed && !reference.failed; ++i) {
        for (auto [series, args] : {std::pair{&ours, &oursArgs}, std::pair{&reference, &referenceArgs}}) {
            const ProcessRun r = TimeProcess(*args);
            series->failed = series->failed || r.exitCode != 0;
            series->runs.push_back(r);
        }
    }
}

// One line per series and the ratios, ours over the reference (and the goal, when there is one).
inline void PrintSideBySide(const char* what, const Series& ours, const Series& reference, double goal) {
    std::printf("%s, whole processes, %zu runs each:\n", what, ours.runs.size());
    for (const Series* s : {&ours, &reference})
        std::printf("  %-34s best %8.1f ms  median %8.1f ms wall, %8.1f ms CPU%s\n", s->name.c_str(),
                    s->Best(), s->MedianWall(), s->MedianCpu(), s->failed ? "  (FAILED)" : "");
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    std::printf("  ratio: best %.2f, median %.2f wall, median %.2f CPU", ratio(ours.Best(), reference.Best()),
                ratio(ours.MedianWall(), reference.MedianWall()),
                ratio(ours.MedianCpu(), reference.MedianCpu()));
    if (goal > 0) std::printf(" (goal <= %.2f)", goal);
    std::printf("\n");
}

}  // namespace bench
