#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/now_playing/queue/playing_from.h"
#include "app/ui/now_playing/queue/queue_faces.h"
#include "app/ui/now_playing/queue/upcoming_rows.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

class AppState;
class Bookshelf;
class LibraryView;
class PlayHistory;
class PlayerService;
class QueueClicks;
class StoreTree;

// The queue card (`QueueCard`): what plays, what plays next and where it comes from, with its
// history and bookshelf faces. It reads the player, the play history, the bookshelf and the
// library from the store tree and tells the view when something it shows changed; every change
// it makes goes through the player, the history or the library actions. UI thread only.
class QueueCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    // The library actions of the window: menus, undo toasts.
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY storesChanged)
    // The face the host asks for: "queue" or "history".
    Q_PROPERTY(QString view READ view WRITE setView NOTIFY changed)
    Q_PROPERTY(bool withNowPlaying READ withNowPlaying WRITE setWithNowPlaying NOTIFY changed)
    Q_PROPERTY(bool withPlayingFrom READ withPlayingFrom WRITE setWithPlayingFrom NOTIFY changed)
    Q_PROPERTY(bool flat READ flat WRITE setFlat NOTIFY changed)
    Q_PROPERTY(bool roomy READ roomy WRITE setRoomy NOTIFY changed)
    Q_PROPERTY(bool dense READ dense NOTIFY changed)
    Q_PROPERTY(int rowHeight READ rowHeight NOTIFY changed)
    Q_PROPERTY(int moreHeight READ moreHeight NOTIFY changed)
    // The face shown: "queue", "history" or "bookshelf".
    Q_PROPERTY(QString face READ face NOTIFY changed)
    Q_PROPERTY(bool bookshelfAvailable READ bookshelfAvailable NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool faceSwitch READ faceSwitch NOTIFY changed)
    Q_PROPERTY(QString faceSwitchTip READ faceSwitchTip NOTIFY changed)
    Q_PROPERTY(QString historyTip READ historyTip NOTIFY changed)
    Q_PROPERTY(bool clearQueueEnabled READ clearQueueEnabled NOTIFY changed)
    Q_PROPERTY(bool clearHistoryEnabled READ clearHistoryEnabled NOTIFY changed)
    // The queue face.
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY changed)
    Q_PROPERTY(QString nowArtist READ nowArtist NOTIFY changed)
    Q_PROPERTY(QString nowCover READ nowCover NOTIFY changed)
    Q_PROPERTY(QVariant nowDecodeWidth READ nowDecodeWidth NOTIFY changed)
    Q_PROPERTY(bool barsMoving READ barsMoving NOTIFY changed)
    Q_PROPERTY(bool nothingUpNext READ nothingUpNext NOTIFY changed)
    Q_PROPERTY(UpcomingRows* rows READ rows CONSTANT)
    Q_PROPERTY(int upcomingCount READ upcomingCount NOTIFY changed)
    Q_PROPERTY(int moreCount READ moreCount NOTIFY changed)
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(QString noteIcon READ noteIcon NOTIFY changed)
    Q_PROPERTY(bool footerShown READ footerShown NOTIFY changed)
    Q_PROPERTY(QString footerCaption READ footerCaption NOTIFY changed)
    Q_PROPERTY(QString footerLabel READ footerLabel NOTIFY changed)
    Q_PROPERTY(QString footerSummary READ footerSummary NOTIFY changed)

