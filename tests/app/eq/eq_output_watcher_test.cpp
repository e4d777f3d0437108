#include "app/eq/eq_capabilities.h"
#include "app/eq/eq_output_watcher.h"

#include "ks_core/base/error.h"
#include "platform/audio_outputs.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(app::eqOutputOf({"alsa_output.usb", "DAC", "", "usb"}),
              (EqOutput{"alsa_output.usb", "DAC", EqOutputKind::usb}));
}

TEST(EqOutputKinds, StoredForms) {
    for (EqOutputKind kind : {EqOutputKind::headphones, EqOutputKind::speakers, EqOutputKind::builtIn,
                              EqOutputKind::bluetooth, EqOutputKind::usb, EqOutputKind::hdmi, EqOutputKind::other}) {
        const EqOutput output{"id", "Name", kind};
        EXPECT_EQ(EqOutput::fromJson(output.toJson()), output);
    }
    EXPECT_EQ(EqOutput::fromJson(nlohmann::ordered_json::parse(R"({"id": "x", "name": 3, "kind": "radio"})")),
              (EqOutput{"x", "x", EqOutputKind::other}));
    EXPECT_FALSE(EqOutput::fromJson(nlohmann::ordered_json::parse(R"({"id": 3})")));
    EXPECT_FALSE(EqOutput::fromJson(nlohmann::ordered_json::parse(R"("x")")));
}

TEST(EqOutputWatcherTest, PollsEveryTwoSecondsAndReportsOnlyChanges) {
    kstest::FakeClock clock;
    kstest::LogCapture log;
    const EqOutput a{"a", "Speakers", EqOutputKind::speakers};
    const EqOutput b{"b", "Headphones", EqOutputKind::headphones};
    std::optional<EqOutput> reading = a;
    bool failing = false;
    int reads = 0;
    auto watcher = EqOutputWatcher::platform([&]() -> std::optional<EqOutput> {
        ++reads;
        if (failing) throw ks::Error(QStringLiteral("The sound server did not answer in time."));
        return reading;
    }, clock);
    QList<EqOutput> changes;
    QObject::connect(watcher.get(), &EqOutputWatcher::changed, [&](const EqOutput& output) { changes << output; });
    EXPECT_EQ(watcher->current(), a);

    clock.advance(2000);
    EXPECT_TRUE(changes.isEmpty());
    // Away and back within one period is no change.
    reading = b;
    clock.advance(1000);
    reading = a;
    clock.advance(1000);
    EXPECT_TRUE(changes.isEmpty());
    reading = b;
    clock.advance(1999);
    EXPECT_TRUE(changes.isEmpty());
    clock.advance(1);
    EXPECT_EQ(changes, QList<EqOutput>{b});
    // A renamed device is a change too.
    reading = EqOutput{"b", "Headphones (renamed)", EqOutputKind::headphones};
    clock.advance(2000);
    EXPECT_EQ(changes.size(), 2);

    // No device, or a failed read, keeps the output in use.
    reading.reset();
    clock.advance(2000);
    failing = true;
    clock.advance(2000);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(watcher->current().name, "Headphones (renamed)");
    EXPECT_TRUE(log.contains("the output in use could not be read: The sound server did not answer in time."));

    watcher->dispose();
    const int before = reads;
    failing = false;
    reading = a;
    clock.advance(10000);
    EXPECT_EQ(reads, before);
    EXPECT_EQ(changes.size(), 2);
}

TEST(EqOutputWatcherTest, StartsWithThisComputerWhenNothingCanBeRead) {
    kstest::FakeClock clock;
    kstest::LogCapture log;
    auto failing = EqOutputWatcher::platform([]() -> std::optional<EqOutput> { throw ks::Error(QStringLiteral("No server.")); }, clock);
    EXPECT_EQ(failing->current(), (EqOutput{"default", "This computer", EqOutputKind::other}));
    EXPECT_TRUE(log.contains("the output in use could not be read: No server."));
    auto none = EqOutputWatcher::platform([] { return std::optional<EqOutput>(); }, clock);
    EXPECT_EQ(none->current().name, "This computer");
}

TEST(EqCapabilitiesTest, WhyABandCannotBeDynamic) {
    const app::EqCapabilities capabilities = app::EqCapabilities::probe();
    app::EqBand band;
    band.place = app::EqPlace::left;
    EXPECT_EQ(capabilities.whyNotDynamic(band), QStringLiteral("Only a band on both channels can be dynamic."));
    band.shape = app::EqShape::tilt;
    EXPECT_EQ(capabilities.whyNotDynamic(band), QStringLiteral("A tilt can’t be dynamic. Use a shelf or a bell."));
    for (app::EqShape shape : {app::EqShape::lowCut, app::EqShape::highCut, app::EqShape::bandPass, app::EqShape::notch}) {
        band.shape = shape;
        EXPECT_EQ(capabilities.whyNotDynamic(band), QStringLiteral("This shape has no gain, so it can’t be dynamic."));
    }
    // A bell on both channels can be dynamic exactly when this build has the dynamic filter.
    band.shape = app::EqShape::bell;
    band.place = app::EqPlace::both;
    EXPECT_EQ(capabilities.whyNotDynamic(band).has_value(), !capabilities.dynamicBands());
    if (!capabilities.dynamicBands()) EXPECT_TRUE(capabilities.whyNotDynamic(band)->contains("adynamicequalizer"));
}
