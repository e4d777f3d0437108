#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/models/stream_codec.h"
#include "ks_core/models/track.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class PlayerService;

// A display name for a codec as the player names it: a stream codec's label, "PCM", "DSD",
// "Vorbis", "WavPack", "WMA", or the name in upper case.
QString codecName(const QString& name);

// What the playing track streams as: the file as it is or transcoded, in which codec, from what
// playback asked for (`transcode`: codec and kbps) and what the player says it decodes.
QString streamNowText(const std::optional<ks::Track>& track, const std::optional<std::pair<ks::StreamCodec, int>>& transcode,
                      const std::optional<QString>& decoded);

// The live line of "quality.now": it follows the player's current queue entry and asks the
// player what it decodes, 400 ms after the entry changes and again every 400 ms while the player
// has no answer, at most ten times per entry. UI thread only.
class StreamNowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    static constexpr qint64 askDelayMs = 400;
    static constexpr int maxAsks = 10;

    explicit StreamNowModel(QObject* parent = nullptr);
    ~StreamNowModel() override;

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    // Follows that player on that clock, for a model made without a store tree.
    void setPlayer(PlayerService* player, ks::Clock& clock = ks::Clock::system());
    QString text() const;
    // The asks made so far, over every entry followed.
    int asks() const { return asks_; }

    // How the player is asked what it decodes: its own `decodedCodec` once a player is set.
    std::function<QCoro::Task<std::optional<QString>>()> decodedCodec;

Q_SIGNALS:
    void changed();

private:
    void follow();
    void askSoon();
    QCoro::Task<void> ask(std::optional<qint64> entry);

    QPointer<QObject> stores_;
    QPointer<PlayerService> player_;
    ks::Clock* clock_ = &ks::Clock::system();
    std::unique_ptr<ks::ClockTimer> timer_;
    std::optional<qint64> followed_;
    std::optional<QString> decoded_;
    int attempts_ = 0;
    int asks_ = 0;
};

} // namespace app
