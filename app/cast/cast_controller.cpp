/*
 * Runs the search for speakers and the start and end of casting as coroutines. A search fills one
 * list per family in found_, and listed() merges these into speakers_. castTo() opens a file host,
 * wraps it in a session factory and gives that to the player, whose casting() then decides whether
 * the speaker counts as playing. An ending by the session, by the user or by a book clears the
 * same state: connecting_, playingOn_ and the keep-awake hold. Where members are used after a
 * wait, a QPointer first tells whether the controller still exists.
 */
#include "app/cast/cast_controller.h"

#include "app/cast/cast_file_host.h"
#include "app/cast/mpv_cast_converter.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/cast/google_cast_target.h"
#include "ks_core/cast/sonos_group.h"
#include "ks_core/cast/upnp_renderer.h"

#include <QCoroTask>
#include <QPointer>

#include <algorithm>

namespace app {

namespace {

constexpr qint64 searchLimitMs = 60'000; // the finders end after their own few seconds

// Copies each target into its own shared object, so that the three families fit one list of the
// common base type.
template <typename T>
CastController::Targets shared(const QList<T>& targets) {
    CastController::Targets out;
    for (const T& target : targets) out.append(std::make_shared<T>(target));
    return out;
}

// Compares position by position and by content, not by pointer, because each search makes new
// objects for the same speakers.
bool sameList(const CastController::Targets& a, const CastController::Targets& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i]->id() != b[i]->id() || a[i]->name() != b[i]->name() || a[i]->host() != b[i]->host() ||
            a[i]->kind() != b[i]->kind())
            return false;
    return true;
}

QCoro::Task<std::unique_ptr<CastFileHostPort>> openFileHost(CastController::Target target, ks::Clock* clock) {
    std::unique_ptr<CastFileHost> host =
        co_await CastFileHost::open(target->ability(), std::make_shared<MpvCastConverter>(),
                                    CastFileHost::defaultFolder(), target->host(), target->port(), *clock);
    co_return std::unique_ptr<CastFileHostPort>(std::move(host));
}

QCoro::Task<CastController::Targets> sonos() {
    QCoro::Task<QList<ks::SonosGroup>> finding = ks::findSonos();
    co_return shared(co_await std::move(finding));
}
QCoro::Task<CastController::Targets> googleCast() {
    QCoro::Task<QList<ks::GoogleCastTarget>> finding = ks::findGoogleCast();
    co_return shared(co_await std::move(finding));
}
QCoro::Task<CastController::Targets> upnp() {
    QCoro::Task<QList<ks::UpnpTarget>> finding = ks::findUpnp();
    co_return shared(co_await std::move(finding));
}

} // namespace

CastController::Finders CastController::networkFinders() { return {sonos, googleCast, upnp}; }

CastController::HostOpener CastController::fileHosts(ks::Clock& clock) {
    // The opener keeps a bare pointer, so the clock must outlive it and the hosts it opens.
    ks::Clock* at = &clock;
    return [at](Target target) { return openFileHost(std::move(target), at); };
}

CastController::CastController(PlayerService& player, Preferences& preferences, std::function<void(const QString&)> say,
                               AppSettings& settings, std::function<void(const std::optional<QString>&)> working,
                               QObject* parent)
    : QObject(parent), player_(player), preferences_(preferences), settings_(settings), say_(std::move(say)),
      working_(std::move(working)), finders_(networkFinders()), keepAwake_(std::make_unique<KeepAwake>()),
      clock_(&ks::Clock::system()) {
    openHost_ = fileHosts(*clock_);
    // Converted files left by a run that ended without closing its sessions.
    CastFileHost::sweep(CastFileHost::defaultFolder());
    // The kept lists must be in found_ before listed() reads them.
    readKept();
    speakers_ = listed();
}

CastController::~CastController() = default;

// Searches and sessions started later use this clock; the opener made in the constructor keeps the
// one it was given there.
void CastController::setClock(ks::Clock& clock) { clock_ = &clock; }

// ---- the speakers listed

CastController::Targets CastController::listed() const {
    Targets all;
    QSet<QString> hosts;
    for (const Targets& family : found_)
        for (const Target& target : family) {
            // The first family in found_ wins, so a device that answers to two families is listed
            // once, under the earlier one.
            if (hosts.contains(target->host())) continue;
            hosts.insert(target->host());
            all.append(target);
        }
    // Letter case does not count, and speakers of the same name keep their family order.
    std::stable_sort(all.begin(), all.end(),
                     [](const Target& a, const Target& b) { return a->name().toLower() < b->name().toLower(); });
    return all;
}

