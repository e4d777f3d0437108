#include "aulo_mevik/mevik_player.h"

#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/loggable.h"
#include "aulo_mevik/mpv_instance.h"
#include "aulo_mevik/queue_list.h"
#include "ks_core/base/list_edits.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/unsupported_error.h"

#include <QCoroTimer>
#include <QCoroFuture>
#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/eval.h>
#include <libavutil/opt.h>
}

namespace aulo {
namespace {

// What each observed libmpv property feeds.
enum Observed : quint64 {
    Pause = 1,
    TimePos,
    Duration,
    PlaylistPlayingPos,
    Volume,
    Speed,
    CoreIdle,
    PausedForCache,
    DemuxerCacheTime,
    AudioParams,
    EofReached,
    IdleActive,
    // The output watch.
    CurrentAo = 20,
    AudioOutParams,
    OutputVolume,
    Filters,
};

enum HookId : quint64 { OnLoad = 1, OnUnload = 2, OnPreloaded = 3 };

constexpr const char* playerLogger = "MevikPlayer";

// libmpv's end-file reasons that matter here.
constexpr int endFileError = 4;

QString seconds(qint64 us) { return QString::number(us / 1e6, 'f', 6); }

bool isRemote(const ks::AudioSource& source) {
    const QString uri = MevikPlayer::normalized(source.uri);
    return uri.contains(QLatin1String("://"));
}

// The first addresses of a list and how many more there are: a queue of thousands would make a
// line of megabytes.
QString describe(const QList<ks::AudioSource>& sources) {
    constexpr qsizetype shown = 5;
    QStringList uris;
    for (qsizetype i = 0; i < std::min(shown, sources.size()); ++i) uris << loggableUri(sources[i].uri);
    QString text = uris.join(QStringLiteral(", "));
    if (sources.size() > shown) text += QStringLiteral(" and %1 more").arg(sources.size() - shown);
    return text;
}

// Whether libmpv can read the address (in its form) from a line of a list file.
bool fitsOnALine(const QString& uri) {
    return !uri.startsWith(QLatin1String("fd://")) && !uri.contains(QLatin1Char('\n')) &&
           !uri.contains(QLatin1Char('\r')) && !uri.startsWith(QLatin1Char('#'));
}

// Inserts of up to this many entries are sent one command each; longer ones as one list file.
constexpr qsizetype appendOneByOneUpTo = 16;
// Edits of up to this many entries move or remove them one command each; longer ones give libmpv
// the whole list again, around the entry it plays.
constexpr int editOneByOneUpTo = 64;
// How long libmpv may take over a list command.
constexpr auto listLimit = std::chrono::seconds(30);

QString interruptedText() { return QStringLiteral("The load was cut short by another load or a stop."); }

QString lavfOptions(QStringList whitelist, bool remote) {
    // An address may lead to a playlist from a server; it must not reach files on this computer.
    if (remote) whitelist.removeAll(QStringLiteral("file"));
    return QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,protocol_whitelist=[%1]")
        .arg(whitelist.join(QLatin1Char(',')));
}

std::optional<int> intOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// The kinds of libavfilter filter that an entry of libmpv's "af" chain runs: those named in the
// graph of a "lavfi" entry, else the entry's own (libmpv runs a libavfilter filter by its name,
// or by its name after "lavfi-").
QStringList filterKinds(const QVariantMap& entry) {
    const QString name = entry.value(QStringLiteral("name")).toString();
    if (name != QLatin1String("lavfi"))
        return {name.startsWith(QLatin1String("lavfi-")) ? name.mid(6) : name};
    // libavfilter's graph: chains apart by ';', filters by ','; a filter is link labels in
    // brackets, its kind (an instance name may follow '@'), then '=' and its options, in which
    // quotes and backslashes keep the separators.
    const QString graph = entry.value(QStringLiteral("params")).toMap().value(QStringLiteral("graph")).toString();
    QStringList kinds;
    qsizetype i = 0;
    const qsizetype size = graph.size();
    while (i < size) {
        while (i < size && (graph[i].isSpace() || graph[i] == QLatin1Char('['))) {
            if (graph[i] == QLatin1Char('['))
                while (i < size && graph[i] != QLatin1Char(']')) ++i;
            ++i;
        }
        const qsizetype from = i;
        while (i < size && !graph[i].isSpace() && !QStringLiteral("=@,;[").contains(graph[i])) ++i;
        if (i > from) kinds << graph.mid(from, i - from);
        bool quoted = false;
        for (; i < size; ++i) {
            const QChar c = graph[i];
            if (c == QLatin1Char('\\') && !quoted) ++i;
            else if (c == QLatin1Char('\'')) quoted = !quoted;
            else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';'))) break;
        }
        ++i;
    }
    return kinds;
}

// Whether a filter of this kind takes the command with this value, as libavfilter describes the
// kind: the command is one of its options that may change while it runs, and the option takes the
// value (a text option: a constant expression). Commands that a kind handles beyond its options
// are not known here.
bool takesCommand(const QString& kind, const QString& command, const QString& argument) {
    const AVFilter* filter = avfilter_get_by_name(kind.toUtf8().constData());
    if (!filter || !filter->priv_class || !filter->process_command) return false;
    const QByteArray name = command.toUtf8();
    const QByteArray value = argument.toUtf8();
    const AVOption* option = av_opt_find(const_cast<AVClass**>(&filter->priv_class), name.constData(), nullptr,
                                         AV_OPT_FLAG_RUNTIME_PARAM, AV_OPT_SEARCH_FAKE_OBJ);
    if (!option) return false;
    if (option->type == AV_OPT_TYPE_STRING) {
        static const char* const noNames[] = {nullptr};
        AVExpr* expression = nullptr;
        const int parsed =
            av_expr_parse(&expression, value.constData(), noNames, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        av_expr_free(expression);
        return parsed >= 0;
    }
    // An unstarted filter of the kind holds the option's defaults: setting the value there checks
    // its form and range.
    AVFilterGraph* graph = avfilter_graph_alloc();
    if (!graph) return false;
    AVFilterContext* context = avfilter_graph_alloc_filter(graph, filter, "check");
    const bool takes = context && av_opt_set(context->priv, name.constData(), value.constData(), 0) >= 0;
    avfilter_graph_free(&graph);
    return takes;
}

// The end of an AAC track in MP4 as the file tells it, in libmpv's time; none when it does not say.
// The encoder puts silence before the sound (the priming) and after it, to fill the last packet
// (the padding). FFmpeg drops the priming, by the edit list or the iTunSMPB tag, but plays the
// padding, which would sound as a gap at every join. The edit list gives the length at the
// precision of the movie's time scale, often a millisecond; iTunSMPB gives it to the sample, with
// the priming still counted in libmpv's time when there is no edit list.
std::optional<double> aacEnd(const MpvInstance& mpv) {
    if (!mpv.property(QStringLiteral("file-format")).value_or(QString()).split(QLatin1Char(',')).contains(QLatin1String("mp4")))
        return std::nullopt;
    // Just opened, no track is chosen yet: the file's one audio track.
    QVariantMap track;
    for (const auto& entry : mpv.node(QStringLiteral("track-list")).toList()) {
        if (entry.toMap().value(QStringLiteral("type")).toString() != QLatin1String("audio")) continue;
        if (!track.isEmpty()) return std::nullopt;
        track = entry.toMap();
    }
    if (track.value(QStringLiteral("codec")).toString() != QLatin1String("aac")) return std::nullopt;
    const QVariant durationValue = mpv.node(QStringLiteral("duration"));
    const double rate = track.value(QStringLiteral("demux-samplerate")).toDouble();
    if (!durationValue.isValid() || rate <= 0) return std::nullopt;
    const double duration = durationValue.toDouble();
    if (duration <= 0) return std::nullopt;
    // Half a sample more, so that libmpv's rounding keeps the last one.
    const double half = 0.5 / rate;
    // " 00000000 <priming> <padding> <samples> ...", in hexadecimal.
    const QStringList smpb = mpv.property(QStringLiteral("metadata/by-key/iTunSMPB"))
                                 .value_or(QString())
                                 .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (smpb.size() >= 4) {
        bool primingOk = false;
        bool samplesOk = false;
        const qint64 priming = smpb[1].toLongLong(&primingOk, 16);
        const qint64 samples = smpb[3].toLongLong(&samplesOk, 16);
        if (primingOk && samplesOk && samples > 0) {
            // Taken only where it agrees with the file's own length, which tells whether the priming counts.
            const double tolerance = 0.0015;
            if (std::abs(duration - samples / rate) <= tolerance) return samples / rate + half;
            if (std::abs(duration - (priming + samples) / rate) <= tolerance) return (priming + samples) / rate + half;
        }
    }
    return duration + half;
}

} // namespace

