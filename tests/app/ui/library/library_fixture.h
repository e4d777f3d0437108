/*
 * Wires a complete LibraryContext for tests of the library actions and records what the actions
 * do. SetUp() fills the context with the stores, the player and the dialogs, then builds
 * LibraryActions from it. A test adds tracks and playlists to the two sources, queues the dialog
 * answers and starts an action. It then reads the outcome from the dialogs' log, the toasts or the
 * sources' own lists. Ids exist in two forms: raw inside a source, and with the source's prefix in
 * what the helpers return to the test.
 */
#pragma once

// The library actions over a real combined library of a folder source ("f", whose tracks play
// from tone files through the libmpv bridge) and a server ("s"), real stores in a temporary
// preferences file, and dialogs that answer what a test queued.

#include "app/books/bookshelf.h"
#include "app/smart/smart_playlists.h"
#include "app/state/app_settings.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/state/ratings_store.h"
#include "app/state/saved_radios.h"
#include "app/state/turned_off.h"
#include "app/ui/library/common/found_in_model.h"
#include "app/ui/library/common/library_actions.h"
#include "app/ui/library/common/library_context.h"
#include "app/ui/library/common/library_dialogs.h"

#include "tests/playback/player_fixture.h"
#include "tests/support/temp_app_support.h"

#include <QStringList>

#include <deque>
#include <memory>

namespace kstest {

// Dialogs that record what they were asked and answer from queues (nothing when a queue is empty).
class ScriptedDialogs : public app::LibraryDialogs {
public:
    // One entry per dialog, in the order they were opened, with the texts it was given. Tests can
    // compare whole entries, so a change to these formats changes what they must expect.
    QStringList asked;
    // Answers are taken from the front, so a test queues them in the order in which the dialogs
    // will open.
    std::deque<app::PlaylistPick> picks;
    // A queued nullopt and an empty queue give the same result, a dialog closed without an answer.
    std::deque<std::optional<QString>> names;
    std::deque<std::optional<std::pair<QString, QString>>> newPlaylists;
    std::deque<bool> confirmations;
    // Holds the rows of the latest pickPlaylist() call; an earlier call's rows are overwritten.
    QList<app::PickerRow> lastRows;
    QList<app::PlaylistHome> lastHomes;
    std::unique_ptr<app::FoundInModel> foundIn;

    QCoro::Task<app::PlaylistPick> pickPlaylist(QString label, QList<app::PickerRow> rows) override {
        asked << QStringLiteral("pick ") + label;
        lastRows = rows;
        app::PlaylistPick pick;
        // The comma keeps both steps under the one if: the front is copied first, then removed.
        // With an empty queue the pick stays as constructed.
        if (!picks.empty()) pick = picks.front(), picks.pop_front();
        co_return pick;
    }
    QCoro::Task<std::optional<QString>> askName(QString title, QString initial, QString label) override {
        // arg() with several strings fills the places in one pass, so a title that itself contains
        // "%2" is logged as it is.
        asked << QStringLiteral("name %1 | %2 | %3").arg(title, initial, label);
        std::optional<QString> answer;
        if (!names.empty()) answer = names.front(), names.pop_front();
        co_return answer;
    }
    QCoro::Task<std::optional<std::pair<QString, QString>>> askNewPlaylist(QList<app::PlaylistHome> homes) override {
        asked << QStringLiteral("new playlist");
        lastHomes = homes;
        std::optional<std::pair<QString, QString>> answer;
        if (!newPlaylists.empty()) answer = newPlaylists.front(), newPlaylists.pop_front();
        co_return answer;
    }
    QCoro::Task<bool> confirm(app::Confirmation confirmation) override {
        asked << QStringLiteral("confirm %1 | %2 | %3 | %4 | %5")
                     .arg(confirmation.title, confirmation.text, confirmation.cancel, confirmation.confirm,
                          confirmation.confirmId);
        // With nothing queued the answer is no, so a test of a confirmed action has to queue true.
        bool answer = false;
        if (!confirmations.empty()) answer = confirmations.front(), confirmations.pop_front();
        co_return answer;
    }
    void showFoundIn(app::FoundInModel* model) override {
        asked << QStringLiteral("found in ") + model->title();
        // Takes ownership of the model and deletes the one from an earlier call, so a pointer to
        // that one is dead after this.
        foundIn.reset(model);
    }
    void showCredits(ks::Track track, std::function<void(const ks::ArtistRef&)>) override {
        asked << QStringLiteral("credits ") + track.title;
    }
};

class LibraryTest : public PlayerTest {
protected:
    void SetUp() override {
        // The base goes first, since combined_ and service() are used below.
        PlayerTest::SetUp();
        server_.libraryList = {ks::Library{QStringLiteral("S1"), QStringLiteral("Server music")}};
        // The key "s" becomes the prefix of the server's ids, as in "s~S1", and the folder source
        // uses "f". The ids map below has to use the same two keys.
        combined_->setSources(&source_, {{QStringLiteral("s"), &server_}});
        app::SourceIds ids;
        ids[QStringLiteral("f")] = QStringLiteral("folders");
        ids[QStringLiteral("s")] = QStringLiteral("srv");
        turnedOff_.useBackend(ids, false);
        settings_.load(preferences_);

        context_.menu.library = combined_.get();
        context_.menu.settings = &settings_;
        context_.menu.ratings = &ratings_;
        context_.menu.turnedOff = &turnedOff_;
        context_.menu.playlists = &playlists_;
        context_.menu.smart = &smart_;
        context_.menu.filter = &filter_;
        // Read at the time of the call, so a test may change bookLibraries_ after SetUp(). shown_
        // works the same way.
        context_.menu.bookLibraries = [this] { return bookLibraries_; };
        context_.menu.editors = &editors_;
        context_.menu.toast = [this](const QString& text) { toasts_ << text; };
        context_.menu.shown = [this] { return shown_; };
        context_.player = &service();
        // What start-up binds: the player leaves out what is turned off, unless it was picked.
        service().leavesOut = [this](const ks::Track& t, const QSet<QString>& picked) {
            return turnedOff_.leavesOut(t, picked);
        };
        context_.radios = &radios_;
        context_.shelf = &shelf_;
        context_.dialogs = &dialogs_;
        // This toast also records its duration, while the menu's toast above records the text
        // alone. When both were used, an index in toasts_ does not match the same index in
        // toastTimes_.
        context_.toast = [this](const QString& text, int ms) {
            toasts_ << text;
            toastTimes_ << ms;
        };
        context_.clock = &clock_;
        // Built last, when the pointers in the context are set.
        actions_ = std::make_unique<app::LibraryActions>(context_);
    }