void CastController::readKept() {
    const std::optional<QString> text = preferences_.getString(QString::fromLatin1(RememberedSpeakers::preferenceKey));
    if (!text) return;
    // Declared outside the try, so whatever it holds when reading throws is still used; at worst
    // the lists are empty.
    RememberedSpeakers kept;
    try {
        RememberedSpeakers::readInto(*text, kept);
    } catch (...) {
        ks::debugLog(QStringLiteral("cast: kept list unreadable: ") + ks::messageOf(std::current_exception()));
    }
    found_ = {kept.sonos, kept.cast, kept.upnp};
}

void CastController::keep() {
    // The order of the lists must match that of the finders and of readKept().
    RememberedSpeakers kept{found_[0], found_[1], found_[2]};
    ks::runDetached(preferences_.setString(QString::fromLatin1(RememberedSpeakers::preferenceKey), kept.toJsonText()),
                    QStringLiteral("cast: the speakers were not kept: "));
}

QCoro::Task<void> CastController::search() {
    if (searching_) co_return;
    QPointer<CastController> self(this);
    searching_ = true;
    Q_EMIT changed();
    // The count and the signal are shared because a finder may outlast this search. The count is
    // full before the first finder starts, so one that ends at once cannot signal too early.
    auto left = std::make_shared<int>(static_cast<int>(finders_.size()));
    auto all = std::make_shared<ks::OneShot>();
    for (int which = 0; which < static_cast<int>(finders_.size()); ++which) {
        // The lambda captures nothing: its parameters are copied into the coroutine, while
        // captures would die with the lambda at the end of the loop pass.
        auto run = [](QPointer<CastController> controller, int which, std::shared_ptr<int> left,
                      std::shared_ptr<ks::OneShot> all) -> QCoro::Task<void> {
            if (controller) co_await controller->runFinder(which);
            // Counts down even when the controller is gone, so that the waiting search still
            // wakes.
            if (--*left == 0) all->signal();
        };
        run(self, which, left, all);
    }
    // When the limit passes first, the search counts as over. A finder that ends later still
    // updates the list, but its result is not stored until another search ends.
    co_await ks::OneShot::wait(all, *clock_, searchLimitMs);
    if (!self) co_return;
    searching_ = false;
    Q_EMIT changed();
    keep();
}

QCoro::Task<void> CastController::runFinder(int which) {
    QPointer<CastController> self(this);
    // A copy, since setFinders() or the controller's end may replace the original while this one
    // runs.
    const Finder finder = finders_[size_t(which)];
    if (!finder) co_return;
    Targets targets;
    bool failed = false;
    try {
        targets = co_await finder();
    } catch (...) {
        ks::debugLog(QStringLiteral("cast: search failed: ") + ks::messageOf(std::current_exception()));
        failed = true;
    }
    // A failed finder leaves its family's earlier speakers listed; one that succeeds with nothing
    // clears them.
    if (!self || failed) co_return;
    found_[size_t(which)] = targets;
    const Targets now = listed();
    if (!sameList(now, speakers_)) {
        speakers_ = now;
        Q_EMIT changed();
    }
}

// ---- casting

void CastController::on(Target target) {
    playingOn_ = std::move(target);
    settings_.setCastingTo(playingOn_ ? std::optional<QString>(playingOn_->name()) : std::nullopt);
}

// Every change of connecting_ goes through here, so that the working notice appears and vanishes
// with it.
void CastController::setConnecting(Target target) {
    connecting_ = std::move(target);
    if (working_)
        working_(connecting_ ? std::optional<QString>(QStringLiteral("Connecting to ") + connecting_->name())
                             : std::nullopt);
}