public:
    static constexpr int firstLimit = 25;
    static constexpr int moreStep = 5;
    static constexpr qint64 undoMs = 6000;
    static QString emptyTitle() { return QStringLiteral("Queue is empty"); }
    static QString emptyHint() { return QStringLiteral("Play something, or press Play for a shuffle of everything."); }
    static QString nothingUpNextText() { return QStringLiteral("Nothing up next"); }
    static QString removeLabel() { return QStringLiteral("Remove from queue"); }
    static QString historyCleared() { return QStringLiteral("History cleared"); }
    // The note under the up-next list: endless play first, else repeat all with the label that
    // all entries share ("The queue" when they share none); empty for neither.
    static QString noteFor(bool endless, bool repeatAll, const std::optional<QString>& soleSource);

    explicit QueueCardModel(QObject* parent = nullptr);
    ~QueueCardModel() override;

    QObject* stores() const;
    void setStores(QObject* stores);
    QObject* library() const;
    void setLibrary(QObject* library);
    // The double-click memory (the program's by default).
    void setClicks(QueueClicks& clicks) { clicks_ = &clicks; }

    QString view() const { return toString(view_); }
    void setView(const QString& view);
    bool withNowPlaying() const { return withNowPlaying_; }
    void setWithNowPlaying(bool on);
    bool withPlayingFrom() const { return withPlayingFrom_; }
    void setWithPlayingFrom(bool on);
    bool flat() const { return flat_; }
    void setFlat(bool on);
    bool roomy() const { return roomy_; }
    void setRoomy(bool on);
    bool dense() const { return flat_ && !roomy_; }
    int rowHeight() const { return dense() ? 40 : 52; }
    int moreHeight() const { return dense() ? 36 : 44; }

    QString face() const { return toString(shown_.face); }
    QueueFace faceShown() const { return shown_.face; }
    bool bookshelfAvailable() const { return shown_.bookshelf; }
    QString title() const;
    bool faceSwitch() const { return shown_.face != QueueFace::history && shown_.bookshelf; }
    QString faceSwitchTip() const;
    QString historyTip() const;
    bool clearQueueEnabled() const { return shown_.upcoming > 0; }
    bool clearHistoryEnabled() const { return shown_.history; }

    bool hasCurrent() const { return shown_.current; }
    QString nowTitle() const { return shown_.nowTitle; }
    QString nowArtist() const { return shown_.nowArtist; }
    QString nowCover() const { return shown_.nowCover; }
    QVariant nowDecodeWidth() const;
    bool barsMoving() const { return shown_.moving; }
    bool nothingUpNext() const { return shown_.current && shown_.upcoming == 0 && !withNowPlaying_; }
    UpcomingRows* rows() const { return rows_.get(); }
    int upcomingCount() const { return shown_.upcoming; }
    int shownRows() const { return std::min(shown_.upcoming, limit_); }
    int moreCount() const { return shown_.upcoming - shownRows(); }
    QString moreText() const { return QStringLiteral("+%1 more").arg(moreCount()); }
    int limit() const { return limit_; }
    QString noteText() const { return shown_.upcoming > 0 ? shown_.note : QString(); }
    QString noteIcon() const;
    bool footerShown() const;
    QString footerCaption() const { return shown_.from ? shown_.from->caption : QString(); }
    QString footerLabel() const { return shown_.from ? shown_.from->label : QString(); }
    QString footerSummary() const { return shown_.from ? shown_.from->summary : QString(); }

    // The face switch of the header.
    Q_INVOKABLE void flipFace();
    Q_INVOKABLE void clearQueue();
    // Clears the plays the history face shows, with an undo toast when any went.
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void loadMore();
    // A primary click on an up-next row; a double click plays the entry. True when it played.
    Q_INVOKABLE bool click(qint64 entryId);
    Q_INVOKABLE void remove(qint64 entryId);
    // A drop of the up-next row at `from` so that it ends at `to` (both from the entry after the
    // current one); a drop in its own place does nothing.
    Q_INVOKABLE void move(int from, int to);
    // The menus; `navigator` (a page opener, or a function giving one) opens the go-to pages.
    Q_INVOKABLE QJSValue rowMenu(qint64 entryId, const QJSValue& navigator);
    Q_INVOKABLE QJSValue nowPlayingMenu(const QJSValue& navigator);
    QList<FxMenuEntry> rowMenuEntries(qint64 entryId, QObject* navigator) const;

Q_SIGNALS:
    void storesChanged();
    void changed();

private Q_SLOTS:
    void refresh();

private:
    struct Shown {
        QueueFace face = QueueFace::queue;
        bool bookshelf = false;
        bool history = false;
        bool current = false;
        QString nowTitle;
        QString nowArtist;
        QString nowCover;
        bool moving = false;
        int upcoming = 0;
        QString note;
        std::optional<PlayingFrom> from;
        int limit = firstLimit;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void listen(QObject* object);
    QueueEntryPtr upcomingEntry(qint64 entryId) const;
    QObject* navigatorOf(const QJSValue& navigator) const;

    QPointer<StoreTree> stores_;
    QPointer<LibraryView> library_;
    QPointer<PlayerService> player_;
    QPointer<PlayHistory> history_;
    QPointer<Bookshelf> shelf_;
    QPointer<AppState> state_;
    QueueClicks* clicks_;
    QueueView view_ = QueueView::queue;
    bool withNowPlaying_ = true;
    bool withPlayingFrom_ = true;
    bool flat_ = false;
    bool roomy_ = false;
    QueueFaces faces_;
    int limit_ = firstLimit;
    std::optional<QString> lastContext_;
    Shown shown_;
    std::unique_ptr<UpcomingRows> rows_;
};

} // namespace app
