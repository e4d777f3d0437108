/*
 * Looks up one track's lyrics and turns the result into the texts of the editor's lyrics page.
 * Each lookup goes through read(), which moves the phase to pending and starts reading() with a
 * fresh ticket; its result sets lyrics_ and the final phase, from which the getters work out their
 * texts. The paste and file flows run through thenRead(), which may look the track up again
 * afterwards. Coroutines test the shared alive_ flag after waiting, because the page can be closed
 * meanwhile.
 */
#include "app/ui/info/info_lyrics_model.h"

#include "app/core/lyrics/lyrics_service.h"
#include "app/ui/now_playing/lyrics/lyrics_dialogs.h"
#include "app/ui/now_playing/lyrics/lyrics_flows.h"
#include "ks_core/base/detached_task.h"

namespace app {

InfoLyricsModel::InfoLyricsModel(Services services, ks::Track track, std::optional<QString> sourceName, QObject* parent)
    : QObject(parent), services_(std::move(services)), track_(std::move(track)), sourceName_(std::move(sourceName)) {}

InfoLyricsModel::~InfoLyricsModel() { *alive_ = false; }

// Five phases become three page states. Idle counts as pending, so the page shows a wait even
// before show() has run, and a failed lookup uses the empty page, where emptyTitle() tells the two
// apart.
QString InfoLyricsModel::state() const {
    switch (phase_) {
    case Phase::idle:
    case Phase::pending:
        return QStringLiteral("pending");
    case Phase::shown:
        return QStringLiteral("lyrics");
    case Phase::empty:
    case Phase::failed:
        return QStringLiteral("empty");
    }
    return {};
}

QString InfoLyricsModel::heading() const {
    return lyrics_ && lyrics_->synced ? QStringLiteral("Synced lyrics") : QStringLiteral("Lyrics");
}

QString InfoLyricsModel::from() const { return lyrics_ ? fromText(*lyrics_) : QString(); }

QString InfoLyricsModel::fromText(const ks::Lyrics& lyrics) {
    switch (lyrics.source) {
    case ks::LyricsSource::user:
        return QStringLiteral("Added by you");
    case ks::LyricsSource::sidecar:
        return QStringLiteral("From a .lrc file beside the track");
    case ks::LyricsSource::embedded:
        return QStringLiteral("From the file’s tags");
    case ks::LyricsSource::server:
        // An empty origin is treated like none, so the text never ends after "From ".
        return lyrics.origin && !lyrics.origin->isEmpty() ? QStringLiteral("From ") + *lyrics.origin
                                                          : QStringLiteral("From the server");
    case ks::LyricsSource::online:
        return QStringLiteral("From LRCLIB");
    }
    return {};
}

QString InfoLyricsModel::text() const {
    if (!lyrics_) return {};
    QStringList lines;
    lines.reserve(lyrics_->lines.size());
    for (const ks::LyricLine& line : lyrics_->lines) lines.append(line.text);
    return lines.join(QLatin1Char('\n'));
}

QString InfoLyricsModel::emptyTitle() const {
    return phase_ == Phase::failed ? QStringLiteral("Lyrics could not be read") : QStringLiteral("No lyrics");
}

// The online wording appears once the user has searched online, or when the service looks online
// by itself for this track.
QString InfoLyricsModel::emptyLine() const {
    return searchedOnline_ || onlineFor().first ? QStringLiteral("Nothing was found for this track online either.")
                                                : QStringLiteral("Paste them in, or look them up online.");
}

bool InfoLyricsModel::offersFindOnline() const {
    const auto [automatic, askable] = onlineFor();
    // With the automatic lookup on, asking again would offer nothing new.
    return askable && !automatic && !searchedOnline_;
}

// First whether the online lookup is automatic, second whether the track may be asked about at
// all; both false without a service.
std::pair<bool, bool> InfoLyricsModel::onlineFor() const {
    LyricsService* lyrics = service();
    return lyrics ? lyrics->onlineFor(track_) : std::pair<bool, bool>{false, false};
}

LyricsService* InfoLyricsModel::service() const { return services_.service ? services_.service() : nullptr; }

void InfoLyricsModel::setAnchor(QQuickItem* anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    // The dialogs belong to the old anchor, so they are replaced with it. Without an anchor there
    // are none, and paste() and addFile() do nothing.
    delete dialogs_;
    dialogs_ = anchor ? new LyricsDialogs(anchor, this) : nullptr;
    Q_EMIT anchorChanged();
}

void InfoLyricsModel::show() {
    if (phase_ == Phase::idle) read();
}

void InfoLyricsModel::read(bool online) {
    phase_ = Phase::pending;
    Q_EMIT changed();
    // The ticket is raised before the call, so any earlier reading() still waiting now holds an
    // outdated number and drops its result.
    ks::runDetached(reading(++ticket_, online), QStringLiteral("editor lyrics not read: "));
}

QCoro::Task<void> InfoLyricsModel::reading(quint64 ticket, bool online) {
    const std::shared_ptr<bool> alive = alive_;
    QPointer<LyricsService> lyrics = service();
    std::optional<ks::Lyrics> found;
    // No service counts as a failed lookup, not as a track without lyrics.
    bool failed = !lyrics;
    if (lyrics) {
        try {
            found = co_await lyrics->lyricsOf(track_, online);
        } catch (const std::exception&) {
            failed = true;
        }
    }
    // A later lookup has taken over, or the page has gone.
    if (!*alive || ticket != ticket_) co_return;
    // An instrumental track has something to show even without lines. A result with neither is
    // handled as empty.
    const bool shows = found && (!found->lines.isEmpty() || found->instrumental);
    lyrics_ = shows ? found : std::nullopt;
    phase_ = shows ? Phase::shown : failed ? Phase::failed : Phase::empty;
    Q_EMIT changed();
}

void InfoLyricsModel::findOnline() {
    if (phase_ == Phase::pending) return;
    // Set before the lookup and never cleared, so the offer is gone whatever the search finds.
    searchedOnline_ = true;
    read(true);
}

LyricsFlowView InfoLyricsModel::flowView() const {
    return LyricsFlowView{dialogs_, services_.say};
}

// Waits for a paste or file flow, then looks the track up again without asking for an online
// search. If the flow throws, the lookup is skipped.
QCoro::Task<void> InfoLyricsModel::thenRead(QCoro::Task<void> flow) {
    const std::shared_ptr<bool> alive = alive_;
    co_await std::move(flow);
    // The anchor may have been cleared during the flow, leaving dialogs_ null.
    if (*alive && dialogs_ && dialogs_->shown()) read();
}

void InfoLyricsModel::paste() {
    if (!dialogs_) return;
    QCoro::Task<void> pasting = pasteLyrics(flowView(), service(), track_, sourceName_);
    ks::runDetached(thenRead(std::move(pasting)), QStringLiteral("editor lyrics not pasted: "));
}

void InfoLyricsModel::addFile() {
    if (!dialogs_) return;
    QCoro::Task<void> adding = addLyricsFromFile(flowView(), service(), track_);
    ks::runDetached(thenRead(std::move(adding)), QStringLiteral("editor lyrics file not added: "));
}

} // namespace app
