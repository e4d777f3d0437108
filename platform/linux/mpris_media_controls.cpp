/*
 * Puts the player on the session bus as an MPRIS player and turns its clients' calls into signals
 * for the application. The setters store the player's state and tell the bus what changed. Calls
 * from the bus go the other way, through two adaptors into methods that check the request and emit
 * a signal without altering the stored state; what the player then does comes back through the
 * setters. Positions are kept in milliseconds and cross the bus in microseconds.
 */
#include "platform/linux/mpris_media_controls.h"

#include <QUrl>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace platform {

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
// The path MPRIS reserves for "no track"; told while the controls are disabled or the track has no
// id.
const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// A position further than this from where the last one and the time since put it counts as a
// seek, which MPRIS clients are told of (they keep the position running on their own).
constexpr qint64 jumpMs = 1500;

// org.mpris.MediaPlayer2: the application itself. It can neither quit nor raise from here.
class RootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)

public:
    explicit RootAdaptor(MprisMediaControls* controls) : QDBusAbstractAdaptor(controls) {}

    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Kestrand"); }
    QStringList none() const { return {}; }

public Q_SLOTS:
    // The interface requires both methods; they do nothing, in keeping with canRaise() and
    // canQuit().
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: what plays, and the transport.
class PlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(bool CanGoNext READ canControl)
    Q_PROPERTY(bool CanGoPrevious READ canControl)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ alwaysTrue)

public:
    explicit PlayerAdaptor(MprisMediaControls* controls) : QDBusAbstractAdaptor(controls), controls_(controls) {
        // Qt sends an adaptor's signals out on the bus, so this link is what carries a seek to the
        // clients.
        connect(controls, &MprisMediaControls::seeked, this, &PlayerAdaptor::Seeked);
    }

    QString playbackStatus() const { return controls_->playbackStatus(); }
    double rate() const { return controls_->rate(); }
    double minimumRate() const { return controls_->minimumRate(); }
    double maximumRate() const { return controls_->maximumRate(); }
    QVariantMap metadata() const { return controls_->metadataMap(); }
    qlonglong position() const { return controls_->positionUs(); }
    double volume() const { return controls_->volume(); }
    // A client's write is a request: volume() goes on giving the old value until the player
    // answers through setVolume.
    void setVolume(double volume) { controls_->requestVolume(volume); }
    bool canControl() const { return controls_->canControl(); }
    bool canSeek() const { return controls_->canSeek(); }
    // MPRIS expects CanControl to stay the same, so the enabled state shows in the other Can
    // properties instead.
    bool alwaysTrue() const { return true; }

public Q_SLOTS:
    void Next() { controls_->press(MediaControls::Button::next); }
    void Previous() { controls_->press(MediaControls::Button::previous); }
    void Pause() { controls_->press(MediaControls::Button::pause); }
    void PlayPause() { controls_->playPause(); }
    void Stop() { controls_->press(MediaControls::Button::stop); }
    void Play() { controls_->press(MediaControls::Button::play); }
    void Seek(qlonglong offset) { controls_->seekBy(offset); }
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position) { controls_->setPositionOf(trackId, position); }

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    // Also the adaptor's parent, which deletes it, so the pointer holds for the adaptor's whole
    // life.
    MprisMediaControls* controls_;
};

} // namespace

const QString MprisMediaControls::serviceName = QStringLiteral("org.mpris.MediaPlayer2.kestrand");
const QString MprisMediaControls::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString MprisMediaControls::playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