QString MevikPlayer::normalized(const QString& uri) {
    if (uri.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QUrl(uri).toLocalFile();
    return uri;
}

std::unique_ptr<MpvInstance> MevikPlayer::makeInstance(const AuloMevik::Settings& settings) {
    const QString buffer = QString::number(settings.bufferSize);
    auto mpv = std::make_unique<MpvInstance>(std::vector<std::pair<QString, QString>>{
        {QStringLiteral("vid"), QStringLiteral("no")},
        {QStringLiteral("idle"), QStringLiteral("yes")},
        {QStringLiteral("pause"), QStringLiteral("yes")},
        {QStringLiteral("keep-open"), QStringLiteral("yes")},
        {QStringLiteral("audio-display"), QStringLiteral("no")},
        {QStringLiteral("network-timeout"), QStringLiteral("5")},
        {QStringLiteral("cache"), QStringLiteral("yes")},
        {QStringLiteral("cache-on-disk"), QStringLiteral("yes")},
        {QStringLiteral("hr-seek"), QStringLiteral("yes")},
        {QStringLiteral("osd-level"), QStringLiteral("0")},
        {QStringLiteral("title"), settings.title},
        {QStringLiteral("demuxer-max-bytes"), buffer},
        {QStringLiteral("demuxer-max-back-bytes"), buffer},
        {QStringLiteral("vo"), QStringLiteral("null")},
        {QStringLiteral("demuxer-lavf-o"), lavfOptions(settings.protocolWhitelist, false)},
        {QStringLiteral("sub-ass"), QStringLiteral("no")},
        {QStringLiteral("sub-visibility"), QStringLiteral("no")},
        {QStringLiteral("secondary-sub-visibility"), QStringLiteral("no")},
        // A failed address must not start an outside downloader program.
        {QStringLiteral("ytdl"), QStringLiteral("no")},
        // libmpv's own scripts draw on a window this player never has, and while they start they
        // keep libmpv from answering for tens of milliseconds.
        {QStringLiteral("load-stats-overlay"), QStringLiteral("no")},
        {QStringLiteral("load-osd-console"), QStringLiteral("no")},
        {QStringLiteral("load-auto-profiles"), QStringLiteral("no")},
    });

    // libmpv is ready once it has started: watch its output from now on.
    mpv->observe(CurrentAo, QStringLiteral("current-ao"));
    mpv->observe(AudioOutParams, QStringLiteral("audio-out-params"));
    mpv->observe(OutputVolume, QStringLiteral("volume"));
    mpv->observe(Filters, QStringLiteral("af"));

    if (settings.prefetchPlaylist) mpv->setProperty(QStringLiteral("prefetch-playlist"), QStringLiteral("yes"));
    for (const auto& [name, value] : settings.mpvProperties) mpv->setProperty(name, value);
    if (!settings.audioFilters.isEmpty()) mpv->setProperty(QStringLiteral("af"), settings.audioFilters);
    if (settings.exclusiveOutput) {
        mpv->setProperty(QStringLiteral("audio-fallback-to-null"), QStringLiteral("yes"));
        mpv->setProperty(QStringLiteral("gapless-audio"), QStringLiteral("weak"));
    }

    mpv->observe(Pause, QStringLiteral("pause"));
    mpv->observe(TimePos, QStringLiteral("time-pos"));
    mpv->observe(Duration, QStringLiteral("duration"));
    mpv->observe(PlaylistPlayingPos, QStringLiteral("playlist-playing-pos"));
    mpv->observe(Volume, QStringLiteral("volume"));
    mpv->observe(Speed, QStringLiteral("speed"));
    mpv->observe(CoreIdle, QStringLiteral("core-idle"));
    mpv->observe(PausedForCache, QStringLiteral("paused-for-cache"));
    mpv->observe(DemuxerCacheTime, QStringLiteral("demuxer-cache-time"));
    mpv->observe(AudioParams, QStringLiteral("audio-params"));
    mpv->observe(EofReached, QStringLiteral("eof-reached"));
    mpv->observe(IdleActive, QStringLiteral("idle-active"));
    mpv->requestLog(settings.mpvLogLevel);
    mpv->addHook(QStringLiteral("on_load"), OnLoad);
    mpv->addHook(QStringLiteral("on_unload"), OnUnload);
    mpv->addHook(QStringLiteral("on_preloaded"), OnPreloaded);
    return mpv;
}

MevikPlayer::MevikPlayer(QString id) : MevikPlayer(std::move(id), makeInstance(AuloMevik::settings())) {}

MevikPlayer::MevikPlayer(QString id, std::unique_ptr<MpvInstance> instance)
    : id_(std::move(id)), mpv_(std::move(instance)) {
    MpvInstance* mpv = mpv_.get();
    connect(mpv, &MpvInstance::propertyChanged, this, [this](quint64 id, const QVariant& value) {
        whenListIn([this, id, value] { onProperty(id, value); });
    });
    connect(mpv, &MpvInstance::fileStarted, this,
            [this](qint64 entryId) { whenListIn([this, entryId] { onFileStarted(entryId); }); });
    connect(mpv, &MpvInstance::fileLoaded, this,
            [this](qint64 entryId) { whenListIn([this, entryId] { onFileLoaded(entryId); }); });
    connect(mpv, &MpvInstance::playbackRestarted, this, [this] { whenListIn([this] { onPlaybackRestart(); }); });
    connect(mpv, &MpvInstance::fileEnded, this, [this](int reason, int, qint64 entryId) {
        whenListIn([this, reason, entryId] { onFileEnded(reason, entryId); });
    });
    connect(mpv, &MpvInstance::idle, this, [this] { whenListIn([this] { onIdle(); }); });
    connect(mpv, &MpvInstance::logMessage, this, [this](const QString& prefix, const QString& level, const QString& text) {
        whenListIn([this, prefix, level, text] { onLog(prefix, level, text); });
    });
    connect(mpv, &MpvInstance::hookCalled, this,
            [this](quint64 id, quint64 hookId) { whenListIn([this, id, hookId] { onHook(id, hookId); }); });
    connect(mpv, &MpvInstance::commandReplied, this, &MevikPlayer::onCommandReply);

    // What libmpv told before this player listened is handled now, in order.
    mpv_->attach();
}

MevikPlayer::~MevikPlayer() {
    if (!released_) {
        released_ = true;
        if (loadCompletion_) failLoad(ks::PlayerError(QStringLiteral("abort"), interruptedText()));
        endListWaits();
    }
}


// ---- events from libmpv

void MevikPlayer::onProperty(quint64 id, const QVariant& value) {
    if (released_ || !mpv_) return;
    // A change note only says that something changed, and it may arrive after later events: what
    // holds is read when the note is handled. Notes that come while no file of the current load is
    // open (before its first file, between two files) say nothing of it.
    const auto now = [this](const char* name) { return mpv_->node(QLatin1String(name)); };
    switch (id) {
    case TimePos:
    case Duration:
    case PlaylistPlayingPos:
    case CoreIdle:
    case PausedForCache:
    case DemuxerCacheTime:
    case EofReached:
        if (currentFile_ < 0) return;
        break;
    default: break;
    }
    switch (id) {
    case Pause:
        if (const QVariant paused = now("pause"); paused.isValid()) mpvPaused_ = paused.toBool();
        break;
    case TimePos:
        // A completed list stays at position 0 while libmpv holds its last entry at the end.
        if (state_ == ks::ProcessingState::Completed && now("eof-reached").toBool()) break;
        if (const QVariant position = now("time-pos"); position.isValid()) positionInput(position.toDouble());
        break;
    case Duration: durationInput(mpvDuration()); break;
    case PlaylistPlayingPos: {
        const QVariant pos = now("playlist-playing-pos");
        const int index = pos.isValid() ? pos.toInt() : -1;
        if (!shuffling_ && index >= 0 && index < static_cast<int>(entries_.size())) playlistInput(index);
        break;
    }
    case Volume:
        if (value.isValid()) {
            ks::PlayerDataEvent data;
            data.volume = value.toDouble() / 100;
            Q_EMIT dataEvent(data);
        }
        break;
    case Speed:
        if (value.isValid()) {
            ks::PlayerDataEvent data;
            data.speed = value.toDouble();
            Q_EMIT dataEvent(data);
        }
        break;
    case CoreIdle:
        // An idle core is buffering only while it is meant to play; paused, it is merely paused,
        // and at the end of the list it has played everything.
        if (const QVariant idle = now("core-idle"); idle.isValid())
            bufferingInput(idle.toBool() && !now("pause").toBool() && !now("eof-reached").toBool());
        break;
    case PausedForCache:
        if (const QVariant waiting = now("paused-for-cache"); waiting.isValid()) bufferingInput(waiting.toBool());
        break;
    case DemuxerCacheTime:
        if (const QVariant cached = now("demuxer-cache-time"); cached.isValid()) {
            bufferedUs_ = static_cast<qint64>(std::llround(cached.toDouble() * 1e6));
            emitPlayback();
        }
        break;
    case AudioParams:
        if (const auto& hook = AuloMevik::settings().rebuiltHook) hook();
        break;
    case EofReached:
        if (now("eof-reached").toBool()) {
            bufferingInput(false);
            if (playRequested_) completedInput(true);
        }
        break;
    case IdleActive:
        if (now("idle-active").toBool()) onIdle();
        break;
    case CurrentAo:
    case AudioOutParams:
    case OutputVolume:
    case Filters: refreshOutput(); break;
    default: break;
    }
}

void MevikPlayer::onFileStarted(qint64 entryId) {
    if (released_ || !ours(entryId)) return;
    currentFile_ = entryId;
    currentLoaded_ = false;
    openFailed_ = false;
    bufferingInput(true);
    if (playRequested_) completedInput(false);
}

void MevikPlayer::onFileLoaded(qint64 entryId) {
    if (released_ || !ours(entryId) || entryId != currentFile_) return;
    currentLoaded_ = true;
    fileLoaded_ = true;
    applyPendingSeek();
    // A paused player does not leave its idle core: the loaded file is what ends its buffering.
    if (mpvPaused_) bufferingInput(false);
}

void MevikPlayer::onPlaybackRestart() {
    if (released_ || !currentLoaded_) return;
    applyPendingSeek();
    bufferingInput(false);
}

void MevikPlayer::onFileEnded(int reason, qint64 entryId) {
    if (released_ || !ours(entryId)) return;
    if (entryId == currentFile_) {
        currentFile_ = -1;
        currentLoaded_ = false;
    }
    if (reason != endFileError) return;
    openFailed_ = true;
    int index = -1;
    const QVariantList playlist = mpv_->node(QStringLiteral("playlist")).toList();
    for (int i = 0; i < playlist.size(); ++i)
        if (playlist[i].toMap().value(QStringLiteral("id")).toLongLong() == entryId) index = i;
    errorInput(QStringLiteral("Could not open playlist entry %1").arg(index));
}

void MevikPlayer::onIdle() {
    // Only an entry of the current load that failed since the last file started counts.
    if (released_ || !openFailed_) return;
    openFailed_ = false;
    errorInput(QStringLiteral("Nothing left to play: the remaining tracks could not be opened."));
}

void MevikPlayer::onLog(const QString& prefix, const QString& level, const QString& text) {
    if (released_) return;
    const QString shown = withoutSecrets(text);
    logLine(playerLogger, "fine", QStringLiteral("MPV: [%1] %2: %3").arg(level, prefix, shown));
    if (level != QLatin1String("error")) return;
    static const QStringList prefixes{QStringLiteral("file"), QStringLiteral("vd"), QStringLiteral("ad"),
                                      QStringLiteral("cplayer"), QStringLiteral("stream")};
    if (prefixes.contains(prefix) || (prefix == QLatin1String("ffmpeg") && text.startsWith(QLatin1String("tcp:"))))
        errorInput(text);
}

void MevikPlayer::onHook(quint64 id, quint64 hookId) {
    if (released_ || !mpv_) return;
    if (id == OnLoad) {
        nextHeadersSet_ = false;
        const QString opening = mpv_->property(QStringLiteral("stream-open-filename")).value_or(QString());
        int index = intOf(mpv_->property(QStringLiteral("playlist-current-pos"))).value_or(-1);
        if (index < 0 || index >= static_cast<int>(entries_.size()) || normalized(entries_.at(index).uri) != opening) {
            index = -1;
            for (int i = 0; i < static_cast<int>(entries_.size()) && index < 0; ++i)
                if (normalized(entries_.at(i).uri) == opening) index = i;
        }
        mpv_->setStringList(QStringLiteral("http-header-fields"), headersOf(index));
    } else {
        // A local file's length is its own; a server's stream may not know it until it ends.
        if (id == OnPreloaded && !mpv_->property(QStringLiteral("path")).value_or(QString()).contains(QLatin1String("://")))
            if (const auto end = aacEnd(*mpv_))
                mpv_->setProperty(QStringLiteral("file-local-options/end"), QString::number(*end, 'f', 9));
        // Open (on_preloaded) or leaving (on_unload): the entry opened ahead may be opened now.
        nextHeadersSet_ = true;
        aimPrefetch();
    }
    mpv_->continueHook(hookId);
}

QStringList MevikPlayer::headersOf(int index) const {
    QStringList headers;
    if (index < 0 || index >= static_cast<int>(entries_.size())) return headers;
    for (const auto& [name, value] : entries_[index].headers)
        headers << QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value);
    return headers;
}

