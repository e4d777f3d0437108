#pragma once

// The seams through which the combined library reaches the parts built beside it: each is a small
// interface that the part implements and the app state hands to CombinedBackend. Without one, the
// combined library behaves as if that part had nothing to add (no kept values, no photos, no
// index, no file tags).

#include "ks_core/models/album.h"
#include "ks_core/music_backend.h"
#include "ks_core/models/item_kind.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/metadata_field.h"
#include "ks_core/models/track.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace app {

// The kept-tags store: values the user edited that the item's source cannot store, kept on this
// computer per (source id, kind, raw id, field). Implemented over tags.db by the kept-tags store.
class KeptTagsPort {
public:
    virtual ~KeptTagsPort() = default;

    // Whether the store holds a kept value for any item.
    virtual bool holdsAny() const = 0;
    // The names of the fields kept for the item ("title", "moods"); empty when it keeps none.
    virtual QSet<QString> keptFieldNames(const QString& sourceId, ks::ItemKind kind, const QString& rawId) const = 0;
    // For every item of the source and kind, in the store's order, the names kept in the field
    // (trimmed, blank ones left out).
    virtual QStringList keptNames(const QString& sourceId, ks::ItemKind kind, ks::MetadataField field) const = 0;
    // Drops the kept values of `drop` and keeps `keep` for the items, in one write; completes when
    // the write is done and fails with its error.
    virtual QCoro::Task<void> update(QString sourceId, ks::ItemKind kind, QStringList rawIds,
                                     QList<ks::MetadataField> drop, ks::MetadataValues keep) = 0;
};

// Artist pictures kept on this computer for sources that cannot keep them, one folder per source.
class ArtistPhotosPort {
public:
    virtual ~ArtistPhotosPort() = default;

    // The file name of the picture kept for the artist, or none.
    virtual std::optional<QString> nameOf(const QString& sourceId, const QString& rawArtistId) const = 0;
    // Whether the photos map lists this file name among the pictures kept for the source.
    virtual bool holds(const QString& sourceId, const QString& fileName) const = 0;
    // The file address of a picture the map holds.
    virtual QUrl uriOf(const QString& sourceId, const QString& fileName) const = 0;
    // Keeps the picture for the artist, replacing an older one.
    virtual QCoro::Task<void> set(QString sourceId, QString rawArtistId, QByteArray bytes) = 0;
    virtual QCoro::Task<void> remove(QString sourceId, QString rawArtistId) = 0;
    // Gives the picture of one artist to another of the same source.
    virtual QCoro::Task<void> move(QString sourceId, QString fromRawId, QString toRawId) = 0;
};

// The checks of the per-server artists index: their states by source id and the pending check.
class ArtistsIndexPort {
public:
    virtual ~ArtistsIndexPort() = default;

    // Drops the state of every source id not among these, except a state whose build still runs.
    virtual void keepStatesOf(const QSet<QString>& serverSourceIds) = 0;
    // Marks the source's index for a fresh check.
    virtual void markStale(const QString& sourceId) = 0;
    // Asks for a check in `delayMs`; of two pending requests the one falling due later stays.
    virtual void askCheck(qint64 delayMs) = 0;
    // Completes when every server source in scope has its artists index loaded (built when it has
    // none yet and may build). An index that keeps nothing is done at once.
    virtual QCoro::Task<void> firstArtistsPass(ks::LibraryFilter scope) {
        Q_UNUSED(scope);
        co_return;
    }
};

// The tags read from the files of one server source, laid over its items.
class FileTagOverlay {
public:
    virtual ~FileTagOverlay() = default;

    // The item with the values read from its file(s) laid over it, or the same item when the
    // overlay knows nothing of it. Ids are the source's raw ids.
    virtual ks::Track track(const ks::Track& track) const = 0;
    virtual ks::Album album(const ks::Album& album) const = 0;
    // The number of tracks it holds values for.
    virtual qsizetype length() const = 0;
};

// The reading of server files' own tags, kept in the file-tags database.
class FileTagReadingPort {
public:
    virtual ~FileTagReadingPort() = default;

    // Loads the source's stored file tags once (later calls share the load); never fails.
    virtual QCoro::Task<void> load(QString sourceId) = 0;
    // The source's loaded overlay, or none while its file tags are not loaded; never waits.
    virtual std::shared_ptr<const FileTagOverlay> layerOf(const QString& sourceId) const = 0;
    // The user asked for the source: its retry time is cleared.
    virtual void clearBackOff(const QString& sourceId) = 0;
    // Ends the source's running reading run, if any.
    virtual QCoro::Task<void> stop(QString sourceId) = 0;
};

} // namespace app
