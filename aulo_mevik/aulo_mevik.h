#pragma once

#include "aulo_mevik/output_report.h"
#include "ks_core/playback/media_player.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace aulo {

class MevikPlayer;

// The playback bridge: the media-player implementation over libmpv. It keeps the live players by
// id and the settings that every new player takes.
class AuloMevik final : public ks::MediaPlayerImplementation {
public:
    // Read when a player is made, unless said otherwise.
    struct Settings {
        QString mpvLogLevel = QStringLiteral("error");
        qint64 bufferSize = 33'554'432; // "demuxer-max-bytes" and the first "demuxer-max-back-bytes"
        QStringList protocolWhitelist{QStringLiteral("udp"),  QStringLiteral("rtp"),  QStringLiteral("tcp"),
                                      QStringLiteral("tls"),  QStringLiteral("data"), QStringLiteral("file"),
                                      QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto")};
        std::vector<std::pair<QString, QString>> mpvProperties; // set on every new player, in order
        QString title;
        bool pitch = false;
        bool prefetchPlaylist = false;
        QString audioFilters;              // the "af" graph of new players
        std::function<void()> rebuiltHook; // a player's index or audio parameters changed
        bool exclusiveOutput = false;
        std::function<void(const OutputReport&)> reportSink;
    };
    static Settings& settings();

    // The properties that start-up puts on every player, in order.
    static std::vector<std::pair<QString, QString>> startupProperties();

    // Installs the bridge as the media-player implementation and checks that libmpv can be used;
    // throws ks::Error naming the library when it cannot.
    static void ensureInitialized();
    static AuloMevik* registerWith();
    // The bridge when it is the installed implementation, else none.
    static AuloMevik* registered();

    QCoro::Task<ks::MediaPlayer*> init(QString id) override;
    QCoro::Task<MevikPlayer*> create(QString id);
    QCoro::Task<void> disposePlayer(QString id) override;
    QCoro::Task<void> disposeAllPlayers() override;

    MevikPlayer* player(const QString& id) const;
    QList<MevikPlayer*> players() const;

    // Keeps the graph for players made later and sets it as "af" on every live player.
    static QCoro::Task<void> setAudioFilters(QString graph);
    // Keeps the graph for players made later only; the live players keep theirs.
    static void keepAudioFilters(QString graph);
    // Sends the command to the labelled filter of every live player; false when a playing player
    // refused it. libmpv reaches every filter under the label that knows the command, so a filter
    // that must be addressed alone needs a label of its own.
    // libmpv 0.35 cannot report a refused command: a player's answer says only that the label is
    // running and that a filter under it knows the command and takes its value
    // (MevikPlayer::audioFilterCommand), so a command that no filter there knows, or whose value
    // does not parse, is refused. libmpv keeps no record of what a command changed either: the
    // player's "af" (getProperty) reads as the graph was set. A caller that must be sure of a
    // filter's state puts it in the graph (setAudioFilters) and reads "af" back.
    static QCoro::Task<bool> audioFilterCommand(QString label, QString command, QString argument);
    static bool anyPlaying();
    // The property of the first player whose current entry is `uri`, as text; none when no player plays it.
    static QCoro::Task<std::optional<QString>> propertyOf(QString uri, QString name);
    static QCoro::Task<void> setExclusiveOutput(bool on);

    // Sets or reads a libmpv property of a player (nothing, or empty text, without a libmpv player).
    static QCoro::Task<void> setProperty(ks::MediaPlayer* player, QString name, QString value);
    static QCoro::Task<QString> getProperty(ks::MediaPlayer* player, QString name);

    ~AuloMevik() override;

private:
    AuloMevik() = default;

    std::map<QString, std::unique_ptr<MevikPlayer>> players_;
    QSet<QString> starting_; // ids of players whose libmpv is starting
    QHash<QString, QFuture<void>> disposals_;
};

} // namespace aulo
