#pragma once

// The equalizer panel's world: the real controller over a preferences file in a temporary
// folder, an engine whose player takes every chain it is given, a clock the test moves on, and a
// store tree that the panel's QML reads as the program's does.
#include "app/eq/eq_capabilities.h"
#include "app/eq/eq_controller.h"
#include "app/eq/eq_engine.h"
#include "app/eq/eq_output_watcher.h"
#include "app/eq/eq_sink.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/start/store_tree.h"
#include "app/ui/launch/screen_components.h"
#include "app/state/preferences.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"

#include <QQmlContext>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kstest {

// A player that takes every chain at once and keeps the last.
class ChainRecorder final : public app::EqSink {
public:
    QCoro::Task<void> setFilterString(QString af) override {
        chains << af;
        co_return;
    }
    QCoro::Task<bool> sendCommand(QString, QString, QString) override { co_return true; }
    void keepFilterString(QString) override {}
    bool anyPlaying() const override { return false; }

    QStringList chains;
};

class EqPanelWorld {
public:
    // With `player`, the engine drives that sink instead of the recorder; `capabilities` are this
    // build's unless given.
    explicit EqPanelWorld(app::EqSink* player = nullptr,
                          std::optional<app::EqCapabilities> capabilities = std::nullopt)
        : preferences(folder.filePath(QStringLiteral("preferences.json"))),
          engine(player ? *player : sink, clock),
          watcher(app::EqOutput{QStringLiteral("alsa.speakers"), QStringLiteral("Speakers"), app::EqOutputKind::speakers}),
          eq(preferences, capabilities ? *capabilities : app::EqCapabilities::probe(), engine, watcher, clock) {
        tree.give(QStringLiteral("EqController"), &eq);
    }

    // The QML in a window whose engine reads this world's store tree as "stores"; with
    // `regions`, the panel also finds the views of its regions and menus, as in the program.
    QmlScene& show(const QString& qml, QSize size, bool regions = false) {
        scene = std::make_unique<QmlScene>(qml, size, [this, regions](QQmlEngine& engine) {
            engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
            if (regions) {
                // Owned by the engine: its components go with it.
                engine.rootContext()->setContextProperty(QStringLiteral("screens"), new app::ScreenComponents(engine, &engine));
            }
        });
        return *scene;
    }

    // A bell of that frequency and gain.
    static app::EqBand bell(double freq, double gain, double q = 1) {
        app::EqBand band;
        band.freq = freq;
        band.gain = gain;
        band.q = q;
        return band;
    }

    QTemporaryDir folder;
    app::Preferences preferences;
    FakeClock clock;
    ChainRecorder sink;
    app::EqEngine engine;
    app::EqOutputWatcher watcher;
    app::EqController eq;
    app::StoreTree tree;
    std::unique_ptr<QmlScene> scene;
};

// The state of the panel shown in the scene, or null.
inline app::EqPanelState* panelStateOf(QmlScene& scene) {
    QQuickItem* panel = scene.item(QStringLiteral("eqPanel"));
    return panel ? panel->property("model").value<app::EqPanelState*>() : nullptr;
}

// The panel alone, at its natural size, in a window a little larger.
inline const QString panelQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#0b0b0f"
    EqPanelSize {
        objectName: "eqPanelSize"
        x: 10; y: 10
        EqPanel { onClose: () => {} }
    }
}
)");

} // namespace kstest
