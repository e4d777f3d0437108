#pragma once

#include "app/ui/fx/menus/item_menus.h"

#include "ks_core/base/clock.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace app {

class BookPlayer;
class Bookshelf;
class LibraryDialogs;
class PlayerService;
class SavedRadios;

// What the play, rating, playlist and book actions read from the view that starts them: the
// menus' context (the library, the stores, the services and whether the view is still shown),
// the player, the saved radios, the bookshelf, the view's dialogs and its window's toast host.
// Every pointer may be none; an action then does what it can without it.
struct LibraryContext {
    static constexpr int infoToastMs = 2000;
    static constexpr int errorToastMs = 4000;

    MenuContext menu;
    PlayerService* player = nullptr;
    BookPlayer* books = nullptr;
    Bookshelf* shelf = nullptr;
    SavedRadios* radios = nullptr;
    LibraryDialogs* dialogs = nullptr;
    // Shows a toast in the view's window for that long; none without a toast host.
    std::function<void(const QString& text, int durationMs)> toast;
    // The label the user gave the server of a tag, else the server's own name; none when unknown.
    std::function<std::optional<QString>(const QString& tag)> serverLabel;
    // Opens the playlist's page with those tracks selected, on the navigator's page stack (or
    // on the asking view's own).
    std::function<void(const ks::Playlist& playlist, const std::optional<QSet<QString>>& selected,
                       const PageNavigator& navigator)>
        openPlaylist;
    // The pages the menus open, on the navigator's page stack (or on the asking view's own).
    std::function<void(const ks::Artist& artist, const PageNavigator& navigator)> openArtist;
    std::function<void(const ks::Album& album, const PageNavigator& navigator)> openAlbum;
    // A message with an undo control counting down to the deadline (steady milliseconds).
    std::function<void(qint64 deadlineMs, const QString& message, std::function<void()> undo)> undoToast;
    ks::Clock* clock = nullptr;

    CombinedBackend* library() const { return menu.library; }
    bool stillShown() const { return menu.stillShown(); }
    qint64 nowMs() const { return (clock ? *clock : ks::Clock::system()).nowMs(); }
};

// The toasts of a context, looked up once before an action waits, so that its toasts still
// appear when the view has gone meanwhile.
class ContextToasts {
public:
    explicit ContextToasts(const LibraryContext& context) : show_(context.toast) {}
    bool exists() const { return bool(show_); }
    void info(const QString& text) const { show(text, LibraryContext::infoToastMs); }
    void error(const QString& text) const { show(text, LibraryContext::errorToastMs); }
    void show(const QString& text, int durationMs) const {
        if (show_) show_(text, durationMs);
    }

private:
    std::function<void(const QString&, int)> show_;
};

} // namespace app