void MevikPlayer::aimPrefetch() {
    // libmpv opens the next entry ahead of its turn, on a thread of its own that reads the options
    // whenever it gets to it, up to the moment that entry's turn comes (an entry's own options
    // only apply then). The open file's stream no longer reads them, so once it is open they carry
    // the headers of the entry that follows; without one they are empty.
    if (!nextHeadersSet_ || !mpv_) return;
    const int size = static_cast<int>(entries_.size());
    const int index = intOf(mpv_->property(QStringLiteral("playlist-current-pos"))).value_or(-1);
    int next = index < 0 ? -1 : index + 1;
    if (next >= size) next = loopMode_ == ks::LoopMode::All && size > 0 ? 0 : -1;
    mpv_->setStringList(QStringLiteral("http-header-fields"), headersOf(next));
}

// ---- inputs

void MevikPlayer::durationInput(std::optional<double> secondsValue) {
    if (secondsValue && *secondsValue >= 1.0) applyPendingSeek();
    if (secondsValue)
        durationUs_ = static_cast<qint64>(std::llround(*secondsValue * 1e6));
    else
        durationUs_.reset();
    emitPlayback();
}

void MevikPlayer::positionInput(double secondsValue) {
    positionUs_ = std::max<qint64>(0, static_cast<qint64>(std::llround(secondsValue * 1e6)));
    emitPlayback();
}

