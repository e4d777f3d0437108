#pragma once

// What the benchmarks measure around a call on the event loop: the time it takes, the largest
// stall of the loop meanwhile (seen by a 1 ms repeating timer), and the process's resident memory.
#include "tests/support/server_thread.h"

#include <QAbstractEventDispatcher>
#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ksbench {

// The application of the benchmark program, made on first use under the given name.
inline QCoreApplication& application(const char* name = "kestrand_bench") {
    static std::string programName = name;
    static int argc = 1;
    static char* argv[] = {programName.data(), nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A field of /proc/self/status in KiB: "VmRSS:" for the resident size now, "VmHWM:" for its peak.
inline qint64 statusKib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Sets the peak of resident memory back to what is resident now.
inline void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Keeps the calling thread, and every thread it starts meanwhile, on one processor (the first this
// process may use), for figures given "on one core"; the earlier set comes back when it goes.
class OneCore {
public:
    OneCore() {
        CPU_ZERO(&before_);
        if (sched_getaffinity(0, sizeof before_, &before_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &before_)) continue;
            CPU_SET(cpu, &one);
            break;
        }
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore() {
        if (pinned_) sched_setaffinity(0, sizeof before_, &before_);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;
    bool pinned() const { return pinned_; }

private:
    cpu_set_t before_;
    bool pinned_ = false;
};

// Figures gathered over every run of a benchmark and reported once they are over: the mean of each
// run's figure, or the worst of them where the worst case is what counts.
class RunFigures {
public:
    void mean(const std::string& name, double value) { sums_[name] += value; }
    void worst(const std::string& name, double value) {
        const auto [at, made] = worst_.try_emplace(name, value);
        if (!made) at->second = std::max(at->second, value);
    }
    void report(benchmark::State& state) const {
        for (const auto& [name, sum] : sums_) state.counters[name] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
        for (const auto& [name, value] : worst_) state.counters[name] = value;
    }

private:
    std::map<std::string, double> sums_;
    std::map<std::string, double> worst_;
};

struct Watched {
    qint64 callNs = 0;   // from the call's start until its task completed
    qint64 maxGapNs = 0; // the longest the event loop went without turning
    // The most processor time this thread spent between two turns of the loop: the longest gap
    // without the time other processes held the core, so that it stands up under load.
    qint64 maxBusyNs = 0;
    qint64 callCpuNs = 0; // the processor time this thread spent from the call's start until its task completed
    bool done = false;   // false when the time-out ended the wait
};

// Runs the event loop until `condition` holds or the time-out ends, checking it each time the loop
// is about to sleep: unlike a polling wait, the wait itself adds next to nothing to the processor
// time of the thread, so a measure of that time is the program's own work.
inline bool waitQuietly(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    if (condition()) return true;
    QEventLoop loop;
    const QMetaObject::Connection check =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (condition()) loop.quit();
        });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(check);
    return condition();
}

// The processor time this thread has used.
inline qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The monotonic clock, as perf stamps its samples with `-k CLOCK_MONOTONIC`.
inline qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The processor time every thread of this process has used.
inline qint64 processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Starts `call` (which gives a QCoro::Task) under a 1 ms repeating timer and runs the event loop
// until its task completes or `timeout` passes. The start and the end count as ticks.
template <typename Call>
Watched runWatched(Call call, std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
    Watched watched;
    QElapsedTimer elapsed;
    qint64 lastNs = 0;
    const qint64 startCpuNs = threadCpuNs();
    qint64 lastCpuNs = startCpuNs;
    // With KS_BENCH_HOLDS_MS set, every wait of the loop that took more processor time than that is
    // printed with its start and end on the monotonic clock, so that the samples of
    // `perf record -k CLOCK_MONOTONIC` in between show what held the thread.
    static const qint64 printedHoldNs = qEnvironmentVariableIntValue("KS_BENCH_HOLDS_MS") * qint64(1'000'000);
    qint64 lastMonotonicNs = monotonicNs();
    const auto fired = [&] {
        const qint64 now = elapsed.nsecsElapsed();
        const qint64 cpuNow = threadCpuNs();
        watched.maxGapNs = std::max(watched.maxGapNs, now - lastNs);
        watched.maxBusyNs = std::max(watched.maxBusyNs, cpuNow - lastCpuNs);
        if (printedHoldNs > 0) {
            const qint64 monotonicNow = monotonicNs();
            if (cpuNow - lastCpuNs >= printedHoldNs)
                std::fprintf(stderr, "hold %.6f %.6f busy %.3f ms\n", double(lastMonotonicNs) / 1e9, double(monotonicNow) / 1e9,
                             double(cpuNow - lastCpuNs) / 1e6);
            lastMonotonicNs = monotonicNow;
        }
        lastNs = now;
        lastCpuNs = cpuNow;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, fired);
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    const auto run = [&]() -> QCoro::Task<void> {
        co_await call();
        watched.callNs = elapsed.nsecsElapsed();
        watched.callCpuNs = threadCpuNs() - startCpuNs;
        watched.done = true;
        loop.quit();
    };
    elapsed.start();
    ticker.start();
    auto task = run();
    if (!watched.done) loop.exec();
    fired();
    return watched;
}

// A watched run of a task together with the memory it took: how far the resident high-water mark
// rose over what was resident before it ("peakKib").
struct WatchedTask : Watched {
    qint64 peakKib = 0;
};

inline WatchedTask runTaskWatched(QCoro::Task<void> task, std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
    resetPeak();
    const qint64 beforeKib = statusKib("VmRSS:");
    WatchedTask watched;
    static_cast<Watched&>(watched) = runWatched([&task] { return std::move(task); }, timeout);
    watched.peakKib = statusKib("VmHWM:") - beforeKib;
    return watched;
}

// The worst figures of several watched runs.
struct WorstRuns {
    qint64 maxGapNs = 0;
    qint64 maxBusyNs = 0;
    qint64 peakKib = 0;

    const WatchedTask& add(const WatchedTask& run) {
        maxGapNs = std::max(maxGapNs, run.maxGapNs);
        maxBusyNs = std::max(maxBusyNs, run.maxBusyNs);
        peakKib = std::max(peakKib, run.peakKib);
        return run;
    }
};

// The largest gap of the same ticker over an idle event loop for `length`: what the machine itself
// adds to the gaps (other processes taking the core), to read the other figures against.
inline qint64 idleLoopGapNs(std::chrono::milliseconds length = std::chrono::seconds(2)) {
    const auto idle = [length]() -> QCoro::Task<void> {
        QEventLoop wait;
        QTimer::singleShot(length, &wait, &QEventLoop::quit);
        wait.exec();
        co_return;
    };
    return runWatched(idle).maxGapNs;
}

// The body of each program's "BM_IdleLoopBaseline": the largest idle-loop gap of its runs.
inline void measureIdleLoop(benchmark::State& state) {
    qint64 maxGapNs = 0;
    for (auto _ : state) maxGapNs = std::max(maxGapNs, idleLoopGapNs());
    state.counters["max_gap_ms"] = double(maxGapNs) / 1e6;
}

// A fake server on a thread of its own, so that making its answers costs the UI thread nothing.
using kstest::ServerThread;

} // namespace ksbench
