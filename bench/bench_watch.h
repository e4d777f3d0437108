#pragma once

// What the benchmarks measure around a call on the event loop: the time it takes, the largest
// stall of the loop meanwhile (seen by a 1 ms repeating timer), and the process's resident memory.
#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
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

struct Watched {
    qint64 callNs = 0;   // from the call's start until its task completed
    qint64 maxGapNs = 0; // the longest the event loop went without turning
    bool done = false;   // false when the time-out ended the wait
};

// Starts `call` (which gives a QCoro::Task) under a 1 ms repeating timer and runs the event loop
// until its task completes or `timeout` passes. The start and the end count as ticks.
template <typename Call>
Watched runWatched(Call call, std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
    Watched watched;
    QElapsedTimer elapsed;
    qint64 lastNs = 0;
    const auto fired = [&] {
        const qint64 now = elapsed.nsecsElapsed();
        watched.maxGapNs = std::max(watched.maxGapNs, now - lastNs);
        lastNs = now;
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

} // namespace ksbench
