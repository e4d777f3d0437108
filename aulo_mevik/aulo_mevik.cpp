/*
 * Starts, finds and releases libmpv players by id and passes audio settings on to them. A player
 * begins on a thread of its own, moves to the caller's thread and enters the player map once it is
 * ready; disposal takes it out of the map before releasing it. The static calls reach the live
 * players through the installed bridge and do without when there is none. A setting meant for
 * later players too is stored before the live ones are told, and a walk that waits works on a list
 * of its own, since the map may change meanwhile.
 */
#include "aulo_mevik/aulo_mevik.h"

#include "aulo_mevik/loggable.h"
#include "aulo_mevik/mevik_player.h"
#include "aulo_mevik/mpv_instance.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <mpv/client.h>

namespace aulo {
namespace {

constexpr const char* logger = "AuloMevik";

// Set by the first registerWith and cleared by the destructor, so that a later registerWith can
// make a fresh one.
AuloMevik* bridge = nullptr;

QString playerList(const std::map<QString, std::unique_ptr<MevikPlayer>>& players) {
    QStringList ids;
    for (const auto& [id, player] : players) ids << id;
    return ids.join(QStringLiteral(", "));
}

} // namespace

AuloMevik::Settings& AuloMevik::settings() {
    static Settings values;
    return values;
}

std::vector<std::pair<QString, QString>> AuloMevik::startupProperties() {
    return {
        {QStringLiteral("cache-on-disk"), QStringLiteral("no")},
        {QStringLiteral("cache-secs"), QStringLiteral("60")},
        {QStringLiteral("demuxer-readahead-secs"), QStringLiteral("60")},
        {QStringLiteral("demuxer-max-back-bytes"), QStringLiteral("4MiB")},
        {QStringLiteral("demuxer-donate-buffer"), QStringLiteral("no")},
        // Joins stay gapless while the next entry has the output's channels and rate; a change of
        // either reopens the output once the last one has played out, where "yes" would keep the
        // first entry's layout (a mono track would leave every later one mono).
        {QStringLiteral("gapless-audio"), QStringLiteral("weak")},
        {QStringLiteral("volume-max"), QStringLiteral("200")},
    };
}

void AuloMevik::ensureInitialized() {
    registerWith();
    // libmpv is linked when the program is built; what remains is to be sure it is the one we speak.
    const unsigned long version = mpv_client_api_version();
    // The major version sits in the upper 16 bits and the minor in the lower: 0x20001 reads as 2.1
    // and passes, 0x1006d reads as 1.109 and throws. Higher majors pass as well.
    if ((version >> 16) < 2)
        throw ks::Error(QStringLiteral("The playback library libmpv.so.2 is missing: this libmpv speaks version %1.%2.")
                            .arg(version >> 16)
                            .arg(version & 0xffff));
}

AuloMevik* AuloMevik::registerWith() {
    // Repeated calls reuse the one bridge but install it again, which puts it back if another
    // implementation was installed in between.
    if (!bridge) bridge = new AuloMevik;
    ks::MediaPlayerImplementation::install(bridge);
    return bridge;
}

AuloMevik* AuloMevik::registered() {
    // Another implementation may have been installed over the bridge; the static calls then act as
    // if there were no bridge.
    return bridge && ks::MediaPlayerImplementation::installed() == bridge ? bridge : nullptr;
}

AuloMevik::~AuloMevik() {
    if (bridge == this) bridge = nullptr;
}

QCoro::Task<ks::MediaPlayer*> AuloMevik::init(QString id) { co_return co_await create(std::move(id)); }

QCoro::Task<MevikPlayer*> AuloMevik::create(QString id) {
    // An id is taken from the moment its start begins, so two overlapping calls with the same id
    // cannot both start a player.
    if (players_.count(id) || starting_.contains(id))
        throw ks::PlayerError(QStringLiteral("error"), QStringLiteral("Player %1 already exists!").arg(id));
    logLine(logger, "info", QStringLiteral("instantiating new player %1").arg(id));
    // libmpv takes a while to start: that happens on a thread of its own.
    starting_.insert(id);
    QThread* here = QThread::currentThread();
    // The copy is taken before the thread starts, so the worker does not read the shared settings
    // while this thread may be changing them.
    const Settings taken = settings();
    QFuture<MpvInstance*> started = ks::runOnNewThread<MpvInstance*>([taken, here] {
        std::unique_ptr<MpvInstance> instance = MevikPlayer::makeInstance(taken);
        // Qt lets an object be pushed to another thread only from the one it lives in, so the
        // worker has to hand it over before it ends.
        instance->moveToThread(here);
        return instance.release();
    });
    std::unique_ptr<MpvInstance> instance;
    std::exception_ptr failure;
    try {
        instance.reset(co_await started);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, so an id whose start failed can be used again. On
    // success nothing waits between here and the insertion into the map, so another create cannot
    // slip in with the same id.
    starting_.remove(id);
    if (failure) std::rethrow_exception(failure);
    auto player = std::make_unique<MevikPlayer>(id, std::move(instance));
    MevikPlayer* made = player.get();
    players_[id] = std::move(player);
    logLine(logger, "info", QStringLiteral("player ready! (players: %1)").arg(playerList(players_)));
    co_return made;
}

QCoro::Task<void> AuloMevik::disposePlayer(QString id) {
    logLine(logger, "info", QStringLiteral("disposing player %1").arg(id));
    if (disposals_.contains(id)) {
        logLine(logger, "info", QStringLiteral("disposePlayer() called more than once!"));
        // A later caller waits for the release already under way and returns without an error.
        // Once that release is over the id is unknown, and a further call throws.
        co_await disposals_.value(id);
        co_return;
    }
    auto found = players_.find(id);
    if (found == players_.end())
        throw ks::PlayerError(QStringLiteral("error"), QStringLiteral("Player %1 doesn't exist.").arg(id));
    // Leaves the map before the wait: lookups and walks no longer meet a player that is being
    // released, while the local pointer keeps it alive until the release has ended.
    std::unique_ptr<MevikPlayer> player = std::move(found->second);
    players_.erase(found);
    QPromise<void> done;
    done.start();
    disposals_.insert(id, done.future());
    co_await player->release();
    done.finish();
    disposals_.remove(id);
    player.reset();
    logLine(logger, "info", QStringLiteral("player %1 disposed!").arg(id));
}

QCoro::Task<void> AuloMevik::disposeAllPlayers() {
    logLine(logger, "info", QStringLiteral("disposing of all players..."));
    // The map is emptied first, so the loop runs over a container that no other call can change
    // while it waits. The players are released one after another and destroyed together at the
    // end.
    auto players = std::move(players_);
    players_.clear();
    for (auto& [id, player] : players) co_await player->release();
    players.clear();
}

MevikPlayer* AuloMevik::player(const QString& id) const {
    auto found = players_.find(id);
    return found == players_.end() ? nullptr : found->second.get();
}

QList<MevikPlayer*> AuloMevik::players() const {
    QList<MevikPlayer*> out;
    for (const auto& [id, player] : players_) out << player.get();
    return out;
}

QCoro::Task<void> AuloMevik::setAudioFilters(QString graph) {
    settings().audioFilters = graph;
    AuloMevik* self = registered();
    if (!self) co_return;
    QStringList ids;
    // Only the ids are kept across the waits; each is looked up again, so no pointer to a
    // destroyed player is used.
    for (const auto& [key, player] : self->players_) ids << key;
    // A player released while the walk waits is skipped; one made meanwhile starts with the graph.
    for (const QString& id : ids)
        if (MevikPlayer* player = self->player(id)) co_await player->setProperty(QStringLiteral("af"), graph);
}

void AuloMevik::keepAudioFilters(QString graph) { settings().audioFilters = std::move(graph); }

QCoro::Task<bool> AuloMevik::audioFilterCommand(QString label, QString command, QString argument) {
    AuloMevik* self = registered();
    if (!self) co_return true;
    QStringList ids;
    for (const auto& [key, player] : self->players_) ids << key;
    bool result = true;
    for (const QString& id : ids) {
        // A player disposed while its command waits does not count.
        const QPointer<MevikPlayer> player = self->player(id);
        if (!player) continue;
        const bool accepted = co_await player->audioFilterCommand(label, command, argument);
        // Only a player that still exists and is asked to play can turn the result false. The walk
        // goes on after a refusal, so the others still get the command. With a paused player
        // refusing and a playing one accepting, the result is true.
        if (!accepted && player && player->playRequested()) result = false;
    }
    co_return result;
}

bool AuloMevik::anyPlaying() {
    AuloMevik* self = registered();
    if (!self) return false;
    for (const auto& [id, player] : self->players_)
        if (player->playRequested()) return true;
    return false;
}

QCoro::Task<std::optional<QString>> AuloMevik::propertyOf(QString uri, QString name) {
    AuloMevik* self = registered();
    if (!self) co_return std::nullopt;
    // Both addresses are normalised, so they are compared in the same form. The players come in
    // the map's order, so of two matches the one whose id sorts first answers.
    const QString wanted = MevikPlayer::normalized(uri);
    for (MevikPlayer* player : self->players()) {
        const auto media = player->currentMedia();
        if (media && MevikPlayer::normalized(media->uri) == wanted) co_return co_await player->property(name);
    }
    co_return std::nullopt;
}

QCoro::Task<void> AuloMevik::setExclusiveOutput(bool on) {
    // Stored even without a bridge, so players made later take it. The live players are then told
    // only that it changed; no value is passed.
    settings().exclusiveOutput = on;
    AuloMevik* self = registered();
    if (!self) co_return;
    QStringList ids;
    for (const auto& [key, player] : self->players_) ids << key;
    for (const QString& id : ids)
        if (MevikPlayer* player = self->player(id)) co_await player->exclusiveOutputChanged();
}

QCoro::Task<void> AuloMevik::setProperty(ks::MediaPlayer* player, QString name, QString value) {
    // The cast gives null for a null pointer as well as for another kind of player, and both are
    // passed over silently.
    if (auto* mevik = qobject_cast<MevikPlayer*>(player)) co_await mevik->setProperty(name, value);
}

QCoro::Task<QString> AuloMevik::getProperty(ks::MediaPlayer* player, QString name) {
    if (auto* mevik = qobject_cast<MevikPlayer*>(player)) co_return co_await mevik->property(name);
    co_return QString();
}

} // namespace aulo