MprisMediaControls::MprisMediaControls(QDBusConnection connection) : connection_(std::move(connection)) {
    if (!connection_.isConnected())
        throw std::runtime_error("The session bus cannot be reached: " + connection_.lastError().message().toStdString());
    // Both adaptors become children of this object, which deletes them. They are made before the
    // object is registered, so the first caller finds both interfaces.
    new RootAdaptor(this);
    new PlayerAdaptor(this);
    if (!connection_.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        throw std::runtime_error("The media player object could not be put on the session bus.");
    QString name = serviceName;
    // A second instance with process id 4321 ends up as
    // org.mpris.MediaPlayer2.kestrand.instance4321.
    if (!connection_.registerService(name)) {
        name = serviceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
        if (!connection_.registerService(name)) {
            // The destructor does not run when the constructor throws, so the object is taken off
            // the bus here.
            connection_.unregisterObject(objectPath);
            throw std::runtime_error("The name " + serviceName.toStdString() +
                                     " could not be taken on the session bus: " +
                                     connection_.lastError().message().toStdString());
        }
    }
    busName_ = name;
    sincePosition_.start();
}

MprisMediaControls::~MprisMediaControls() {
    // The name goes first, so that no client finds the name with no player object behind it.
    connection_.unregisterService(busName_);
    connection_.unregisterObject(objectPath);
}

// The id "a1" becomes /org/kestrand/track/t6131. Equal ids give equal paths, which setPositionOf
// relies on to recognise the current track.
QDBusObjectPath MprisMediaControls::trackPath(const QString& trackId) {
    if (trackId.isEmpty()) return QDBusObjectPath(noTrack);
    // Path elements take only [A-Za-z0-9_]: the id goes in as the hex digits of its UTF-8.
    return QDBusObjectPath(QStringLiteral("/org/kestrand/track/t") + QString::fromLatin1(trackId.toUtf8().toHex()));
}

QString MprisMediaControls::playbackStatus() const {
    // Disabled outranks playing_, which is still kept up to date meanwhile and shows again once
    // the controls are enabled.
    if (!enabled_) return QStringLiteral("Stopped");
    return playing_ ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap MprisMediaControls::metadataMap() const {
    QVariantMap map;
    if (!enabled_) {
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(noTrack)));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackPath(metadata_.trackId)));
    map.insert(QStringLiteral("xesam:title"), metadata_.title);
    // MPRIS defines the artist fields as lists of strings, so the one name goes in as a list of
    // one.
    if (!metadata_.artist.isEmpty()) map.insert(QStringLiteral("xesam:artist"), QStringList{metadata_.artist});
    if (!metadata_.album.isEmpty()) map.insert(QStringLiteral("xesam:album"), metadata_.album);
    if (!metadata_.albumArtist.isEmpty())
        map.insert(QStringLiteral("xesam:albumArtist"), QStringList{metadata_.albumArtist});
    // 180,000 ms is told as 180,000,000 µs; a length of zero or less is left out.
    if (metadata_.lengthMs > 0) map.insert(QStringLiteral("mpris:length"), qlonglong(metadata_.lengthMs * 1000));
    // Every program on the bus reads this: only a local file is told, never a server's address,
    // whose query may hold a login or a token.
    if (metadata_.artUrl && QUrl(*metadata_.artUrl).isLocalFile())
        map.insert(QStringLiteral("mpris:artUrl"), *metadata_.artUrl);
    return map;
}

// This is the position last given to setTimeline, not moved on by the timer, so it is as fresh as
// the latest call.
qint64 MprisMediaControls::positionUs() const { return enabled_ ? positionMs_ * 1000 : 0; }

void MprisMediaControls::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) {
        // With the seek limit at 0, canSeek() stays false after enabling again until setTimeline
        // brings a new limit. Both fields are cleared before tellChanged reads the state.
        positionMs_ = 0;
        maxSeekMs_ = 0;
    }
    tellChanged({QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata"), QStringLiteral("CanGoNext"),
                 QStringLiteral("CanGoPrevious"), QStringLiteral("CanPlay"), QStringLiteral("CanPause"),
                 QStringLiteral("CanSeek")});
}

void MprisMediaControls::setMetadata(const Metadata& metadata) {
    if (metadata.trackId != metadata_.trackId) {
        // Without the reset, going from 200,000 ms in one track to the start of the next would
        // look like a seek in setTimeline.
        positionMs_ = 0;
        sincePosition_.restart();
    }
    metadata_ = metadata;
    if (enabled_) tellChanged({QStringLiteral("Metadata")});
}

void MprisMediaControls::setTimeline(const Timeline& timeline) {
    const qint64 elapsed = sincePosition_.restart();
    // The expected position must be worked out before the new one is stored. At 10,000 ms, 2,000
    // ms later at rate 1.5, it is 13,000: a report of 13,400 passes as normal playing, one of
    // 15,000 is told as a seek. While paused it stays at 10,000.
    const qint64 expected = positionMs_ + (playing_ ? std::llround(double(elapsed) * rate_) : 0);
    // Taken before the limit changes, so that CanSeek is told when it flips and not at every
    // timeline update.
    const bool couldSeek = canSeek();
    positionMs_ = timeline.positionMs;
    maxSeekMs_ = timeline.maxSeekMs;
    if (!enabled_) return;
    if (couldSeek != canSeek()) tellChanged({QStringLiteral("CanSeek")});
    if (std::abs(positionMs_ - expected) > jumpMs) Q_EMIT seeked(positionMs_ * 1000);
}

