#pragma once

#include "app/core/lyrics/lyrics_key.h"
#include "app/core/lyrics/lyrics_library.h"
#include "app/core/lyrics/lyrics_state.h"
#include "app/core/lyrics/ordered_map.h"
#include "app/core/lyrics/shared_task.h"
#include "app/core/lyrics/user_lyrics.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"
#include "ks_core/models/lyrics.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class Lrclib;
class OnlineLyricsCache;
class SrtLyricsFiles;

// The user's and the source's part of a lookup took too long.
class LyricsTimedOut : public ks::Error {
public:
    LyricsTimedOut() : ks::Error(QStringLiteral("Looking for the lyrics took too long.")) {}
};

// Finds the lyrics of a track, in this order: what the user added on this device, the track's
// own source, then the LRCLIB service through its cache when online lookups are allowed for the
// track. Remembers the last 50 answers, runs one lookup per track at a time, and holds the one
// state the lyrics views draw; `changed` is sent whenever the state is replaced. Used on the UI
// thread only.
class LyricsService : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype rememberedAnswers = 50;
    static constexpr qint64 unaskedOnlineWaitMs = 400;
    static constexpr qint64 libraryTimeoutMs = 20'000;
    static constexpr qint64 askAgainMs = 10'000;

    using LibraryGetter = std::function<std::shared_ptr<LyricsLibrary>()>;
    // The setting "lyrics.online".
    using OnlineGetter = std::function<bool()>;
    // The application state's change counter and the local folders' lyrics revision (0 without
    // local folders).
    using MarkGetter = std::function<std::pair<qint64, qint64>()>;

    struct Parts {
        Lrclib& lrclib;
        OnlineLyricsCache& cache;
        SrtLyricsFiles& srt;
        UserLyrics& user;
    };

    LyricsService(LibraryGetter library, OnlineGetter findOnline, MarkGetter libraryMark, Parts parts,
                  ks::Clock& clock, QObject* parent = nullptr);
    ~LyricsService() override;

    LyricsState::Ptr state() const { return state_; }
    // The track last shown, or none.
    const std::optional<ks::Track>& track() const { return shownTrack_; }

    void show(std::optional<ks::Track> track);
    void retry();
    // Lets LRCLIB be asked for the shown track, whatever the setting, and looks again.
    void searchOnline();
    // Looks the track up ahead so that its answer is remembered. Never fails.
    QCoro::Task<void> prefetch(ks::Track track);
    QCoro::Task<std::optional<ks::Lyrics>> lyricsOf(ks::Track track, bool online = false);
    // ("lyrics.online", whether LRCLIB may be asked for the track).
    std::pair<bool, bool> onlineFor(const ks::Track& track) const;
    QCoro::Task<bool> canRemove(ks::Track track);
    // None when the user declined to replace an existing sidecar.
    QCoro::Task<std::optional<AddedLyrics>> addLyrics(ks::Track track, QString text, UserLyricsFrom from,
                                                      ConfirmReplace replace);
    QCoro::Task<RemovedLyrics> removeAdded(ks::Track track);
    // Drops the remembered and running answers of the track and of every track whose media key is
    // among `alsoAudio`, and looks again when the shown track is one of them.
    void forget(const ks::Track& track, const QStringList& alsoAudio = {});
    void backendChanged();
    // The view that showed lyrics is hidden or gone: running lookups change the state no more.
    void release();
    void dispose();

    // The key of a track's answers in the memory, and the key of the user's lyrics for it.
    static LyricsKey keyFor(const LyricsLibrary& library, const ks::Track& track);
    static LyricsKey userKeyFor(const LyricsLibrary& library, const ks::Track& track);

Q_SIGNALS:
    void changed();

private:
    using Lookup = SharedTask<std::optional<ks::Lyrics>>;
    struct Flight {
        quint64 id = 0;
        std::shared_ptr<Lookup> lookup; // none while the lookup is being started
    };
    struct Seen {
        std::optional<QString> sourceId;
        std::pair<qint64, qint64> mark;
        bool online = false;
        friend bool operator==(const Seen&, const Seen&) = default;
    };

    void showTrack(std::optional<ks::Track> track, bool again);
    QCoro::Task<void> awaitShow(LyricsKey key, std::shared_ptr<LyricsLibrary> library, ks::Track track,
                                quint64 ticket, bool quiet);
    void set(LyricsState::Ptr state);
    LyricsState::Ptr stateOf(const LyricsKey& key, const ks::Track& track, const std::optional<ks::Lyrics>& lyrics) const;
    bool asksOnline(const LyricsKey& key, const ks::Track& track) const;
    bool wantsOnline(const LyricsKey& key, const ks::Track& track, quint64 epoch) const;
    std::shared_ptr<Lookup> fetch(const LyricsKey& key, std::shared_ptr<LyricsLibrary> library, const ks::Track& track);
    QCoro::Task<std::optional<ks::Lyrics>> runLookup(LyricsKey key, std::shared_ptr<LyricsLibrary> library,
                                                     ks::Track track, quint64 epoch, quint64 flight);
    QCoro::Task<std::optional<ks::Lyrics>> lookup(LyricsKey key, std::shared_ptr<LyricsLibrary> library,
                                                  ks::Track track, quint64 epoch);
    QCoro::Task<std::optional<ks::Lyrics>> fromLibrary(std::shared_ptr<LyricsLibrary> library, ks::Track track);
    QCoro::Task<std::optional<ks::Lyrics>> fromLrclib(LyricsKey key, std::shared_ptr<LyricsLibrary> library,
                                                      ks::Track track, quint64 epoch);
    void keep(const ks::Track& track, const std::optional<ks::Lyrics>& lyrics, LyricsLibrary& library);
    void remember(const LyricsKey& key, std::optional<ks::Lyrics> answer);
    std::optional<ks::Lyrics> touch(const LyricsKey& key);
    void dropFlight(const LyricsKey& key, quint64 flight);
    void askAgainLater();
    void askAgainNow();
    bool moved();

    LibraryGetter library_;
    OnlineGetter findOnline_;
    MarkGetter libraryMark_;
    Parts parts_;
    ks::Clock& clock_;

    LyricsState::Ptr state_ = LyricsState::idle();
    std::optional<ks::Track> shownTrack_;
    std::optional<LyricsKey> shownKey_;
    std::optional<LyricsKey> quietKey_;
    std::optional<LyricsKey> prefetchKey_;
    quint64 ticket_ = 0;
    quint64 epoch_ = 0;
    QSet<LyricsKey> askedOnline_;
    QSet<LyricsKey> openedKeys_;
    OrderedMap<LyricsKey, std::optional<ks::Lyrics>> remembered_;
    QHash<LyricsKey, Flight> inFlight_;
    quint64 flights_ = 0;
    std::optional<Seen> lastSeen_;
    std::unique_ptr<ks::ClockTimer> retryTimer_;
    bool disposed_ = false;
};

} // namespace app
