#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

class AppSettings;
class AppState;
class MilkdropPresets;
class PlayerService;
class StoreTree;
class TunnelView;
class VisualizerFeed;

// The full-window visualizer's state: which picture it shows (Milkdrop, or the tunnel when the
// shell forces it or the preferences choose it), whether the control plate shows (the pointer
// over the panel, the speed knob in use, or the presets card open), and the settings the plate's
// controls show and change. The settings setters notify at once; their saving is not awaited.
class VisualizerPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(QObject* feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(bool forceTunnel READ forceTunnel WRITE setForceTunnel NOTIFY changed)
    Q_PROPERTY(bool tunnel READ tunnel NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(bool knobActive READ knobActive WRITE setKnobActive NOTIFY changed)
    Q_PROPERTY(bool presetsOpen READ presetsOpen NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    Q_PROPERTY(bool plateShown READ plateShown NOTIFY changed)
    Q_PROPERTY(int speed READ speed NOTIFY changed)
    Q_PROPERTY(bool mouse READ mouse NOTIFY changed)
    Q_PROPERTY(bool roll READ roll NOTIFY changed)
    Q_PROPERTY(bool autoNext READ autoNext NOTIFY changed)
    Q_PROPERTY(QString autoNextTip READ autoNextTip NOTIFY changed)
    Q_PROPERTY(QObject* player READ player NOTIFY storesChanged)
    // The Milkdrop side: the shell's presets library and what the panel shows of it.
    Q_PROPERTY(QObject* presets READ presets WRITE setPresets NOTIFY presetsChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool unpacking READ unpacking NOTIFY changed)
    Q_PROPERTY(QString unpackText READ unpackText NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(QString presetName READ presetName NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoOn READ canGoOn NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(QString favoriteTip READ favoriteTip NOTIFY changed)

public:
    static constexpr int speedPositions = 6;
    static constexpr int defaultSpeed = 3;

    explicit VisualizerPanelState(QObject* parent = nullptr);
    ~VisualizerPanelState() override;

    QObject* stores() const;
    void setStores(QObject* stores);
    QObject* feed() const;
    void setFeed(QObject* feed);
    bool forceTunnel() const { return forceTunnel_; }
    void setForceTunnel(bool on);

    bool tunnel() const;
    bool hovered() const { return hovered_; }
    void setHovered(bool on);
    bool knobActive() const { return knobActive_; }
    void setKnobActive(bool on);
    bool presetsOpen() const { return presetsOpen_; }
    bool importing() const { return importing_; }
    bool plateShown() const { return hovered_ || knobActive_ || presetsOpen_; }

    int speed() const;
    bool mouse() const;
    bool roll() const;
    bool autoNext() const;
    QString autoNextTip() const;
    QObject* player() const;

    QObject* presets() const;
    void setPresets(QObject* presets);
    bool ready() const;
    bool empty() const;
    bool unpacking() const;
    QString unpackText() const;
    bool hasCurrent() const;
    QString presetName() const;
    bool canGoBack() const;
    bool canGoOn() const;
    bool favorite() const;
    QString favoriteTip() const;
    // "Setting up presets…", with "<unpacked> of <to unpack>" once the number to unpack is known.
    static QString unpackLine(int unpacked, int toUnpack);

    Q_INVOKABLE void openPanel(bool importing = false);
    Q_INVOKABLE void closePanel();
    Q_INVOKABLE void setSpeed(int speed);
    Q_INVOKABLE void setMouse(bool on);
    Q_INVOKABLE void setRoll(bool on);
    Q_INVOKABLE void toggleAutoNext();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void hideCurrent();
    // Gives a tunnel view its player, feed and the way to the playing track's cover.
    Q_INVOKABLE void prepareTunnel(QObject* view);

Q_SIGNALS:
    void storesChanged();
    void feedChanged();
    void presetsChanged();
    void changed();

private:
    // In Milkdrop mode the library scans once; the tunnel leaves it alone.
    void loadIfShown();

    QPointer<StoreTree> stores_;
    QPointer<MilkdropPresets> presets_;
    QPointer<AppSettings> settings_;
    QPointer<PlayerService> player_;
    QPointer<VisualizerFeed> feed_;
    bool forceTunnel_ = false;
    bool hovered_ = false;
    bool knobActive_ = false;
    bool presetsOpen_ = false;
    bool importing_ = false;
};

} // namespace app
