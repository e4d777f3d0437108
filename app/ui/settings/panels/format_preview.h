#pragma once

#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <random>

namespace app {

class CombinedBackend;

// How well a track shows off the format tag, from 0 to 3: no codec 0; with a bit rate and a sample
// rate, hi-res 3, lossless 2, lossy 1; otherwise 1 when it has either, else 0.
int formatPreviewRank(const ks::Track& track);

// The live preview of the Library page's "Format tags" group: one track line of the user's own
// library with its format tag, picked once from the recently added albums (at most 6 of 30 read,
// the best ranked track met first); a made-up line until one is found. UI thread only.
class FormatPreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    // Whether a track of the library is shown; else the made-up line.
    Q_PROPERTY(bool sample READ sample NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString art READ art NOTIFY changed) // the cover's address at 96 px, or empty
    // The format tag's inputs: { codec, bitrate, sampleRate, bitDepth }.
    Q_PROPERTY(QVariantMap format READ format NOTIFY changed)

public:
    static constexpr int albumsAsked = 30;
    static constexpr int albumsRead = 6;

    explicit FormatPreviewModel(QObject* parent = nullptr);
    ~FormatPreviewModel() override;

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    // Picks from that library, for a preview made without a store tree; `seed` fixes the shuffles.
    void setLibrary(CombinedBackend* library, std::optional<unsigned> seed = std::nullopt);

    bool sample() const { return track_.has_value(); }
    QString title() const;
    QString line() const;
    QString art() const { return art_; }
    QVariantMap format() const;
    // The albums read so far.
    int albumsTried() const { return tried_; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> pick(QPointer<CombinedBackend> library);

    QPointer<QObject> stores_;
    std::mt19937 random_;
    std::optional<ks::Track> track_;
    QString art_;
    int tried_ = 0;
    bool picking_ = false;
};

} // namespace app
