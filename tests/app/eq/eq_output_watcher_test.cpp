/*
 * Checks how the sound output in use is recognised, stored and followed, and why a band may not be
 * dynamic. The watcher tests feed it in three ways: by reporting outputs directly, by a scripted
 * source read on the watcher's worker thread, and by a private sound server. With the scripted
 * source the test thread changes the answer under a mutex, and then runs until the watcher has
 * read it and told of the change. Disposing or destroying the watcher must stop a reading that
 * still waits.
 */
#include "app/eq/eq_capabilities.h"
#include "app/eq/eq_output_watcher.h"

#include "ks_core/base/error.h"
#include "platform/audio_outputs.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <stdexcept>

using app::EqOutput;
using app::EqOutputKind;
using app::EqOutputWatcher;

TEST(EqOutputKinds, FormFactorBusAndNameDecide) {
    struct Case {
        const char* formFactor;
        const char* bus;
        const char* name;
        EqOutputKind kind;
    };
    // The rows fix an order of precedence. A bluetooth bus wins over the form factor "speaker",
    // and "speaker" wins over a usb bus. With no form factor, the usb bus wins over the word
    // "Speakers" in the name. With both empty the name decides, and a name that tells nothing
    // gives `other`.
    const Case cases[] = {
        {"headset", "bluetooth", "WH-1000XM4", EqOutputKind::bluetooth},
        {"headset", "", "WH-1000XM4", EqOutputKind::bluetooth},
        {"headphone", "pci", "Headphones (Built-in Audio Analog Stereo)", EqOutputKind::headphones},
        {"speaker", "pci", "Speakers (Realtek(R) Audio)", EqOutputKind::speakers},
        {"speaker", "bluetooth", "Kitchen", EqOutputKind::bluetooth},
        {"hdmi", "pci", "NVIDIA High Definition Audio", EqOutputKind::hdmi},
        {"", "pci", "NVIDIA High Definition Audio", EqOutputKind::hdmi},
        {"speaker", "usb", "Speakers (FiiO K5)", EqOutputKind::speakers},
        {"", "usb", "Speakers (FiiO K5)", EqOutputKind::usb},
        {"", "bluetooth", "Living room", EqOutputKind::bluetooth},
        {"internal", "pci", "Built-in Audio Analog Stereo", EqOutputKind::speakers},
        {"", "", "Galaxy Buds2", EqOutputKind::bluetooth},
        {"", "", "Studio HDPN", EqOutputKind::headphones},
        {"", "", "LG TV via DisplayPort", EqOutputKind::hdmi},
        {"", "", "Focusrite 2i2", EqOutputKind::usb},
        {"", "", "Dummy Output", EqOutputKind::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::deviceKind(QString::fromUtf8(c.formFactor), QString::fromUtf8(c.bus), QString::fromUtf8(c.name)), c.kind)
            << c.name;
    // The third and fourth fields are the form factor and the bus; with the first of them empty,
    // the bus makes this usb.
    EXPECT_EQ(app::eqOutputOf({"alsa_output.usb", "DAC", "", "usb"}),
              (EqOutput{"alsa_output.usb", "DAC", EqOutputKind::usb}));
}

TEST(EqOutputKinds, StoredForms) {
    for (EqOutputKind kind : {EqOutputKind::headphones, EqOutputKind::speakers, EqOutputKind::builtIn,
                              EqOutputKind::bluetooth, EqOutputKind::usb, EqOutputKind::hdmi, EqOutputKind::other}) {
        const EqOutput output{"id", "Name", kind};
        // `fromJson` returns an optional, and an empty one is unequal to any output, so this also
        // checks that reading succeeded.
        EXPECT_EQ(EqOutput::fromJson(output.toJson()), output);
    }
    // Only the id is required. A name that is not text falls back to the id, and an unknown kind
    // becomes `other`.
    EXPECT_EQ(EqOutput::fromJson(nlohmann::ordered_json::parse(R"({"id": "x", "name": 3, "kind": "radio"})")),
              (EqOutput{"x", "x", EqOutputKind::other}));
    // Without a text id, or when the value is not an object, there is no output at all.
    EXPECT_FALSE(EqOutput::fromJson(nlohmann::ordered_json::parse(R"({"id": 3})")));
    EXPECT_FALSE(EqOutput::fromJson(nlohmann::ordered_json::parse(R"("x")")));
}

namespace {

// The outputs of a sound server as the test sets them, read on whatever thread asks. A reading
// can be held until the readings are stopped, as one that waits on a server that does not answer.
class ScriptedOutputs : public platform::AudioOutputs {
public:
    std::optional<platform::AudioOutputDevice> defaultOutput() override {
        QMutexLocker locker(&lock_);
        // Noted before the outcome is decided, so failed, empty and held readings count too, and a
        // reading is counted when it starts.
        threads_.append(QThread::currentThread());
        if (holding_) {
            waiting_ = true;
            // The limit keeps a test from hanging for good if nobody calls `stop`. The wait gives
            // up the mutex meanwhile, which lets `stop` and `waiting` in, and the loop covers
            // wake-ups without a stop.
            const QDeadlineTimer deadline(30000);
            while (!stopped_ && !deadline.hasExpired()) released_.wait(&lock_, deadline);
            waiting_ = false;
            // Tells a reading ended by `stop` from one that ran into the 30 second limit.
            endedByStop_ = stopped_;
            return std::nullopt;
        }
        if (stopped_) return std::nullopt;
        if (failing_) throw std::runtime_error("The sound server did not tell which output is in use.");
        return device_;
    }
    void stop() override {
        QMutexLocker locker(&lock_);
        stopped_ = true;
        // The flag is set under the mutex before the wake-up, so a reading about to wait either
        // sees it or is already waiting and gets woken.
        released_.wakeAll();
    }

    // `failing` goes back to false unless given, so `set(std::nullopt)` after a failure means a
    // reading that works but finds no device.
    void set(std::optional<platform::AudioOutputDevice> device, bool failing = false) {
        QMutexLocker locker(&lock_);
        device_ = std::move(device);
        failing_ = failing;
    }
    // There is no way back: once held, readings end by `stop` or by the limit.
    void hold() {
        QMutexLocker locker(&lock_);
        holding_ = true;
    }
    int reads() const {
        QMutexLocker locker(&lock_);
        return int(threads_.size());
    }
    QList<QThread*> threads() const {
        QMutexLocker locker(&lock_);
        return threads_;
    }
    bool waiting() const {
        QMutexLocker locker(&lock_);
        return waiting_;
    }
    bool endedByStop() const {
        QMutexLocker locker(&lock_);
        return endedByStop_;
    }

private:
    mutable QMutex lock_;
    QWaitCondition released_;
    std::optional<platform::AudioOutputDevice> device_;
    bool failing_ = false;
    bool holding_ = false;
    bool stopped_ = false;
    bool waiting_ = false;
    bool endedByStop_ = false;
    QList<QThread*> threads_;
};

const platform::AudioOutputDevice desk{"alsa.desk", "Desk Speakers", "speaker", "pci"};
const platform::AudioOutputDevice phones{"bt.phones", "Phones", "headset", "bluetooth"};

} // namespace

TEST(EqOutputWatcherTest, OnlyAnotherOutputIsAChangeAndNoneKeepsTheOutputInUse) {
    const EqOutput a{"a", "Speakers", EqOutputKind::speakers};
    const EqOutput b{"b", "Headphones", EqOutputKind::headphones};
    // Built directly from an output, without a source to read, so `report` is the one thing that
    // feeds it here.
    EqOutputWatcher watcher(a);
    QList<EqOutput> changes;
    QObject::connect(&watcher, &EqOutputWatcher::changed, [&](const EqOutput& output) { changes << output; });
    watcher.report(a);
    EXPECT_TRUE(changes.isEmpty());
    watcher.report(b);
    EXPECT_EQ(changes, QList<EqOutput>{b});
    // A renamed device is a change too.
    const EqOutput renamed{"b", "Headphones (renamed)", EqOutputKind::headphones};
    watcher.report(renamed);
    // No output is not a change: nothing is told and the renamed device stays current.
    watcher.report(std::nullopt);
    EXPECT_EQ(changes, (QList<EqOutput>{b, renamed}));
    EXPECT_EQ(watcher.current(), renamed);
    // Disposed, it tells of nothing more.
    watcher.dispose();
    // `a` differs from the current output, so without the dispose this would be a third change.
    watcher.report(a);
    EXPECT_EQ(changes.size(), 2);
}

TEST(EqOutputWatcherTest, ReadsOnAThreadOfItsOwnAndTellsEachChangeOnTheUiThread) {
    kstest::LogCapture log;
    auto outputs = std::make_shared<ScriptedOutputs>();
    outputs->set(desk);
    std::unique_ptr<EqOutputWatcher> watcher = kstest::runTask(EqOutputWatcher::platform(outputs, std::chrono::milliseconds(10)));
    EXPECT_EQ(watcher->current(), app::eqOutputOf(desk)); // the start goes on with the first reading
    QThread* worker = watcher->workerThread();
    ASSERT_NE(worker, nullptr);
    EXPECT_NE(worker, QThread::currentThread());

    QList<std::pair<EqOutput, QThread*>> changes;
    // A connection without a context object runs the lambda on the thread that emits. The thread
    // noted here is therefore the one the watcher tells its changes on.
    QObject::connect(watcher.get(), &EqOutputWatcher::changed,
                     [&](const EqOutput& output) { changes.append({output, QThread::currentThread()}); });
    outputs->set(phones);
    ASSERT_TRUE(kstest::runUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes[0].first, (EqOutput{"bt.phones", "Phones", EqOutputKind::bluetooth}));
    EXPECT_EQ(changes[0].second, QThread::currentThread());

    // Failed readings, and readings of no device, keep the output in use: the next change, told
    // after them in the order they were read, is the first since.
    outputs->set(std::nullopt, true);
    int before = outputs->reads();
    // Two more readings must start, because a reading is counted at its start. They share one
    // thread, so once the second has started, the first has ended with the new setting.
    ASSERT_TRUE(kstest::runUntil([&] { return outputs->reads() > before + 1; }));
    outputs->set(std::nullopt);
    before = outputs->reads();
    ASSERT_TRUE(kstest::runUntil([&] { return outputs->reads() > before + 1; }));
    outputs->set(desk);
    ASSERT_TRUE(kstest::runUntil([&] { return changes.size() == 2; }));
    // Being second in the list, the desk output shows that neither the failures nor the empty
    // readings were told as changes.
    EXPECT_EQ(changes[1].first.name, "Desk Speakers");
    EXPECT_TRUE(log.contains("the output in use could not be read: The sound server did not tell which output is in use."));
    for (QThread* thread : outputs->threads()) EXPECT_EQ(thread, worker);

    // The quit ends a reading that waits on the sound server and the worker's thread with it.
    outputs->hold();
    // The dispose is to meet a reading that is really blocked, so wait until one is inside the
    // hold.
    ASSERT_TRUE(kstest::runUntil([&] { return outputs->waiting(); }));
    watcher->dispose();
    // The flag is written after the wait ends, so finding it set right here shows that `dispose`
    // did not return before the blocked reading was over.
    EXPECT_TRUE(outputs->endedByStop());
    EXPECT_EQ(watcher->workerThread(), nullptr);
}

TEST(EqOutputWatcherTest, StartsWithThisComputerWhenTheFirstReadingFailsGivesNoneOrNeverComes) {
    kstest::FakeClock clock;
    kstest::LogCapture log;
    const EqOutput thisComputer{"default", "This computer", EqOutputKind::other};
    {
        auto failing = std::make_shared<ScriptedOutputs>();
        failing->set(std::nullopt, true);
        // The fake clock is not advanced here, so the start cannot be owed to the time limit; the
        // failed reading itself must let it go on.
        auto watcher = kstest::runTask(EqOutputWatcher::platform(failing, std::chrono::milliseconds(10), clock));
        EXPECT_EQ(watcher->current(), thisComputer);
        EXPECT_TRUE(log.contains("the output in use could not be read: The sound server did not tell which output is in use."));
    }
    {
        // Nothing is set, so each reading works and gives no device.
        auto none = std::make_shared<ScriptedOutputs>();
        auto watcher = kstest::runTask(EqOutputWatcher::platform(none, std::chrono::milliseconds(10), clock));
        EXPECT_EQ(watcher->current(), thisComputer);
    }
    // A sound server that does not answer holds the start only until the first reading's limit.
    auto silent = std::make_shared<ScriptedOutputs>();
    silent->hold();
    std::unique_ptr<EqOutputWatcher> watcher;
    // Started without waiting for its end, because the test has to move the clock while the start
    // is pending. The lambda captures nothing: it is a temporary that is gone once the coroutine
    // first suspends, whereas parameters live in the coroutine's own frame. The two references
    // point at locals of the test, which outlive the start.
    [](std::shared_ptr<ScriptedOutputs> outputs, kstest::FakeClock& clock,
       std::unique_ptr<EqOutputWatcher>& out) -> QCoro::Task<void> {
        out = co_await EqOutputWatcher::platform(outputs, std::chrono::milliseconds(10), clock);
    }(silent, clock, watcher);
    ASSERT_TRUE(kstest::runUntil([&] { return silent->waiting(); }));
    clock.advance(EqOutputWatcher::firstReadingMs - 1);
    // One millisecond before the limit the start must still be waiting, so the pointer is empty.
    EXPECT_FALSE(watcher);
    clock.advance(1);
    // The clock has passed the limit, but the start may need turns of the event loop to go on, so
    // run until the pointer is filled.
    ASSERT_TRUE(kstest::runUntil([&] { return bool(watcher); }));
    EXPECT_EQ(watcher->current(), thisComputer);
    watcher.reset(); // going, it stops the reading that still waits
    // The test holds its own pointer to the source, so it can still be asked after the watcher is
    // gone.
    EXPECT_TRUE(silent->endedByStop());
}

TEST(EqOutputWatcherTest, FollowsTheDefaultOutputOfARealSoundServer) {
    kstest::PrivateSoundServer server;
    if (!server.ready()) GTEST_SKIP() << "no pulseaudio server could be started here";
    ASSERT_TRUE(server.addOutput(QStringLiteral("kstest_desk"), QStringLiteral("Desk Speakers")));
    ASSERT_TRUE(server.addOutput(QStringLiteral("kstest_phones"), QStringLiteral("Phones")));
    // Chosen before the watcher starts, so that its first reading already finds the desk output
    // and the switch below is the first change.
    ASSERT_TRUE(server.pactl({"set-default-sink", "kstest_desk"}));

    std::unique_ptr<EqOutputWatcher> watcher = kstest::runTask(
        EqOutputWatcher::platform(std::shared_ptr<platform::AudioOutputs>(platform::AudioOutputs::system()),
                                  std::chrono::milliseconds(50)));
    // The id is the name the server gives the sink, the one used with `set-default-sink`; the name
    // is the readable description.
    EXPECT_EQ(watcher->current().id, "kstest_desk");
    EXPECT_EQ(watcher->current().name, "Desk Speakers");
    QStringList changes;
    QObject::connect(watcher.get(), &EqOutputWatcher::changed, [&](const EqOutput& output) { changes << output.name; });
    ASSERT_TRUE(server.pactl({"set-default-sink", "kstest_phones"}));
    ASSERT_TRUE(kstest::runUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes, QStringList{"Phones"});
    watcher->dispose();
    EXPECT_EQ(watcher->workerThread(), nullptr);
}

TEST(EqCapabilitiesTest, WhyABandCannotBeDynamic) {
    const app::EqCapabilities capabilities = app::EqCapabilities::probe();
    app::EqBand band;
    band.place = app::EqPlace::left;
    EXPECT_EQ(capabilities.whyNotDynamic(band), QStringLiteral("Only a band on both channels can be dynamic."));
    // The band is still on the left channel, yet the answer is about the tilt, so the shape is
    // judged before the place. The shapes without gain below show the same.
    band.shape = app::EqShape::tilt;
    EXPECT_EQ(capabilities.whyNotDynamic(band), QStringLiteral("A tilt can’t be dynamic. Use a shelf or a bell."));
    for (app::EqShape shape : {app::EqShape::lowCut, app::EqShape::highCut, app::EqShape::bandPass, app::EqShape::notch}) {
        band.shape = shape;
        EXPECT_EQ(capabilities.whyNotDynamic(band), QStringLiteral("This shape has no gain, so it can’t be dynamic."));
    }
    // A bell on both channels can be dynamic exactly when this build has the dynamic filter.
    band.shape = app::EqShape::bell;
    band.place = app::EqPlace::both;
    // An empty answer means the band can be dynamic. The outcome depends on the filters of the
    // build at hand, so it is compared with what the probe found and not with a fixed value.
    EXPECT_EQ(capabilities.whyNotDynamic(band).has_value(), !capabilities.dynamicBands());
    if (!capabilities.dynamicBands()) EXPECT_TRUE(capabilities.whyNotDynamic(band)->contains("adynamicequalizer"));
}