void MprisMediaControls::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    // Starts a new span, so that a pause of a minute is not counted as playing time after the
    // player resumes.
    sincePosition_.restart();
    if (enabled_) tellChanged({QStringLiteral("PlaybackStatus")});
}

void MprisMediaControls::setRate(double rate) {
    // Written as a negation so that NaN is turned away along with zero and negative rates.
    if (!(rate > 0) || rate == rate_) return;
    rate_ = rate;
    // The limits follow from the rate, so all three are told: 1.25 gives 1.0 to 1.25, and 0.8
    // gives 0.8 to 1.0.
    tellChanged({QStringLiteral("Rate"), QStringLiteral("MinimumRate"), QStringLiteral("MaximumRate")});
}

void MprisMediaControls::setVolume(double volume) {
    // Clamped before the comparison, so 1.3 while the volume is already 1.0 tells the bus nothing.
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == volume_) return;
    volume_ = volume;
    tellChanged({QStringLiteral("Volume")});
}

// NaN has to be caught before the clamp, which would let it through because its comparisons are
// all false.
void MprisMediaControls::requestVolume(double volume) {
    // A negative volume means silence; this player goes no louder than its full volume. What
    // the player then applies comes back through setVolume.
    if (std::isnan(volume)) return;
    Q_EMIT volumeRequested(std::clamp(volume, 0.0, 1.0));
}

// The one way out for button presses, from the bus and from seekBy alike; while disabled they are
// dropped.
void MprisMediaControls::press(Button button) {
    if (enabled_) Q_EMIT pressed(button);
}

void MprisMediaControls::playPause() { press(playing_ ? Button::pause : Button::play); }

// The offset counts from the stored position. At 5,000 ms, -8,000,000 µs stops at 0; at 170,000 ms
// with a limit of 180,000, +20,000,000 µs passes the limit and becomes a press of next, as MPRIS
// asks.
void MprisMediaControls::seekBy(qint64 offsetUs) {
    if (!canSeek()) return;
    const qint64 target = std::max<qint64>(0, positionMs_ + offsetUs / 1000);
    if (target > maxSeekMs_) press(Button::next);
    else Q_EMIT positionRequested(target);
}

void MprisMediaControls::setPositionOf(const QDBusObjectPath& trackId, qint64 positionUs) {
    // A request for a track that is no longer shown is stale.
    if (!canSeek() || trackId != trackPath(metadata_.trackId)) return;
    const qint64 target = positionUs / 1000;
    // Unlike seekBy, a target out of range is ignored, neither clamped nor turned into next.
    if (target < 0 || target > maxSeekMs_) return;
    Q_EMIT positionRequested(target);
}

// Values are read here, at the time of sending, so callers must update the fields first. A name
// without a branch of its own is told with canControl(), which suits the four CanGo, CanPlay and
// CanPause names; a new property of another kind needs its own branch.
void MprisMediaControls::tellChanged(const QStringList& names) {
    QVariantMap changed;
    for (const QString& name : names) {
        if (name == QLatin1String("PlaybackStatus")) changed.insert(name, playbackStatus());
        else if (name == QLatin1String("Metadata")) changed.insert(name, metadataMap());
        else if (name == QLatin1String("CanSeek")) changed.insert(name, canSeek());
        else if (name == QLatin1String("Volume")) changed.insert(name, volume_);
        else if (name == QLatin1String("Rate")) changed.insert(name, rate_);
        else if (name == QLatin1String("MinimumRate")) changed.insert(name, minimumRate());
        else if (name == QLatin1String("MaximumRate")) changed.insert(name, maximumRate());
        else changed.insert(name, canControl());
    }
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"));
    // The empty list is for properties that changed without their value being told; here the
    // values go along.
    signal << playerInterface << changed << QStringList();
    connection_.send(signal);
}

// ---- the facility of this machine

void MediaControls::initialize() {
    if (!QDBusConnection::sessionBus().isConnected())
        throw std::runtime_error("There is no session bus: " +
                                 QDBusConnection::sessionBus().lastError().message().toStdString());
}

// Can throw: the constructor checks the connection again and has to win a name.
std::unique_ptr<MediaControls> MediaControls::create() {
    return std::make_unique<MprisMediaControls>(QDBusConnection::sessionBus());
}

} // namespace platform

#include "mpris_media_controls.moc"
