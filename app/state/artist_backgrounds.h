#pragma once

#include "app/core/shared_outcome.h"
#include "ks_core/models/artist.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class CombinedBackend;

// The wide background pictures of artists: kept by the artist's own server when it takes them,
// otherwise as files of this computer, one folder per source under "artwork/backgrounds" in the
// application-support folder, each file named "<stem>~<picture digest><extension>" with a stem
// made from the artist's raw id. Remembers the last answer for each artist. UI thread only.
class ArtistBackgrounds : public QObject {
    Q_OBJECT

public:
    // Left-over ".tmp" files older than this are deleted when a folder is first listed.
    static constexpr qint64 staleTemporaryMs = 600'000;
    static constexpr int widthPx = 1920;
    static constexpr int stemIdLength = 40;

    explicit ArtistBackgrounds(std::function<QString()> appSupportFolder, QObject* parent = nullptr);

    // The picture to show (own file first, then the source's), remembered; nothing for none.
    QCoro::Task<std::optional<QUrl>> resolve(ks::Artist artist, CombinedBackend& backend);
    std::optional<QUrl> known(const QString& artistId) const { return known_.value(artistId); }
    bool isKnown(const QString& artistId) const { return known_.contains(artistId); }
    QCoro::Task<bool> hasOwn(ks::Artist artist, const CombinedBackend& backend);
    QCoro::Task<bool> canRemove(ks::Artist artist, const CombinedBackend& backend);

    // Keeps the picture: on the artist's server when it takes backgrounds, else as a file (an
    // older file of the artist is deleted). Fails with "No connected source for <id>" for an
    // artist of no connected source, and with the write's error, leaving no ".tmp" behind.
    QCoro::Task<void> set(ks::Artist artist, CombinedBackend& backend, QByteArray bytes);
    QCoro::Task<void> remove(ks::Artist artist, CombinedBackend& backend);
    // Follows an artist whose id changed; when the new id has a file already, the old one goes.
    QCoro::Task<void> move(QString oldId, QString newId, const CombinedBackend& backend);

    // The folder of a source's pictures (not made here).
    QString folderOf(const QString& sourceId) const;
    // The safe raw id cut to 40 characters, "-", 12 hexadecimal digits of its MD5.
    static QString stemOf(const QString& rawArtistId);
    static QString fileNameOf(const QString& rawArtistId, const QByteArray& bytes);

Q_SIGNALS:
    void changed();

private:
    struct Key {
        QString sourceId;
        QString raw;
    };
    struct Listing {
        std::shared_ptr<SharedOutcome<bool>> ready = std::make_shared<SharedOutcome<bool>>();
        QHash<QString, QString> files; // stem to file path
    };

    static std::optional<Key> keyOf(const QString& artistId, const CombinedBackend& backend);
    static bool writesThrough(const ks::Artist& artist, const CombinedBackend& backend);
    QCoro::Task<std::shared_ptr<Listing>> files(QString sourceId);
    QCoro::Task<std::optional<QString>> ownFile(QString artistId, const CombinedBackend& backend);
    QCoro::Task<std::optional<QUrl>> resolveNow(ks::Artist artist, CombinedBackend& backend);
    void markChanged(const QString& artistId, bool notify = true);

    std::function<QString()> appSupportFolder_;
    QHash<QString, std::optional<QUrl>> known_;
    QHash<QString, quint64> changes_;
    QHash<QString, std::shared_ptr<Listing>> listings_; // by safe source id
};

} // namespace app
