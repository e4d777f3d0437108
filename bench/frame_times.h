// What the window benchmarks share: frame-time figures, a page's first drawing, a steady scroll of
// a list measured frame by frame, and the main that runs them on a window of their own.
#pragma once

#include "bench/bench_watch.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>

#include <algorithm>
#include <functional>
#include <vector>

#include <time.h>

namespace ksbench {

inline double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// The CPU time the whole process has used so far, in milliseconds: all its threads (the
// rasteriser's too), which a busy machine inflates far less than it does wall time.
inline double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The median, 95th percentile and longest of the frame times, in milliseconds.
inline void reportFrameTimes(benchmark::State& state, const std::vector<double>& frames) {
    if (frames.empty()) return;
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p95_ms"] = percentile(frames, 0.95);
    state.counters["max_ms"] = *std::max_element(frames.begin(), frames.end());
}

// Times a page's first drawing: each iteration sets the root's `property` to `record` and waits
// until `drawn` holds and a frame shows it, then clears the property for the next. The UI thread's
// median processor time goes in "thread_cpu_ms".
inline void timeFirstFrame(benchmark::State& state, kstest::QmlScene& scene, const char* property,
                           const QVariantMap& record, const std::function<bool()>& drawn, const char* failure) {
    std::vector<double> cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        const qint64 cpuStart = threadCpuNs();
        timer.start();
        scene.root()->setProperty(property, record);
        if (!kstest::runUntil(drawn, std::chrono::seconds(20)) || !scene.waitForFrame()) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cpu.push_back(double(threadCpuNs() - cpuStart) / 1e6);
        scene.root()->setProperty(property, QVariantMap());
        scene.waitForFrame();
    }
    if (!cpu.empty()) state.counters["thread_cpu_ms"] = percentile(cpu, 0.5);
}

// Scrolls the list named `listName` down and back up by the benchmark's argument in pixels, one
// step per iteration, timing each step until the window has drawn its frame. Beside the wall
// times go the median processor time of a frame on the UI thread ("thread_cpu_ms") and in the
// whole process ("process_cpu_ms"), which a loaded machine inflates far less.
inline void scrollFrameByFrame(benchmark::State& state, kstest::QmlScene& scene, const QString& listName) {
    QQuickItem* list = scene.item(listName);
    if (!list) {
        state.SkipWithError("the list could not be made");
        return;
    }
    scene.waitForFrame();
    const double step = double(state.range(0));
    const double end = list->property("contentHeight").toDouble() - list->height();
    double y = 0, direction = 1;
    std::vector<double> frames, threadCpu, processCpu;
    for (auto _ : state) {
        y += direction * step;
        if (y >= end || y <= 0) {
            y = std::clamp(y, 0.0, end);
            direction = -direction;
        }
        QElapsedTimer timer;
        const qint64 threadStart = threadCpuNs();
        const double processStart = processCpuMs();
        timer.start();
        list->setProperty("contentY", y);
        if (!scene.waitForFrame()) {
            state.SkipWithError("the window drew no frame");
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        frames.push_back(seconds * 1000);
        threadCpu.push_back(double(threadCpuNs() - threadStart) / 1e6);
        processCpu.push_back(processCpuMs() - processStart);
        state.SetIterationTime(seconds);
    }
    reportFrameTimes(state, frames);
    if (!frames.empty()) {
        state.counters["thread_cpu_ms"] = percentile(threadCpu, 0.5);
        state.counters["process_cpu_ms"] = percentile(processCpu, 0.5);
    }
}

// Runs the benchmarks on X when there is a display (scripts/with-window-manager), else offscreen,
// with the basic render loop so that a frame is drawn on the thread that waits for it, unless
// QSG_RENDER_LOOP asks for another (threaded, under X). `beforeExit` lets go of what the
// benchmarks kept while the application still exists.
inline int runWindowBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication application(argc, argv);
    // Which platform and render loop ran goes in the output's context, beside the figures.
    benchmark::AddCustomContext("qt_platform", QGuiApplication::platformName().toStdString());
    benchmark::AddCustomContext("render_loop", qgetenv("QSG_RENDER_LOOP").toStdString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit) beforeExit();
    return 0;
}

} // namespace ksbench