void MevikPlayer::bufferingInput(bool buffering) {
    // Nothing is loaded in an idle player: libmpv's first reports and a stopped player's say nothing.
    if (state_ == ks::ProcessingState::Idle) return;
    if (state_ == ks::ProcessingState::Loading) {
        // Only a file of this load that has opened can end its loading.
        if (!buffering && loaded_ && fileLoaded_) {
            state_ = ks::ProcessingState::Ready;
            if (!durationUs_) updateDuration();
            settleLoad();
        }
    } else if (!(state_ == ks::ProcessingState::Completed && !buffering)) {
        state_ = buffering ? ks::ProcessingState::Buffering : ks::ProcessingState::Ready;
        if (!durationUs_) updateDuration();
    }
    clearError();
    emitPlayback();
}

void MevikPlayer::completedInput(bool completed) {
    positionUs_ = 0;
    bufferedUs_ = 0;
    if (completed && currentIndex_ + 1 == static_cast<int>(entries_.size()) && loopMode_ == ks::LoopMode::Off)
        state_ = ks::ProcessingState::Completed;
    clearError();
    emitPlayback();
}

void MevikPlayer::errorInput(const QString& text) {
    static const QString couldNotOpen = QStringLiteral("Could not open playlist entry ");
    if (text.startsWith(couldNotOpen)) {
        errorCode_ = 2;
        errorMessage_ = text.mid(couldNotOpen.size());
        emitPlayback();
        clearError();
        emitPlayback();
    } else if (text == QLatin1String("Nothing left to play: the remaining tracks could not be opened.")) {
        state_ = ks::ProcessingState::Idle;
        errorCode_ = 1;
        errorMessage_ = text;
        if (loadCompletion_) failLoad(ks::PlayerError(QStringLiteral("1"), text));
        emitPlayback();
        logLine(playerLogger, "severe", QStringLiteral("ERROR OCCURRED: ") + text);
    } else {
        logLine(playerLogger, "warning", QStringLiteral("mpv error, playing on: ") + withoutSecrets(text));
    }
}

void MevikPlayer::playlistInput(int index) {
    if (index != currentIndex_) {
        positionUs_ = 0;
        bufferedUs_ = 0;
        currentIndex_ = index;
        if (const auto& hook = AuloMevik::settings().rebuiltHook) hook();
    }
    durationUs_.reset();
    emitPlayback();
}

// ---- helpers

ks::PlaybackEvent MevikPlayer::event() const {
    ks::PlaybackEvent out;
    out.state = state_;
    out.updateTimeMs = QDateTime::currentMSecsSinceEpoch();
    out.positionUs = positionUs_;
    out.bufferedPositionUs = bufferedUs_;
    out.durationUs = durationUs_;
    out.currentIndex = currentIndex_;
    out.errorCode = errorCode_;
    out.errorMessage = errorMessage_;
    return out;
}

void MevikPlayer::emitPlayback() {
    if (!released_) Q_EMIT playbackEvent(event());
}

void MevikPlayer::clearError() {
    errorCode_.reset();
    errorMessage_.reset();
}

std::optional<double> MevikPlayer::mpvDuration() const {
    if (!mpv_) return std::nullopt;
    const QVariant value = mpv_->node(QStringLiteral("duration"));
    if (!value.isValid()) return std::nullopt;
    return value.toDouble();
}

void MevikPlayer::updateDuration() {
    if (const auto value = mpvDuration()) durationUs_ = static_cast<qint64>(std::llround(*value * 1e6));
}

void MevikPlayer::failLoad(const ks::PlayerError& error) {
    auto completion = std::move(loadCompletion_);
    loadCompletion_.reset();
    completion->setException(std::make_exception_ptr(error));
    completion->finish();
}

void MevikPlayer::settleLoad() {
    if (!loadCompletion_) return;
    auto completion = std::move(loadCompletion_);
    loadCompletion_.reset();
    completion->addResult(durationUs_);
    completion->finish();
}

void MevikPlayer::noteAppended() {
    // libmpv numbers its entries as they come, so the last one appended has the highest id.
    const int count = mpv_->node(QStringLiteral("playlist-count")).toInt();
    if (count > 0) knownEntryId_ = std::max(knownEntryId_, entryIdAt(count - 1));
}

qint64 MevikPlayer::entryIdAt(int index) const {
    const QVariant id = mpv_->node(QStringLiteral("playlist/%1/id").arg(index));
    return id.isValid() ? id.toLongLong() : -1;
}

void MevikPlayer::holdSeek(qint64 positionUs, qint64 entryId) {
    pendingSeekUs_ = positionUs;
    pendingSeekEntry_ = entryId;
}

void MevikPlayer::applyPendingSeek() {
    // The position is for one entry, and waits until that entry's file is open with a length of
    // at least a second.
    if (!pendingSeekUs_ || !currentLoaded_) return;
    if (pendingSeekEntry_ >= 0 && pendingSeekEntry_ != currentFile_) return;
    if (mpvDuration().value_or(0) < 1.0) return;
    logLine(playerLogger, "fine", QStringLiteral("held seek to %1").arg(seconds(*pendingSeekUs_)));
    mpvSeek(*pendingSeekUs_);
    pendingSeekUs_.reset();
}

int MevikPlayer::mpvIndex() const {
    const QVariant value = mpv_->node(QStringLiteral("playlist-pos"));
    return value.isValid() ? value.toInt() : -1;
}

void MevikPlayer::playlistChanged() {
    aimPrefetch();
    const int index = mpvIndex();
    playlistInput(index >= 0 && index < static_cast<int>(entries_.size()) ? index : currentIndex_);
}

void MevikPlayer::goOnAfter(int playedAt) {
    if (!playRequested_ || stopped_ || !loaded_ || playedAt < -1 || mpvIndex() >= 0) return;
    const int next = playedAt + 1;
    if (next >= static_cast<int>(entries_.size())) return;
    logLine(playerLogger, "fine", QStringLiteral("libmpv came to the end of its list during an edit; going on at %1").arg(next));
    mpv_->setProperty(QStringLiteral("playlist-pos"), QString::number(next));
}

void MevikPlayer::setPaused(bool paused) {
    mpvPaused_ = paused;
    mpv_->setProperty(QStringLiteral("pause"), paused ? QStringLiteral("yes") : QStringLiteral("no"));
}

void MevikPlayer::mpvSeek(qint64 positionUs) {
    mpv_->command({QStringLiteral("seek"), seconds(positionUs), QStringLiteral("absolute")});
}

void MevikPlayer::applyWhitelist() { setRemoteWhitelist(std::any_of(entries_.cbegin(), entries_.cend(), isRemote)); }