QCoro::Task<void> CastController::castTo(Target target) {
    if (!target) co_return;
    // Choosing the speaker that already plays does nothing, and neither does any choice during a
    // connection. Another speaker may be chosen while one plays.
    if ((playingOn_ && playingOn_->id() == target->id()) || connecting_) co_return;
    if (player_.audiobookLoaded()) {
        if (say_) say_(QStringLiteral("Books play on this computer."));
        co_return;
    }
    QPointer<CastController> self(this);
    // Set before the first wait, so that a second call meanwhile is turned away above.
    setConnecting(target);
    Q_EMIT changed();

    std::unique_ptr<CastFileHostPort> files;
    QString why;
    try {
        files = co_await openHost_(target);
    } catch (...) {
        why = ks::messageOf(std::current_exception());
    }
    if (!self) co_return;
    // An opener that throws and one that gives no host end the same way; they differ in what is
    // logged.
    if (!files) {
        ks::debugLog(QStringLiteral("cast: ") + (why.isEmpty() ? QStringLiteral("no file host") : why));
        setConnecting(nullptr);
        if (say_) say_(QStringLiteral("Can't reach ") + target->name() + QLatin1Char('.'));
        Q_EMIT changed();
        co_return;
    }
    keepAwake_->hold();

    // The file host goes to the session the factory makes; if none is made it is closed here.
    auto held = std::make_shared<std::unique_ptr<CastFileHostPort>>(std::move(files));
    ks::Clock* clock = clock_;
    // The player calls this when it wants the session. The callbacks hold the controller weakly
    // but the target strongly, so the speaker's name is still there when an ending is reported.
    const CastConnect factory = [self, target, held, clock](CastHooks hooks) -> std::shared_ptr<CastSessionPort> {
        // Empty once a session has taken the host, so a second call makes no second session.
        if (!*held) return nullptr;
        const CastSession::Ended ended = [self, target](CastEnd reason) {
            if (self) ks::runDetached(self->ended(target, reason), QStringLiteral("cast: "));
        };
        const CastSession::Failed failed = [self, target](const CastItem& item) {
            if (self) self->failed(target, item);
        };
        return CastSession::make(target->open(), std::move(*held), std::move(hooks), ended, failed, *clock);
    };
    bool castFailed = false;
    try {
        co_await player_.castTo(factory);
    } catch (...) {
        ks::debugLog(QStringLiteral("cast: ") + ks::messageOf(std::current_exception()));
        castFailed = true;
    }
    if (*held) co_await (*held)->close();
    if (!self) co_return;
    // failed(), ended() or backToComputer() may have cleared this already during the hand-over.
    if (connecting_) setConnecting(nullptr);
    // The player's state decides, not the lack of an exception: a hand-over given up by failed()
    // can return normally. That case adds no second message here, since failed() has already told
    // the user.
    if (player_.casting()) {
        on(target);
        co_await player_.refreshCastVolume();
        if (!self) co_return;
    } else {
        keepAwake_->release();
        if (castFailed && say_) say_(QStringLiteral("Can't reach ") + target->name() + QLatin1Char('.'));
    }
    Q_EMIT changed();
}

void CastController::failed(Target target, const CastItem& item) {
    if (connecting_) setConnecting(nullptr);
    const QString title = item.title.isEmpty() ? QStringLiteral("this") : item.title;
    if (say_) say_(QStringLiteral("Can't play ") + title + QStringLiteral(" on ") + target->name() + QLatin1Char('.'));
    // A track that fails during the hand-over gives the hand-over up; afterwards the session stays.
    if (player_.castConnecting())
        ks::runDetached(player_.stopCasting(false, false), QStringLiteral("cast: the hand-over was not given up: "));
    Q_EMIT changed();
}

QCoro::Task<void> CastController::ended(Target target, CastEnd reason) {
    QPointer<CastController> self(this);
    // The state is cleared before the wait, so that a backToComputer() arriving meanwhile finds
    // nothing left to stop. The message waits until the player has finished stopping.
    if (connecting_) setConnecting(nullptr);
    on(nullptr);
    keepAwake_->release();
    co_await player_.stopCasting(true, reason == CastEnd::blocked);
    if (!self) co_return;
    Q_EMIT changed();
    if (!say_) co_return;
    switch (reason) {
    case CastEnd::unreachable: say_(QStringLiteral("Can't reach ") + target->name() + QLatin1Char('.')); break;
    case CastEnd::takenOver: say_(target->name() + QStringLiteral(" is playing something else.")); break;
    case CastEnd::blocked:
        say_(target->name() + QStringLiteral(" can't reach this computer. Allow Kestrand through your firewall."));
        break;
    }
}

QCoro::Task<void> CastController::backToComputer() {
    if (!playingOn_ && !connecting_) co_return;
    if (connecting_) setConnecting(nullptr);
    on(nullptr);
    keepAwake_->release();
    // Screens are told before the player has finished, so the speaker no longer shows as playing
    // while playback moves back.
    Q_EMIT changed();
    co_await player_.stopCasting();
}

// Clears the same state as backToComputer() but leaves the player alone, since it stops the
// casting itself.
void CastController::bookPlays() {
    if (!playingOn_ && !connecting_) return;
    if (connecting_) setConnecting(nullptr);
    on(nullptr);
    keepAwake_->release();
    Q_EMIT changed();
}

void CastController::dispose() { keepAwake_->release(); }

} // namespace app
