/*
 * Words the live line about the current queue entry: its codec and whether it is transcoded. A new
 * entry clears the old answer and starts a chain: askSoon() arms a timer, the timer runs ask(),
 * and ask() either stores the player's answer or arms the timer again. followed_ holds the id the
 * chain belongs to, which is how a late answer for an earlier entry is recognised. text() reads
 * the entry and the transcode afresh and adds the stored answer.
 */
#include "app/ui/settings/panels/stream_now.h"

#include "app/playback/player_service.h"
#include "app/start/store_tree.h"
#include "ks_core/base/detached_task.h"

namespace app {

QString codecName(const QString& name) {
    const QString lower = name.trimmed().toLower();
    // Stream codecs get the same label that streamNowText() compares with, so a player that
    // decodes what was asked for counts as a match.
    for (ks::StreamCodec codec : {ks::StreamCodec::opus, ks::StreamCodec::mp3})
        if (lower == ks::toString(codec)) return ks::label(codec);
    // The names carry a format after the prefix: "pcm_s16le" becomes "PCM". A name no case knows,
    // such as "flac", ends up as "FLAC".
    if (lower.startsWith(QLatin1String("pcm_"))) return QStringLiteral("PCM");
    if (lower.startsWith(QLatin1String("dsd_"))) return QStringLiteral("DSD");
    if (lower == QLatin1String("vorbis")) return QStringLiteral("Vorbis");
    if (lower == QLatin1String("wavpack")) return QStringLiteral("WavPack");
    if (lower == QLatin1String("wmav1") || lower == QLatin1String("wmav2") || lower == QLatin1String("wmapro") ||
        lower == QLatin1String("wmalossless"))
        return QStringLiteral("WMA");
    return name.trimmed().toUpper();
}

QString streamNowText(const std::optional<ks::Track>& track, const std::optional<std::pair<ks::StreamCodec, int>>& transcode,
                      const std::optional<QString>& decoded) {
    if (!track) return QStringLiteral("Nothing playing");
    const std::optional<QString> reported = decoded ? std::optional<QString>(codecName(*decoded)) : std::nullopt;
    if (!transcode) {
        QString name = reported.value_or(QString());
        // Until the player answers, the track's own codec stands in. Only the untranscoded case
        // may do this, since a transcoded stream no longer has the file's codec.
        if (!reported && track->codec && !track->codec->trimmed().isEmpty()) name = codecName(*track->codec);
        if (name.isEmpty()) return QStringLiteral("The file as it is");
        return name + QStringLiteral(" \u00B7 the file as it is");
    }
    const QString asked = ks::label(transcode->first);
    const QString kbps = QString::number(transcode->second);
    // The player's report wins over the request: Opus asked for at 128 and "flac" decoded gives
    // "FLAC", then what was asked for and its 128 kbps. With no report yet, the request is shown
    // as fact.
    if (reported && *reported != asked)
        return *reported + QStringLiteral(" \u00B7 asked for ") + asked + QStringLiteral(" at ") + kbps + QStringLiteral(" kbps");
    return asked + QStringLiteral(" \u00B7 transcoded at ") + kbps + QStringLiteral(" kbps");
}

namespace {

// The pointer is a parameter, so it lives in the coroutine's own frame and stays valid even if
// decodedCodec is replaced during the wait.
QCoro::Task<std::optional<QString>> askPlayer(QPointer<PlayerService> player) {
    if (!player) co_return std::nullopt;
    co_return co_await player->decodedCodec();
}

} // namespace

StreamNowModel::StreamNowModel(QObject* parent) : QObject(parent) {}

StreamNowModel::~StreamNowModel() = default;

void StreamNowModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setPlayer(tree ? qobject_cast<PlayerService*>(tree->reach(QStringLiteral("PlayerService"))) : nullptr);
}

// Replaces decodedCodec on each call, so a custom one must be set afterwards. The clock is kept by
// address and must outlive its use here.
void StreamNowModel::setPlayer(PlayerService* player, ks::Clock& clock) {
    if (player_) disconnect(player_, nullptr, this, nullptr);
    player_ = player;
    clock_ = &clock;
    timer_.reset();
    // Forgetting the id makes follow() treat the new player's entry as new, even if it has the
    // same id as the old one.
    followed_.reset();
    decoded_.reset();
    attempts_ = 0;
    decodedCodec = [player = QPointer<PlayerService>(player)] { return askPlayer(player); };
    if (player_) connect(player_, &PlayerService::changed, this, [this] {
        follow();
        Q_EMIT changed();
    });
    follow();
    Q_EMIT changed();
}

QString StreamNowModel::text() const {
    if (!player_) return streamNowText(std::nullopt, std::nullopt, std::nullopt);
    const QueueEntryPtr entry = player_->currentEntry();
    if (!entry) return streamNowText(std::nullopt, std::nullopt, std::nullopt);
    return streamNowText(entry->track, player_->currentTranscode(), decoded_);
}

void StreamNowModel::follow() {
    const QueueEntryPtr entry = player_ ? player_->currentEntry() : nullptr;
    const std::optional<qint64> id = entry ? std::optional<qint64>(entry->id) : std::nullopt;
    // The player's signal also arrives while the entry stays the same; the answer, the count and
    // the pending timer must then survive.
    if (id == followed_) return;
    followed_ = id;
    decoded_.reset();
    attempts_ = 0;
    timer_.reset();
    if (entry) askSoon();
}

void StreamNowModel::askSoon() {
    timer_ = clock_->makeTimer();
    timer_->onTimeout = [this] { ks::runDetached(ask(followed_), QStringLiteral("settings: stream now: ")); };
    timer_->start(askDelayMs);
}

QCoro::Task<void> StreamNowModel::ask(std::optional<qint64> entry) {
    if (!player_ || !decodedCodec) co_return;
    ++asks_;
    const QPointer<StreamNowModel> self = this;
    QCoro::Task<std::optional<QString>> asking = decodedCodec();
    const std::optional<QString> name = co_await std::move(asking);
    // The view may have gone, or another entry come, while the player answered.
    if (!self || followed_ != entry) co_return;
    if (name && !name->isEmpty()) {
        decoded_ = name;
        Q_EMIT changed();
        co_return;
    }
    // Counts empty answers only. The tenth makes 10 < 10 false and ends the chain, after at least
    // 10 × 400 ms = 4 s of delays.
    if (++attempts_ < maxAsks) askSoon();
}

} // namespace app