void MevikPlayer::setRemoteWhitelist(bool remote) {
    if (remote == remoteWhitelist_) return;
    remoteWhitelist_ = remote;
    mpv_->setProperty(QStringLiteral("demuxer-lavf-o"), lavfOptions(AuloMevik::settings().protocolWhitelist, remote));
}

void MevikPlayer::reopenCurrent() {
    stopped_ = false;
    loaded_ = true;
    if (state_ == ks::ProcessingState::Idle) state_ = ks::ProcessingState::Loading;
    mpv_->setProperty(QStringLiteral("playlist-pos"), QString::number(currentIndex_));
}

// ---- the list in libmpv

QCoro::Task<void> MevikPlayer::relist(int currentAt, qint64 currentId) {
    // libmpv keeps the entry it plays through a clear; the others come behind it, and then it
    // moves to its place. A clear of a long list takes libmpv a while too.
    const QStringList clear{QStringLiteral("playlist-clear")};
    QPointer<MevikPlayer> self(this);
    co_await listCommand(clear);
    if (!self || released_) co_return;
    // By then libmpv may have gone on to the entry after the one that played: that one is not kept.
    const bool kept = currentAt >= 0 && mpv_->node(QStringLiteral("playlist-count")).toInt() == 1 &&
                      entryIdAt(0) == currentId;
    if (!kept) {
        mpv_->command({QStringLiteral("playlist-remove"), QStringLiteral("current")});
        currentAt = -1;
    }
    co_await appendEntries(0, entries_.size(), currentAt, false);
    if (!self || released_ || currentAt <= 0) co_return;
    mpv_->command({QStringLiteral("playlist-move"), QStringLiteral("0"), QString::number(currentAt + 1)});
}

namespace {

// What libmpv is given for some of the entries.
struct MpvList {
    QStringList uris;                     // in libmpv's form
    bool remote = false;                  // an entry of the whole list is on the network
    std::shared_ptr<QTemporaryFile> file; // the list file, when every address fits on a line
};

// The entries from `first` to before `last`, but the one at `skip`.
MpvList mpvList(const QList<ks::AudioSource>& all, qsizetype first, qsizetype last, qsizetype skip, QThread* owner) {
    MpvList out;
    out.remote = std::any_of(all.cbegin(), all.cend(), isRemote);
    out.uris.reserve(last - first);
    for (qsizetype i = first; i < last; ++i)
        if (i != skip) out.uris << MevikPlayer::normalized(all.at(i).uri);
    if (!std::all_of(out.uris.cbegin(), out.uris.cend(), fitsOnALine)) return out;
    out.file = QueueList::write(out.uris);
    if (out.file) out.file->moveToThread(owner);
    else logLine(playerLogger, "warning", QStringLiteral("queue list not written, adding entries one by one"));
    return out;
}

} // namespace

QCoro::Task<void> MevikPlayer::appendEntries(qsizetype first, qsizetype last, qsizetype skip, bool fewOneByOne) {
    if (fewOneByOne && last - first <= appendOneByOneUpTo) {
        applyWhitelist();
        for (qsizetype i = first; i < last; ++i)
            mpv_->command({QStringLiteral("loadfile"), normalized(entries_.at(i).uri), QStringLiteral("append")});
        noteAppended();
        co_return;
    }
    // A long queue makes a list of megabytes: it is made on a thread of its own.
    QThread* here = QThread::currentThread();
    const QList<ks::AudioSource> all = entries_;
    QFuture<MpvList> made = ks::runOnNewThread<MpvList>(
        [all, first, last, skip, here] { return mpvList(all, first, last, skip, here); });
    QPointer<MevikPlayer> self(this);
    const MpvList list = co_await made;
    if (!self || released_) co_return;
    setRemoteWhitelist(list.remote);
    if (list.file) {
        // The list goes with `list`, on every path, once libmpv has read it.
        const QStringList command{QStringLiteral("loadlist"), list.file->fileName(), QStringLiteral("append")};
        co_await listCommand(command);
        if (!self || released_) co_return;
    } else {
        for (const auto& uri : list.uris) mpv_->command({QStringLiteral("loadfile"), uri, QStringLiteral("append")});
    }
    noteAppended();
}

QCoro::Task<bool> MevikPlayer::stepsWhile(std::function<bool()> waiting) {
    QPointer<MevikPlayer> self(this);
    const std::shared_ptr<ListSteps> steps = steps_;
    const auto deadline = std::chrono::steady_clock::now() + listLimit;
    while (self && waiting()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) co_return false;
        co_await ks::nextSignal(steps.get(), &ListSteps::stepped, left);
    }
    co_return true;
}

QCoro::Task<void> MevikPlayer::listCommand(QStringList arguments) {
    const quint64 reply = ++lastReply_;
    if (const int sent = mpv_->commandAsync(reply, arguments); sent < 0) {
        logLine(playerLogger, "warning", QStringLiteral("\"%1\" did not reach libmpv (status %2)").arg(arguments.value(0)).arg(sent));
        co_return;
    }
    listPending_ = reply;
    QPointer<MevikPlayer> self(this);
    const std::function<bool()> pending = [this, reply] { return listPending_ == reply; };
    const bool ended = co_await stepsWhile(pending);
    if (!self || ended) co_return;
    logLine(playerLogger, "warning",
            QStringLiteral("libmpv did not end \"%1\" within %2 s; going on without it")
                .arg(arguments.value(0))
                .arg(std::chrono::seconds(listLimit).count()));
    listPending_ = 0;
}

void MevikPlayer::onCommandReply(quint64 replyId, int error) {
    if (replyId == 0 || replyId != listPending_) return;
    listPending_ = 0;
    if (error < 0) logLine(playerLogger, "warning", QStringLiteral("a list command failed (libmpv status %1)").arg(error));
    Q_EMIT steps_->stepped();
}

QCoro::Task<bool> MevikPlayer::listIn() {
    QPointer<MevikPlayer> self(this);
    const std::function<bool()> busy = [this] { return !released_ && listBusy(); };
    const bool settled = co_await stepsWhile(busy);
    // A release wakes the waits while the player is still there, but they go on only later, when
    // it may be gone.
    if (!self) co_return false;
    if (!settled) logLine(playerLogger, "warning", QStringLiteral("the list did not settle in time; going on"));
    co_return !released_ && mpv_;
}

void MevikPlayer::whenListIn(std::function<void()> handle) {
    if (listBusy())
        heldEvents_.push_back(std::move(handle));
    else
        handle();
}

void MevikPlayer::handleHeld() {
    if (released_) return;
    // An operation that a held event wakes may hold the list again: the rest waits for it.
    while (listPending_ == 0 && listHeld_ == 0 && !heldEvents_.empty()) {
        std::function<void()> handle = std::move(heldEvents_.front());
        heldEvents_.pop_front();
        handle();
    }
    if (!listBusy()) Q_EMIT steps_->stepped();
}

MevikPlayer::ListHold::ListHold(MevikPlayer* player) : player_(player) { ++player->listHeld_; }

MevikPlayer::ListHold::~ListHold() {
    if (!player_) return;
    --player_->listHeld_;
    // What was held meanwhile is handled once the holder has gone on with its own calls.
    if (player_->listHeld_ == 0)
        QMetaObject::invokeMethod(player_.data(), &MevikPlayer::handleHeld, Qt::QueuedConnection);
}

void MevikPlayer::endListWaits() {
    if (listPending_ != 0 && mpv_) mpv_->abortCommand(listPending_);
    listPending_ = 0;
    heldEvents_.clear();
    Q_EMIT steps_->stepped();
}

// ---- operations