    void TearDown() override {
        // The player's own edits (a load the last action started) end before it goes.
        if (service_) run(service_->player().editsEnded());
        PlayerTest::TearDown();
    }

    // Waits until the player plays the entry at that index (its load has ended).
    bool playsFrom(int index) { return settlesAt(index) && kstest::runUntil([&] { return service().playing(); }); }

    // The context with the services in it, as the screens hand it around.
    const app::LibraryContext& context() const { return actions_->context(); }

    // A track of the folder source that plays, and a server track (that is never played here).
    ks::Track folderTrack(const QString& raw, const QString& album = QStringLiteral("a1")) {
        // The source gets the raw form and the caller the prefixed one. folderTrack("t1") stores
        // id "t1" in album "a1" and library "L1", and returns the track as track() made it, ready
        // to pass to an action.
        ks::Track made = track(raw, album);
        ks::Track kept = made;
        kept.id = raw;
        kept.albumId = album;
        kept.artistId = app::CombinedBackend::raw(*made.artistId);
        kept.library.id = QStringLiteral("L1");
        source_.allTracks.append(kept);
        return made;
    }
    // serverTrack("x") returns "s~x" in library "s~S1" and stores "x" in "S1", the library that
    // SetUp() gave the server.
    ks::Track serverTrack(const QString& raw) {
        ks::Track made;
        made.id = QStringLiteral("s~") + raw;
        made.title = QStringLiteral("Server ") + raw;
        made.library = ks::Library{QStringLiteral("s~S1"), QStringLiteral("Server music")};
        ks::Track kept = made;
        kept.id = raw;
        kept.library.id = QStringLiteral("S1");
        server_.allTracks.append(kept);
        return made;
    }
    // A folder playlist holding those raw track ids.
    ks::Playlist folderPlaylist(const QString& raw, const QString& title, const QStringList& holding = {}) {
        // The tracks must have been added with folderTrack() before. An id the source does not
        // know is skipped without a word: holding {"t1", "zz"} with only t1 added gives one entry,
        // "e-t1", and a trackCount of 1.
        ks::Playlist playlist{.id = raw, .title = title};
        QList<ks::PlaylistItem> items;
        for (const QString& id : holding)
            for (const ks::Track& t : source_.allTracks)
                if (t.id == id) items.append({QStringLiteral("e-") + id, t});
        playlist.trackCount = items.size();
        source_.allPlaylists.append(playlist);
        source_.playlistEntries.insert(raw, items);
        ks::Playlist tagged = playlist;
        tagged.id = QStringLiteral("f~") + raw;
        return tagged;
    }
    // Takes the raw playlist id. value() gives an empty list for an unknown id, so a mistyped id
    // looks like an empty playlist.
    QStringList entriesOf(const QString& raw) const {
        QStringList ids;
        for (const ks::PlaylistItem& item : source_.playlistEntries.value(raw)) ids << item.track.id;
        return ids;
    }

    FakeBackend server_{QStringLiteral("srv"), QStringLiteral("Server")};
    // Order matters from here on: preferences_ needs the path from support_, and the stores below
    // take the address of preferences_. Members are destroyed in reverse, so the stores go before
    // what they point to.
    TempAppSupport support_;
    app::Preferences preferences_{support_.filePath(QStringLiteral("preferences.json"))};
    FakeClock clock_;
    app::AppSettings settings_;
    app::TurnedOff turnedOff_{&preferences_};
    app::RatingsStore ratings_;
    app::PlaylistsStore playlists_{&preferences_, clock_};
    app::SmartPlaylists smart_{&preferences_};
    app::LibraryFilter filter_{&preferences_};
    app::SavedRadios radios_{&preferences_, clock_};
    app::Bookshelf shelf_{&preferences_, clock_};
    // toasts_ is declared further down, so this callback must not run before the fixture is fully
    // constructed.
    app::UnavailableEditors editors_{[this](const QString& text) { toasts_ << text; }};
    ScriptedDialogs dialogs_;
    QSet<QString> bookLibraries_;
    bool shown_ = true;
    QStringList toasts_;
    QList<int> toastTimes_;
    app::LibraryContext context_;
    // Declared last and so destroyed first, while the context and the stores it works with still
    // exist.
    std::unique_ptr<app::LibraryActions> actions_;
};

} // namespace kstest
