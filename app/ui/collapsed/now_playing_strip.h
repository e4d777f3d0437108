#pragma once

#include "app/ui/collapsed/now_playing_stores.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppSettings;
class AppState;
class PlayerService;
class RatingsStore;
class StoreTree;

// The compact player's small now-playing strip (`NowPlayingStrip`): the cover, the title and
// its line (the book's author and chapter while a book plays, else the track's artists), the
// stars, and play or pause and next. Nothing without a current entry. It reads the player, the
// library, the settings and the ratings from the store tree and tells the strip only when
// something it shows changed. UI thread only.
class NowPlayingStripModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString coverAddress READ coverAddress NOTIFY changed)
    Q_PROPERTY(QString trackId READ trackId NOTIFY changed)
    Q_PROPERTY(double rating READ rating NOTIFY changed)
    Q_PROPERTY(bool starsShown READ starsShown NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(QString playTip READ playTip NOTIFY changed)

public:
    static constexpr int coverSize = 80; // asked of the sources

    explicit NowPlayingStripModel(QObject* parent = nullptr);

    QObject* stores() const;
    void setStores(QObject* stores);

    bool shown() const { return shown_.entry; }
    QString title() const { return shown_.title; }
    QString line() const { return shown_.line; }
    QString coverAddress() const { return shown_.cover; }
    QString trackId() const { return shown_.trackId; }
    double rating() const { return shown_.rating; }
    bool starsShown() const { return shown_.entry && !shown_.book && shown_.starsSetting; }
    bool playing() const { return shown_.playing; }
    // "Pause" or "Play" with the play key's shortcut.
    QString playTip() const;

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void next();

Q_SIGNALS:
    void storesChanged();
    void changed();

private Q_SLOTS:
    void storeChanged();

private:
    struct Shown {
        bool entry = false;
        bool book = false;
        bool playing = false;
        QString title;
        QString line;
        QString cover;
        QString trackId;
        double rating = 0;
        bool starsSetting = true;
        QString playTip;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    Shown read() const;
    void refresh();

    QPointer<StoreTree> stores_;
    NowPlayingStores now_;
    Shown shown_;
};

} // namespace app