QCoro::Task<std::optional<qint64>> MevikPlayer::load(QList<ks::AudioSource> sources, std::optional<int> initialIndex,
                                                     std::optional<qint64> initialPositionUs) {
    logLine(playerLogger, "fine",
            QStringLiteral("load(%1 sources: %2; index %3; position %4)")
                .arg(sources.size())
                .arg(describe(sources))
                .arg(initialIndex.value_or(0))
                .arg(initialPositionUs ? seconds(*initialPositionUs) : QStringLiteral("none")));
    if (released_) throw ks::PlayerError(QStringLiteral("abort"), interruptedText());
    for (const auto& source : std::as_const(sources))
        if (!source.isUri())
            throw ks::UnsupportedError(QStringLiteral("%1 is currently not supported.").arg(toString(source.kind)));
    loaded_ = false;
    // A load that is overtaken by this one ends instead of waiting for ever.
    if (loadCompletion_) failLoad(ks::PlayerError(QStringLiteral("abort"), interruptedText()));
    auto completion = std::make_shared<QPromise<std::optional<qint64>>>();
    completion->start();
    loadCompletion_ = completion;
    auto future = completion->future();
    const int generation = ++loadGeneration_;
    // The player may go while the load waits: nothing of it is touched then.
    QPointer<MevikPlayer> self(this);
    const auto overtaken = [this, self, generation] { return !self || released_ || generation != loadGeneration_; };
    const bool in = co_await listIn();
    // An overtaken load has been ended by what overtook it.
    if (!in || overtaken()) co_return co_await future;
    currentIndex_ = initialIndex.value_or(0);
    positionUs_ = 0;
    bufferedUs_ = 0;
    durationUs_.reset();
    pendingSeekUs_.reset();
    state_ = ks::ProcessingState::Loading;
    stopped_ = false;
    openFailed_ = false;
    // From here on the events of earlier loads' entries are stale.
    firstEntryId_ = knownEntryId_ + 1;
    currentFile_ = -1;
    currentLoaded_ = false;
    fileLoaded_ = false;
    nextHeadersSet_ = false;
    clearError();
    emitPlayback();

    co_await syncExclusive();
    if (released_) throw ks::PlayerError(QStringLiteral("abort"), interruptedText());

    {
        const ListHold hold(this);
        entries_ = std::move(sources);
        setPaused(true);
        co_await relist(-1, -1);
        if (overtaken()) co_return co_await future;
        if (playRequested_) setPaused(false);
        mpv_->setProperty(QStringLiteral("playlist-pos"), QString::number(currentIndex_));
        loaded_ = true;
        if (initialPositionUs) {
            positionUs_ = *initialPositionUs;
            holdSeek(*initialPositionUs, entryIdAt(currentIndex_));
        }
        playlistChanged();
        emitPlayback();
    }
    co_return co_await future;
}

QCoro::Task<void> MevikPlayer::play() {
    playRequested_ = true;
    exclusiveRefused_ = false;
    if (const bool in = co_await listIn(); !in) co_return;
    co_await syncExclusive();
    if (stopped_) {
        reopenCurrent();
        setPaused(false);
    } else if (loaded_) {
        if (state_ == ks::ProcessingState::Completed) {
            mpvSeek(0);
            mpv_->setProperty(QStringLiteral("playlist-pos"), QStringLiteral("0"));
        } else if (state_ != ks::ProcessingState::Idle && mpvIndex() < 0 && currentIndex_ < entries_.size()) {
            // libmpv lost the entry that played (an edit met its end): it opens again.
            mpv_->setProperty(QStringLiteral("playlist-pos"), QString::number(currentIndex_));
        }
        setPaused(false);
    }
    refreshOutput();
}

QCoro::Task<void> MevikPlayer::pause() {
    playRequested_ = false;
    if (const bool in = co_await listIn(); !in) co_return;
    if (loaded_) setPaused(true);
    co_await syncExclusive();
    refreshOutput();
}

QCoro::Task<void> MevikPlayer::stop() {
    logLine(playerLogger, "fine", QStringLiteral("stop()"));
    playRequested_ = false;
    if (const bool in = co_await listIn(); !in) co_return;
    setPaused(true);
    if (!entries_.empty()) mpv_->command({QStringLiteral("stop"), QStringLiteral("keep-playlist")});
    stopped_ = !entries_.empty();
    currentFile_ = -1;
    currentLoaded_ = false;
    openFailed_ = false;
    if (loadCompletion_) failLoad(ks::PlayerError(QStringLiteral("abort"), interruptedText()));
    state_ = ks::ProcessingState::Idle;
    positionUs_ = 0;
    bufferedUs_ = 0;
    durationUs_.reset();
    pendingSeekUs_.reset();
    clearError();
    emitPlayback();
    co_await syncExclusive();
    refreshOutput();
}

QCoro::Task<void> MevikPlayer::seek(qint64 positionUs, std::optional<int> index) {
    logLine(playerLogger, "fine",
            QStringLiteral("seek(%1%2)")
                .arg(seconds(positionUs), index ? QStringLiteral(", index %1").arg(*index) : QString()));
    if (const bool in = co_await listIn(); !in) co_return;
    const bool jumps = index && (*index != currentIndex_ || stopped_);
    if (jumps) {
        if (stopped_) {
            stopped_ = false;
            if (state_ == ks::ProcessingState::Idle) state_ = ks::ProcessingState::Loading;
        }
        loaded_ = true;
        setPaused(!playRequested_);
        mpv_->setProperty(QStringLiteral("playlist-pos"), QString::number(*index));
    }
    positionUs_ = positionUs;
    if (!index) {
        QPointer<MevikPlayer> self(this);
        const bool took = co_await liveSeek(positionUs);
        if (!self || released_) co_return;
        if (took) {
            emitPlayback();
            co_return;
        }
    }
    if (stopped_) {
        // The current entry opens again and takes the position once its length is known.
        reopenCurrent();
        setPaused(!playRequested_);
        holdSeek(positionUs, entryIdAt(currentIndex_));
    } else if (jumps) {
        // The entry that is left may still tell its length: the new one takes the position once
        // its own file is open and its length known.
        if (positionUs > 0)
            holdSeek(positionUs, entryIdAt(*index));
        else
            pendingSeekUs_.reset();
    } else if (!currentLoaded_ || mpvDuration().value_or(0) < 1.0) {
        holdSeek(positionUs, currentFile_);
    } else {
        pendingSeekUs_.reset();
        mpvSeek(positionUs);
    }
    emitPlayback();
}

MevikPlayer::Held MevikPlayer::held(double x) const {
    Held out;
    if (!mpv_) return out;
    const auto text = mpv_->property(QStringLiteral("demuxer-cache-state"));
    if (!text) return out;
    const QVariantMap state = QJsonDocument::fromJson(text->toUtf8()).toVariant().toMap();
    if (state.isEmpty()) return out;
    const QVariantList ranges = state.value(QStringLiteral("seekable-ranges")).toList();
    for (const auto& range : ranges) {
        const QVariantMap map = range.toMap();
        const double start = map.value(QStringLiteral("start")).toDouble();
        const double end = map.value(QStringLiteral("end")).toDouble();
        if (start <= x && x <= end) out.held = true;
    }
    if (!ranges.isEmpty()) out.start = ranges.first().toMap().value(QStringLiteral("start")).toDouble();
    out.eof = state.value(QStringLiteral("eof-cached")).toBool();
    return out;
}

