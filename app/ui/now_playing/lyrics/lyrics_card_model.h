#pragma once

#include "app/core/lyrics/lyrics_state.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/now_playing/lyrics/lyrics_card_texts.h"
#include "app/ui/now_playing/lyrics/lyrics_flows.h"
#include "app/ui/now_playing/lyrics/synced_lyrics_model.h"
#include "ks_core/models/lyrics.h"
#include "ks_core/models/track.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class AppState;
class CombinedBackend;
class LyricsDialogs;
class LyricsService;
class PlayerService;
class StoreTree;
class ToastHost;

// The lyrics card: it tells the lyrics service which track plays (one show for a burst of player
// changes, none while the card is hidden), looks the next track's lyrics up once playback of an
// entry passes 10 s, and draws the service's state: nothing, loading, the synced follower, plain
// text, "Instrumental", or a message with the user's ways out (add a file, paste, search online,
// retry). Under found lyrics the footer says where they came from and offers replace, remove and
// copy. UI thread only.
class LyricsCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The shell's lyrics service (LyricsService); none while the card is put away.
    Q_PROPERTY(QObject* lyrics READ lyrics WRITE setLyrics NOTIFY lyricsChanged)
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    // The card's item, in whose window the dialogs open.
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    // The window's toast host (ToastHost), or none.
    Q_PROPERTY(QObject* toasts READ toasts WRITE setToasts NOTIFY toastsChanged)
    // Whether the card is on screen; while it is not, it shows and fetches nothing.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    // The card was opened from the keyboard: it takes the focus until focus once leaves it.
    Q_PROPERTY(bool focusOnOpen READ wantsFocus WRITE setFocusOnOpen NOTIFY focusChanged)
    // "idle", "loading", "instrumental", "none", "synced", "plain" or "failed".
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString title READ title NOTIFY bodyChanged)
    Q_PROPERTY(QString text READ text NOTIFY bodyChanged)
    // [{ id, label }] of the message's buttons.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY bodyChanged)
    Q_PROPERTY(bool illustration READ illustration NOTIFY bodyChanged)
    Q_PROPERTY(bool settingsLink READ settingsLink NOTIFY bodyChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY bodyChanged)
    Q_PROPERTY(SyncedLyricsModel* follower READ follower NOTIFY bodyChanged)
    Q_PROPERTY(bool footer READ footer NOTIFY bodyChanged)
    Q_PROPERTY(QString attribution READ attribution NOTIFY bodyChanged)
    Q_PROPERTY(QStringList credits READ credits NOTIFY bodyChanged)
    Q_PROPERTY(bool notSynced READ notSynced NOTIFY bodyChanged)
    Q_PROPERTY(bool removable READ removable NOTIFY removableChanged)
    Q_PROPERTY(QVariantMap plainStyle READ plainStyle CONSTANT)

public:
    // Playback of an entry passes this before the next track's lyrics are looked up.
    static constexpr qint64 prefetchAfterUs = 10'000'000;
    static constexpr qint64 copiedToastMs = 4000;

    explicit LyricsCardModel(QObject* parent = nullptr);
    ~LyricsCardModel() override;

    QObject* lyrics() const;
    void setLyrics(QObject* lyrics);
    QObject* stores() const;
    void setStores(QObject* stores);
    // The same, for a card made in C++.
    void setService(LyricsService* service);
    void setPlayer(PlayerService* player);
    void setAppState(AppState* state);
    // The combined library whose sources name the tracks (the application state's).
    void setLibrary(std::function<CombinedBackend*()> library);
    QQuickItem* anchor() const { return anchor_; }
    void setAnchor(QQuickItem* anchor);
    QObject* toasts() const;
    void setToasts(QObject* toasts);
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool shown);
    bool wantsFocus() const { return focusFlag_; }
    void setFocusOnOpen(bool focus);

    QString body() const { return body_; }
    QString title() const { return message_.title; }
    QString text() const { return message_.body; }
    QVariantList actions() const;
    bool illustration() const { return message_.illustration; }
    bool settingsLink() const { return message_.settingsLink; }
    QString plainText() const { return plainText_; }
    SyncedLyricsModel* follower() const { return follower_; }
    bool footer() const { return footerLyrics_.has_value(); }
    QString attribution() const { return attribution_; }
    QStringList credits() const { return footerLyrics_ ? footerLyrics_->creditLines : QStringList(); }
    bool notSynced() const;
    bool removable() const { return removable_; }
    QVariantMap plainStyle() const;
    const LyricsMessage& message() const { return message_; }

    // The footer menu's entries, and the same for QML's menus.
    QList<FxMenuEntry> footerEntries();
    Q_INVOKABLE QJSValue footerMenu();
    // A button of the body ("addFile", "paste", "searchOnline", "retry").
    Q_INVOKABLE void run(const QString& action);
    Q_INVOKABLE void addFile();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void copyLyrics();
    // Focus has left the card: it takes the focus no more.
    Q_INVOKABLE void focusLeft();

    // The dialogs of the card's flows; made with the anchor. Tests reach them to pick files.
    LyricsDialogs* dialogs() const { return dialogs_; }

Q_SIGNALS:
    void lyricsChanged();
    void storesChanged();
    void anchorChanged();
    void toastsChanged();
    void onScreenChanged();
    void focusChanged();
    void bodyChanged();
    void removableChanged();

private:
    void begin();
    void end();
    void show();
    void showSoon();
    void showNow();
    void prefetchNext(qint64 positionUs);
    void rebuild();
    void checkRemovable();
    void say(const QString& text, qint64 durationMs);
    LyricsFlowView flowView() const;
    std::optional<ks::Track> shownTrack() const;
    std::optional<QString> serverName(const std::optional<ks::Track>& track) const;

    QPointer<LyricsService> service_;
    QPointer<PlayerService> player_;
    QPointer<AppState> state_;
    std::function<CombinedBackend*()> library_;
    QPointer<StoreTree> stores_;
    QPointer<QQuickItem> anchor_;
    QPointer<ToastHost> toasts_;
    LyricsDialogs* dialogs_ = nullptr;
    bool started_ = false;
    bool onScreen_ = true;
    bool focusFlag_ = false;
    bool focusLeft_ = false;
    // The entry shown last (none: nothing loaded), and whether the next one was fetched for it.
    std::optional<std::optional<qint64>> lastEntry_;
    bool prefetched_ = false;
    bool showScheduled_ = false;

    QString body_ = QStringLiteral("idle");
    LyricsMessage message_;
    QString plainText_;
    SyncedLyricsModel* follower_ = nullptr;
    std::optional<std::pair<QString, ks::Lyrics>> followerKey_;
    std::optional<ks::Lyrics> footerLyrics_;
    std::optional<ks::Track> footerTrack_;
    std::optional<std::pair<QString, ks::Lyrics>> footerKey_;
    QString attribution_;
    bool removable_ = false;
    quint64 footerTicket_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
