#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace app {

class AppState;
class PlayerService;
class StoreTree;

// What the mini player's bar shows of what plays: the cover, the title (dimmed without a track)
// and the second line, rebuilt whenever the player notifies. It reads the player and the
// combined library from the store tree. UI thread only.
class MiniPlayerBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    // The album of the current track, empty while a book plays or the album has no title (the
    // tray popover shows it as a third line).
    Q_PROPERTY(QString album READ album NOTIFY changed)
    Q_PROPERTY(QString coverAddress READ coverAddress NOTIFY changed)
    Q_PROPERTY(QVariant coverDecodeWidth READ coverDecodeWidth NOTIFY changed)

public:
    static QString nothingPlaying() { return QStringLiteral("Nothing playing"); }
    static QString idleLine() { return QStringLiteral("Kestrand"); }

    explicit MiniPlayerBarModel(QObject* parent = nullptr);

    QObject* stores() const;
    void setStores(QObject* stores);
    void setSources(PlayerService* player, AppState* state);

    bool hasTrack() const { return hasTrack_; }
    QString title() const { return title_; }
    QString line() const { return line_; }
    QString album() const { return album_; }
    QString coverAddress() const { return cover_; }
    QVariant coverDecodeWidth() const;

    // The played part of the progress line: whole milliseconds of position over length,
    // within 0..1, and 0 for a length of zero.
    Q_INVOKABLE static double playedFraction(double positionMs, double lengthMs);

Q_SIGNALS:
    void storesChanged();
    void changed();

private:
    void refresh();

    QPointer<StoreTree> stores_;
    QPointer<PlayerService> player_;
    QPointer<AppState> state_;
    bool hasTrack_ = false;
    QString title_ = nothingPlaying();
    QString line_ = idleLine();
    QString album_;
    QString cover_;
};

} // namespace app