MevikPlayer::ReadAheadWidening::ReadAheadWidening(MevikPlayer* player) : player_(player) {
    // A seek that overtakes another finds the read-ahead widened already: what to go back to is
    // what the first found.
    if (!player->readAheadBeforeLiveSeeks_) {
        player->readAheadBeforeLiveSeeks_ =
            ReadAhead{player->mpv_->property(QStringLiteral("demuxer-readahead-secs")).value_or(QString()),
                      player->mpv_->property(QStringLiteral("cache-secs")).value_or(QString())};
    }
    ++player->liveSeeksWidening_;
}

MevikPlayer::ReadAheadWidening::~ReadAheadWidening() { end(); }

void MevikPlayer::ReadAheadWidening::end() {
    if (std::exchange(ended_, true) || !player_) return;
    if (--player_->liveSeeksWidening_ > 0) return;
    const auto before = std::exchange(player_->readAheadBeforeLiveSeeks_, std::nullopt);
    if (!before || player_->released_ || !player_->mpv_) return;
    player_->mpv_->setProperty(QStringLiteral("demuxer-readahead-secs"), before->demuxerSecs);
    player_->mpv_->setProperty(QStringLiteral("cache-secs"), before->cacheSecs);
}

QCoro::Task<bool> MevikPlayer::liveSeek(qint64 targetUs) {
    if (mpv_->property(QStringLiteral("seekable")).value_or(QString()) != QLatin1String("no")) co_return false;
    const int generation = ++seekGeneration_;
    const int index = currentIndex_;
    const double x = targetUs / 1e6;
    Held h = held(x);
    if (h.held) {
        mpvSeek(targetUs);
        co_return true;
    }
    const bool resume = playRequested_ && x < h.start;
    if (x < h.start) {
        setPaused(true);
        mpv_->command({QStringLiteral("playlist-play-index"), QStringLiteral("current")});
    }
    const QString wide = QString::number(static_cast<qint64>(std::ceil(x + 30)));
    ReadAheadWidening widening(this);
    mpv_->setProperty(QStringLiteral("demuxer-readahead-secs"), wide);
    mpv_->setProperty(QStringLiteral("cache-secs"), wide);
    // libmpv's demuxer takes up a wider read-ahead only when it is asked for data; paused, nothing
    // asks, and the cache would never reach the target. A seek to where it stands asks again.
    if (x >= h.start && mpv_->property(QStringLiteral("pause")).value_or(QString()) == QLatin1String("yes"))
        mpv_->command({QStringLiteral("seek"), QStringLiteral("0"), QStringLiteral("relative+exact")});

    QPointer<MevikPlayer> self(this);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool overtaken = false;
    while (true) {
        if (seekGeneration_ != generation || currentIndex_ != index) {
            overtaken = true;
            break;
        }
        h = held(x);
        if (h.held || h.eof || std::chrono::steady_clock::now() > deadline) break;
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(50);
        co_await qCoro(wait).waitForTimeout();
        if (!self || released_) co_return true;
        if (const bool in = co_await listIn(); !in) co_return true;
    }
    if (!overtaken && h.held) mpvSeek(targetUs);
    widening.end();
    if (resume && playRequested_) setPaused(false);
    co_return true;
}

QCoro::Task<void> MevikPlayer::insert(int index, QList<ks::AudioSource> sources) {
    for (const auto& source : std::as_const(sources))
        if (!source.isUri())
            throw ks::UnsupportedError(QStringLiteral("%1 is currently not supported.").arg(toString(source.kind)));
    if (const bool in = co_await listIn(); !in || sources.isEmpty()) co_return;
    const ListHold hold(this);
    const int before = static_cast<int>(entries_.size());
    const int added = static_cast<int>(sources.size());
    const int at = std::clamp(index, 0, before);
    const int after = before - at;
    const int playing = mpvIndex();
    const qint64 playingId = playing >= 0 ? entryIdAt(playing) : -1;
    const auto moved = [at, added](int index) { return index < at ? index : index + added; };
    const int played = moved(playing >= 0 ? playing : currentIndex_);
    // The player may go while it waits: nothing of it is touched then.
    QPointer<MevikPlayer> self(this);
    QList<ks::AudioSource> joined = co_await ks::withInserted(entries_, at, std::move(sources));
    if (!self || released_) co_return;
    entries_ = std::move(joined);
    if (std::min(added, after) > editOneByOneUpTo) {
        co_await relist(playing < 0 ? -1 : moved(playing), playingId);
        if (!self || released_) co_return;
        goOnAfter(played);
        playlistChanged();
        co_return;
    }
    // The new entries go to the end of libmpv's list, and then to their place: either each of them
    // moves up, or each entry that was after the place moves behind them, whichever is fewer.
    co_await appendEntries(at, at + added, -1, true);
    if (!self || released_) co_return;
    if (after > 0 && added <= after) {
        for (int k = 0; k < added; ++k)
            mpv_->command({QStringLiteral("playlist-move"), QString::number(before + k), QString::number(at + k)});
    } else {
        const QString end = QString::number(before + added);
        for (int k = 0; k < after; ++k)
            mpv_->command({QStringLiteral("playlist-move"), QString::number(at), end});
    }
    goOnAfter(played);
    playlistChanged();
}

QCoro::Task<void> MevikPlayer::removeRange(int start, int end) {
    if (const bool in = co_await listIn(); !in) co_return;
    start = std::max(start, 0);
    end = std::min(end, static_cast<int>(entries_.size()));
    const ListHold hold(this);
    const int playing = mpvIndex();
    // Where an entry stands after the remove; one of the range stands just before what followed it.
    const auto moved = [start, end](int index) {
        return index < start ? index : index < end ? start - 1 : index - (end - start);
    };
    const int played = moved(playing >= 0 ? playing : currentIndex_);
    // The entry libmpv plays can only go by a remove of its own.
    if (end - start > editOneByOneUpTo && !(playing >= start && playing < end)) {
        const qint64 playingId = playing >= 0 ? entryIdAt(playing) : -1;
        ks::removeRange(entries_, start, end);
        QPointer<MevikPlayer> self(this);
        co_await relist(playing < 0 ? -1 : moved(playing), playingId);
        if (!self || released_) co_return;
    } else if (start < end) {
        // From the last one back, so that libmpv never shifts the entries behind the range.
        for (int i = end - 1; i >= start; --i) mpv_->command({QStringLiteral("playlist-remove"), QString::number(i)});
        ks::removeRange(entries_, start, end);
    }
    if (start < end) goOnAfter(played);
    playlistChanged();
}

QCoro::Task<void> MevikPlayer::move(int from, int to) {
    if (const bool in = co_await listIn(); !in) co_return;
    const int size = static_cast<int>(entries_.size());
    if (from < 0 || from >= size || to < 0 || to >= size || from == to) co_return;
    // libmpv puts the entry before the one at the target.
    const int target = to >= from ? to + 1 : to;
    mpv_->command({QStringLiteral("playlist-move"), QString::number(from), QString::number(target)});
    entries_.move(from, to);
    playlistChanged();
}

QCoro::Task<void> MevikPlayer::setLoopMode(ks::LoopMode mode) {
    if (const bool in = co_await listIn(); !in) co_return;
    loopMode_ = mode;
    mpv_->setProperty(QStringLiteral("loop-file"), mode == ks::LoopMode::One ? QStringLiteral("yes") : QStringLiteral("no"));
    mpv_->setProperty(QStringLiteral("loop-playlist"),
                      mode == ks::LoopMode::All ? QStringLiteral("yes") : QStringLiteral("no"));
    aimPrefetch();
    ks::PlayerDataEvent data;
    data.loopMode = mode;
    Q_EMIT dataEvent(data);
}

