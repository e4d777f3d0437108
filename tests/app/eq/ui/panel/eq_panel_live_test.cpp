// A point dragged on the real panel reaches a real player: the equalizer controller's engine
// over libmpv (no sound output) changes the running graph's band by one filter command, which
// the player takes.
#include "tests/app/eq/ui/panel/eq_panel_world.h"

#include "app/eq/mevik_eq_sink.h"
#include "app/eq/ui/eq_tokens.h"
#include "tests/aulo_mevik/bridge_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;

namespace {

// The bridge's sink, keeping the commands it passed on and the players' answers.
class AnsweredSink final : public app::EqSink {
public:
    QCoro::Task<void> setFilterString(QString af) override { co_await bridge.setFilterString(std::move(af)); }
    QCoro::Task<bool> sendCommand(QString key, QString value, QString target) override {
        // Written as key, value and target, for example "g=6 " followed by the target. The test
        // below matches on that form.
        commands << QStringLiteral("%1=%2 %3").arg(key, value, target);
        const bool taken = co_await bridge.sendCommand(key, value, target);
        // Noted once the bridge's task has finished, so a non-empty list means that a player has
        // replied.
        answers << taken;
        co_return taken;
    }
    void keepFilterString(QString af) override { bridge.keepFilterString(std::move(af)); }
    bool anyPlaying() const override { return bridge.anyPlaying(); }

    // The real sink that every call is forwarded to, so the recording does not change what the
    // players get.
    app::MevikEqSink bridge;
    QStringList commands;
    QList<bool> answers;
};

// Adds nothing of its own. The folder, the players and the bridge come from the base fixture.
class EqPanelLive : public aulotest::BridgeTest {};

} // namespace

TEST_F(EqPanelLive, ADraggedPointChangesTheGainInThePlayersGraph) {
    // Declared before the world, which is given its address, so it is destroyed after the world.
    AnsweredSink sink;
    kstest::EqPanelWorld world(&sink);
    world.eq.setOn(true);
    while (!world.eq.editedBands().isEmpty()) world.eq.removeBand(0);
    world.eq.addBand(kstest::EqPanelWorld::bell(1000, 0));
    world.clock.advance(1000);

    const QString tone = QDir(folder()).filePath(QStringLiteral("tone.wav"));
    // Thirty seconds of tone, long enough to keep the player busy during the drag.
    kstest::runTool(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                               "sine=frequency=1000:sample_rate=48000:duration=30", "-ac", "2", "-y", tone});
    aulo::MevikPlayer* player = makePlayer(QStringLiteral("eq"));
    load(player, {tone});
    kstest::runTask(player->play());
    // Half a second of played time shows that playback is really running, so there is a graph for
    // the command to change.
    ASSERT_TRUE(kstest::runUntil(
        [&] { return kstest::runTask(player->property(QStringLiteral("time-pos"))).toDouble() >= 0.5; }, 20s));
    const QString af = kstest::runTask(player->property(QStringLiteral("af")));
    // The filter must be in the graph before the drag, since the test is about changing a running
    // band.
    EXPECT_TRUE(af.contains(QLatin1String("equalizer"))) << af.toStdString();

    kstest::QmlScene& scene = world.show(kstest::panelQml, QSize(960, 720));
    ASSERT_TRUE(scene.waitForFrame());
    QQuickItem* plot = scene.item(QStringLiteral("eqPlot"));
    QQuickItem* point = scene.item(QStringLiteral("p0"));
    ASSERT_NE(point, nullptr);
    const QPointF from = scene.centreOf(point);
    // Same frequency, new gain: the target is 1000 Hz at +6 dB on the 880 by 260 plot, so the drag
    // is vertical.
    const QPointF to = scene.pointOf(plot, QPointF(app::eqX(1000, 880), app::eqY(6, 13.5, 260)));
    scene.mousePress(from);
    // Dividing by 6.0 keeps the fractions, so the pointer moves in six equal steps and the last
    // one lands on the target.
    for (int i = 1; i <= 6; ++i) scene.mouseMove(from + (to - from) * (i / 6.0));
    scene.mouseRelease(to);
    ASSERT_NEAR(world.eq.editedBands().at(0).gain, 6, 0.051);

    // The space after the 6 ends the value, so "g=6.1" or "g=60" does not match. On a timeout all
    // commands sent are printed.
    ASSERT_TRUE(kstest::runUntil([&] { return sink.answers.size() > 0 && sink.commands.last().startsWith(QLatin1String("g=6 ")); }, 10s))
        << sink.commands.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(sink.answers.last()) << "the running graph took the new gain";
    // The panel goes first, while the sink and the player are still there.
    world.scene.reset();
    kstest::runTask(bridge_->disposePlayer(QStringLiteral("eq")));
}
