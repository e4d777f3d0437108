#include "ks_core/base/signal_wait.h"
#include "tests/support/task_runner.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

class Pinger : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void pinged(int n);
    void paired(int n, QString text);
    void bare();
};

// Emits `pinged` with 1, 2, … `count` times in one turn of the event loop, on the next turn.
void pingSoon(Pinger* pinger, int count) {
    QTimer::singleShot(0, pinger, [pinger, count] {
        for (int n = 1; n <= count; ++n) Q_EMIT pinger->pinged(n);
    });
}

TEST(NextSignal, anEmissionStillQueuedWhenItsWaitEndedReachesNoLaterWait) {
    struct Case {
        const char* name;
        int emissions;      // in one turn, while the first wait runs
        bool timeoutFirst; // the first wait's time runs out in the same turn as the emissions
    };
    const Case cases[] = {
        {"two emissions in one turn", 2, false},
        {"many emissions in one turn", 50, false},
        {"an emission in the turn the time runs out", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pinger pinger;
        if (c.timeoutFirst) {
            // The emission and the time-out fall due in one turn: this turn outlasts the time-out.
            QTimer::singleShot(0, &pinger, [&pinger] {
                Q_EMIT pinger.pinged(1);
                QThread::msleep(30);
            });
        } else {
            pingSoon(&pinger, c.emissions);
        }
        auto waits = [](Pinger* p, std::chrono::milliseconds first) -> QCoro::Task<QList<std::optional<int>>> {
            QList<std::optional<int>> got;
            got.append(co_await ks::nextSignal(p, &Pinger::pinged, first));
            // Waits that begin after the burst see none of it; the last one sees a fresh emission.
            for (int i = 0; i < 3; ++i) got.append(co_await ks::nextSignal(p, &Pinger::pinged, 20ms));
            QTimer::singleShot(0, p, [p] { Q_EMIT p->pinged(99); });
            got.append(co_await ks::nextSignal(p, &Pinger::pinged, 5000ms));
            co_return got;
        };
        const auto got = kstest::runTask(waits(&pinger, c.timeoutFirst ? 10ms : 5000ms));
        ASSERT_EQ(got.size(), 5);
        if (!c.timeoutFirst) EXPECT_EQ(got[0], std::optional<int>(1));
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(got[i], std::nullopt) << "wait " << i;
        EXPECT_EQ(got[4], std::optional<int>(99));
    }
}

TEST(NextSignal, endsWithoutAValueWhenTheSenderGoes) {
    // Destroyed while the wait runs, with and without a time-out: the wait ends on a later turn.
    for (const auto timeout : {-1ms, 60'000ms}) {
        auto* pinger = new Pinger;
        QTimer::singleShot(0, [pinger] { delete pinger; });
        EXPECT_EQ(kstest::runTask(ks::nextSignal(pinger, &Pinger::pinged, timeout), 5s), std::nullopt);
    }
    // Gone before the wait began.
    QPointer<Pinger> gone = new Pinger;
    delete gone.data();
    EXPECT_EQ(kstest::runTask(ks::nextSignal(gone.data(), &Pinger::pinged, 60'000ms), 5s), std::nullopt);
}

TEST(NextSignal, handsBackTheArgumentsOfTheEmission) {
    Pinger pinger;
    QTimer::singleShot(0, &pinger, [&pinger] { Q_EMIT pinger.paired(7, QStringLiteral("seven")); });
    const auto pair = kstest::runTask(ks::nextSignal(&pinger, &Pinger::paired, 5000ms));
    EXPECT_EQ(pair, std::optional(std::make_tuple(7, QStringLiteral("seven"))));

    QTimer::singleShot(0, &pinger, [&pinger] { Q_EMIT pinger.bare(); });
    EXPECT_TRUE(kstest::runTask(ks::nextSignal(&pinger, &Pinger::bare)).has_value());
}

TEST(NextSignal, waitsComeAndGoWhileAnotherThreadEmitsWithoutPause) {
    // As a window's frames are told from its render thread: emissions keep arriving while one wait
    // after another ends.
    Pinger pinger;
    std::atomic<bool> stop = false;
    std::unique_ptr<QThread> emitter(QThread::create([&pinger, &stop] {
        for (int n = 0; !stop; ++n) Q_EMIT pinger.pinged(n);
    }));
    emitter->start();
    auto waits = [](Pinger* p) -> QCoro::Task<int> {
        int got = 0;
        for (int i = 0; i < 300; ++i)
            if (co_await ks::nextSignal(p, &Pinger::pinged, 1000ms)) ++got;
        co_return got;
    };
    const int got = kstest::runTask(waits(&pinger), 30s);
    stop = true;
    emitter->wait();
    EXPECT_EQ(got, 300);
    // The emissions queued for the last wait are dropped with it.
    QCoreApplication::processEvents();
}

} // namespace

#include "signal_wait_test.moc"