QCoro::Task<void> MevikPlayer::setShuffleMode(ks::ShuffleMode mode) {
    if (const bool in = co_await listIn(); !in) co_return;
    const bool on = mode != ks::ShuffleMode::None;
    if (on != shuffled_) {
        shuffling_ = true;
        mpv_->command({on ? QStringLiteral("playlist-shuffle") : QStringLiteral("playlist-unshuffle")});
        // Read the new order back and follow it with the queue's entries.
        QList<ks::AudioSource> left = entries_;
        QList<ks::AudioSource> ordered;
        for (const auto& item : mpv_->node(QStringLiteral("playlist")).toList()) {
            const QString file = item.toMap().value(QStringLiteral("filename")).toString();
            auto found = std::find_if(left.begin(), left.end(),
                                      [&](const ks::AudioSource& entry) { return normalized(entry.uri) == file; });
            if (found == left.end()) continue;
            ordered.push_back(*found);
            left.erase(found);
        }
        if (ordered.size() == entries_.size()) entries_ = std::move(ordered);
        shuffling_ = false;
        shuffled_ = on;
        playlistChanged();
    }
    ks::PlayerDataEvent data;
    data.shuffleMode = on ? ks::ShuffleMode::All : ks::ShuffleMode::None;
    Q_EMIT dataEvent(data);
}

QCoro::Task<void> MevikPlayer::setSpeed(double speed) {
    if (!(speed > 0)) throw ks::InvalidArgumentError(QStringLiteral("The speed must be above 0."));
    if (const bool in = co_await listIn(); !in) co_return;
    mpv_->setProperty(QStringLiteral("speed"), QString::number(speed, 'g', 12));
}

QCoro::Task<void> MevikPlayer::setVolume(double volume) {
    if (const bool in = co_await listIn(); !in) co_return;
    mpv_->setProperty(QStringLiteral("volume"), QString::number(volume * 100, 'g', 12));
}

QCoro::Task<void> MevikPlayer::setPitch(double) {
    // Pitch shifting would take over "af", which carries the equalizer's graph.
    throw ks::InvalidArgumentError(QStringLiteral("This player cannot change the pitch."));
    co_return;
}

QCoro::Task<void> MevikPlayer::release() {
    if (released_) co_return;
    logLine(playerLogger, "info", QStringLiteral("releasing player resources"));
    loaded_ = false;
    released_ = true;
    if (const auto& sink = AuloMevik::settings().reportSink) sink(OutputReport::gone(id_));
    if (loadCompletion_) failLoad(ks::PlayerError(QStringLiteral("abort"), interruptedText()));
    endListWaits();
    auto mpv = std::move(mpv_);
    mpv.reset();
    co_return;
}

QCoro::Task<bool> MevikPlayer::audioFilterCommand(QString label, QString command, QString argument) {
    if (const bool in = co_await listIn(); !in) co_return false;
    if (mpv_->command({QStringLiteral("af-command"), label, command, argument}) >= 0) co_return true;
    // libmpv 0.35 reports a failure for a labelled lavfi graph even when its filters took the
    // command (the graph's last filter, which knows no commands, gives the answer), and it cannot
    // tell that from a refusal. So the command counts as taken when the label is in the running
    // chain and a kind of filter under it takes the command and its value. The graph exists once
    // sound has gone through the chain to the output; before that the command would be lost.
    if (!mpv_->property(QStringLiteral("audio-out-params/format"))) co_return false;
    for (const auto& filter : mpv_->node(QStringLiteral("af")).toList()) {
        const QVariantMap entry = filter.toMap();
        if (entry.value(QStringLiteral("label")).toString() != label) continue;
        for (const QString& kind : filterKinds(entry))
            if (takesCommand(kind, command, argument)) co_return true;
    }
    co_return false;
}

QCoro::Task<QString> MevikPlayer::property(QString name) {
    if (const bool in = co_await listIn(); !in) co_return QString();
    co_return mpv_->property(name).value_or(QString());
}

QCoro::Task<void> MevikPlayer::setProperty(QString name, QString value) {
    if (const bool in = co_await listIn(); in) mpv_->setProperty(name, value);
}

std::optional<ks::AudioSource> MevikPlayer::currentMedia() const {
    if (currentIndex_ < 0 || currentIndex_ >= static_cast<int>(entries_.size())) return std::nullopt;
    return entries_[currentIndex_];
}

QList<ks::AudioSource> MevikPlayer::entries() const { return entries_; }

// ---- exclusive output

QCoro::Task<void> MevikPlayer::exclusiveOutputChanged() {
    if (const bool in = co_await listIn(); !in) co_return;
    co_await exclusiveOptions(AuloMevik::settings().exclusiveOutput);
    exclusiveRefused_ = false;
    co_await syncExclusive();
    co_await outputChanged();
}

QCoro::Task<void> MevikPlayer::exclusiveOptions(bool on) {
    if (!mpv_) co_return;
    mpv_->setProperty(QStringLiteral("audio-fallback-to-null"), on ? QStringLiteral("yes") : QStringLiteral("no"));
    QString gapless = QStringLiteral("weak");
    if (!on)
        for (const auto& [name, value] : AuloMevik::settings().mpvProperties)
            if (name == QLatin1String("gapless-audio")) gapless = value;
    mpv_->setProperty(QStringLiteral("gapless-audio"), gapless);
}

QCoro::Task<void> MevikPlayer::syncExclusive() {
    if (!mpv_ || released_) co_return;
    const bool want = AuloMevik::settings().exclusiveOutput && playRequested_ && !exclusiveRefused_;
    const bool stuck = playRequested_ && outputName_ == QLatin1String("null");
    if (want == exclusiveApplied_ && !stuck) co_return;
    exclusiveApplied_ = want;
    mpv_->setProperty(QStringLiteral("audio-exclusive"), want ? QStringLiteral("yes") : QStringLiteral("no"));
    mpv_->command({QStringLiteral("ao-reload")});
    QTimer::singleShot(300, this, [this] { refreshOutput(); });
}

void MevikPlayer::refreshOutput() {
    if (released_) return;
    [](QPointer<MevikPlayer> self) -> QCoro::Task<void> {
        if (self) co_await self->outputChanged();
    }(this);
}

QCoro::Task<void> MevikPlayer::outputChanged() {
    if (const bool in = co_await listIn(); !in) co_return;
    outputName_ = mpv_->property(QStringLiteral("current-ao")).value_or(QString());
    if (outputName_ == QLatin1String("null") && exclusiveApplied_ && playRequested_) {
        // The device would not open for this player alone: share it, and say so in the next report.
        exclusiveRefused_ = true;
        co_await syncExclusive();
        co_return;
    }
    OutputReport report;
    report.playerId = id_;
    report.device = outputName_;
    report.exclusive = exclusiveApplied_ && !outputName_.isEmpty() && outputName_ != QLatin1String("null");
    report.refused = exclusiveRefused_;
    report.playing = playRequested_;
    report.sourceRate = intOf(mpv_->property(QStringLiteral("audio-params/samplerate")));
    report.sourceFormat = nonEmpty(mpv_->property(QStringLiteral("audio-params/format")));
    report.outputRate = intOf(mpv_->property(QStringLiteral("audio-out-params/samplerate")));
    report.outputFormat = nonEmpty(mpv_->property(QStringLiteral("audio-out-params/format")));
    bool ok = false;
    const double volume = mpv_->property(QStringLiteral("volume")).value_or(QString()).toDouble(&ok);
    report.volume = ok ? volume : 100;
    report.filters = !mpv_->property(QStringLiteral("af")).value_or(QString()).isEmpty();
    if (released_) co_return;
    if (const auto& sink = AuloMevik::settings().reportSink) sink(report);
}

} // namespace aulo
