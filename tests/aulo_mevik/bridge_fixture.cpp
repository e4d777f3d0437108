#include "tests/aulo_mevik/bridge_fixture.h"

#include "tests/support/audio_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QVariantList>
#include <QVariantMap>

namespace aulotest {

EventLog::EventLog(ks::MediaPlayer* player) {
    playbackConnection_ = QObject::connect(player, &ks::MediaPlayer::playbackEvent, player,
                                           [this](const ks::PlaybackEvent& event) { playback << event; });
    dataConnection_ = QObject::connect(player, &ks::MediaPlayer::dataEvent, player,
                                       [this](const ks::PlayerDataEvent& event) { data << event; });
}

EventLog::~EventLog() {
    QObject::disconnect(playbackConnection_);
    QObject::disconnect(dataConnection_);
}

QString EventLog::describe() const {
    QStringList parts;
    for (const auto& event : playback)
        parts << QStringLiteral("%1@%2%3").arg(toString(event.state)).arg(event.currentIndex)
                     .arg(event.errorCode ? QStringLiteral("!%1").arg(*event.errorCode) : QString());
    return parts.join(QLatin1Char(' '));
}

QList<int> EventLog::indexesSeen() const {
    QList<int> seen;
    for (const auto& event : playback)
        if (seen.isEmpty() || seen.last() != event.currentIndex) seen << event.currentIndex;
    return seen;
}

bool EventLog::reached(ks::ProcessingState state) const {
    return std::any_of(playback.begin(), playback.end(), [&](const auto& event) { return event.state == state; });
}

void BridgeTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    aulo::AuloMevik::settings() = aulo::AuloMevik::Settings{};
    useProperties({});
    aulo::AuloMevik::settings().title = QStringLiteral("Kestrand");
    aulo::AuloMevik::settings().prefetchPlaylist = true;
    bridge_ = aulo::AuloMevik::registerWith();
}

void BridgeTest::TearDown() {
    kstest::runTask(bridge_->disposeAllPlayers());
    aulo::AuloMevik::settings() = aulo::AuloMevik::Settings{};
}

void BridgeTest::useProperties(std::vector<std::pair<QString, QString>> extra) {
    auto properties = aulo::AuloMevik::startupProperties();
    properties.emplace_back(QStringLiteral("ao"), QStringLiteral("null"));
    for (auto& entry : extra) properties.push_back(std::move(entry));
    aulo::AuloMevik::settings().mpvProperties = std::move(properties);
}

aulo::MevikPlayer* BridgeTest::makePlayer(const QString& id) { return kstest::runTask(bridge_->create(id)); }

std::optional<qint64> BridgeTest::load(aulo::MevikPlayer* player, const QStringList& uris, std::optional<int> index,
                                       std::optional<qint64> positionUs) {
    QList<ks::AudioSource> sources;
    for (const auto& uri : uris) sources << sourceOf(uri);
    return kstest::runTask(player->load(sources, index, positionUs));
}

ks::AudioSource sourceOf(const QString& uri) { return ks::AudioSource::fromUri(uri); }

QString makeTone(const QString& folder, const QString& name, int ms, int frequency) {
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo::exists(path)) return path;
    kstest::runTool(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(ms / 1000.0),
                     QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                     QStringLiteral("-y"), path});
    return path;
}

QStringList mpvPlaylist(aulo::MevikPlayer* player) {
    const QString text = kstest::runTask(player->property(QStringLiteral("playlist")));
    QStringList names;
    for (const auto& item : QJsonDocument::fromJson(text.toUtf8()).toVariant().toList())
        names << QFileInfo(item.toMap().value(QStringLiteral("filename")).toString()).fileName();
    return names;
}

} // namespace aulotest
