#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace app {

class AppSettings;
class AppState;
class LibraryFilter;
class PlayerService;
class StoreTree;

// The row of transport buttons shared by the player bar, the tray popover and the compact
// now-playing view (`TransportRowModel`): which buttons show and whether they act, their
// tooltips under the user's key map, and their actions on the player. The play button starts the
// shuffled mix of everything in the library scope read at click time when nothing is current.
// It reads the combined library, the scope and the key map from the store tree. UI thread only.
class TransportRowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* service READ service WRITE setService NOTIFY changed)
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY changed)
    Q_PROPERTY(bool book READ book NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool shuffled READ shuffled NOTIFY changed)
    Q_PROPERTY(QString repeat READ repeat NOTIFY changed)
    Q_PROPERTY(bool playEnabled READ playEnabled NOTIFY changed)
    Q_PROPERTY(QString shuffleTip READ shuffleTip NOTIFY changed)
    Q_PROPERTY(QString previousTip READ previousTip NOTIFY changed)
    Q_PROPERTY(QString nextTip READ nextTip NOTIFY changed)
    Q_PROPERTY(QString repeatTip READ repeatTip NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(QString playTip READ playTip NOTIFY changed)
    Q_PROPERTY(QString visualizerTip READ visualizerTip NOTIFY changed)
    Q_PROPERTY(QString closeVisualizerTip READ closeVisualizerTip NOTIFY changed)

public:
    explicit TransportRowModel(QObject* parent = nullptr);
    ~TransportRowModel() override;

    // clamp((width - 244) / 6, 0, 16): six buttons of 34 and the play button of 40 leave the rest
    // to the six gaps, at most 16 each.
    static double gapFor(double width);
    // The empty slots that keep the play button in the middle: positive ones go at the start of
    // the row, negative ones at its end.
    static int balance(bool leftShown, bool rightShown, bool visualizerShown);

    QObject* service() const;
    void setService(QObject* service);
    void setPlayer(PlayerService* player);
    QObject* stores() const;
    void setStores(QObject* stores);

    bool hasTrack() const;
    bool book() const;
    bool playing() const;
    bool shuffled() const;
    QString repeat() const;
    bool playEnabled() const;
    QString shuffleTip() const;
    QString previousTip() const;
    QString nextTip() const;
    QString repeatTip() const;
    // "Pause" or "Play", and the same with its shortcut.
    QString playLabel() const;
    QString playTip() const;
    // The visualizer button's tips with their shortcut, and its plain labels.
    QString visualizerTip() const;
    QString closeVisualizerTip() const;
    Q_INVOKABLE static QString visualizerLabel(bool open);
    Q_INVOKABLE double gap(double width) const { return gapFor(width); }
    Q_INVOKABLE int balanceOf(bool leftShown, bool rightShown, bool visualizerShown) const {
        return balance(leftShown, rightShown, visualizerShown);
    }

    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void cycleRepeat();

Q_SIGNALS:
    void changed();

private:
    QString tip(const QString& label, const QString& command) const;
    void listen(QObject* object);

    QPointer<PlayerService> player_;
    QPointer<StoreTree> stores_;
    QPointer<AppState> state_;
    QPointer<LibraryFilter> filter_;
    QPointer<AppSettings> settings_;
};

} // namespace app
