#pragma once

#include "app/sources/source_ids.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

class Preferences;

// One part of a split artist credit: a name and, when the part is an existing artist of the
// same source, that artist's combined id.
struct SplitName {
    QString name;
    std::optional<QString> id;
    friend bool operator==(const SplitName&, const SplitName&) = default;
};

// The decision to show one artist credit as several artists.
struct ArtistSplit {
    QString id;      // combined id of the artist: tag + "~" + its id in the source
    QString name;    // the artist name as the source gives it
    QString library; // tag + "~" + the id of the library the decision belongs to
    QList<SplitName> names; // at least two, in order
    friend bool operator==(const ArtistSplit&, const ArtistSplit&) = default;
};

// The split decisions of every source, kept per source under "artists.split." + source id as a
// JSON object of the source's artist ids. UI thread only.
class ArtistSplits : public QObject {
    Q_OBJECT

public:
    using Splits = InsertionMap<QString, ArtistSplit>;

    explicit ArtistSplits(Preferences* preferences, QObject* parent = nullptr);

    // Rereads every decision when the sources differ from the last ones given; never notifies.
    void useSources(const SourceIds& sourceIds);
    const SourceIds& sourceIds() const { return sourceIds_; }
    const Splits& all() const { return splits_; }

    // Keeps the decision (replacing one for the same artist) or, with `names` empty, drops the
    // artist's decision; writes its source's key (removed when the source has none left) and
    // notifies. A failed write fails the task; memory keeps the change.
    QCoro::Task<void> set(ArtistSplit split);
    QCoro::Task<void> remove(QString artistId);
    // Drops the decisions of these artists; writes and notifies only when one was there.
    QCoro::Task<void> undo(QStringList artistIds);
    // Follows an artist whose id or name changed: a decision about it moves to the new id, and a
    // made-up part that was that artist takes the new name. A decision moved onto an id that
    // already has one is dropped.
    QCoro::Task<void> moveArtist(QString oldId, QString newId, QString newName);

    bool isSplit(const QString& artistId) const { return splits_.contains(artistId); }
    // The decisions one of whose parts is this artist (an existing one, or one made up from it).
    QList<ArtistSplit> naming(const QString& artistId) const;
    // The artist id of each part: its own, or the one made up for its name in the library.
    static QStringList partIds(const ArtistSplit& split);

    // A decision from its stored value, or nothing when it is not one.
    static std::optional<ArtistSplit> fromJson(const QString& tag, const QString& artistId,
                                               const nlohmann::ordered_json& value);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> save(QString tag);
    QCoro::Task<void> saveAll(QStringList tags);

    Preferences* preferences_;
    SourceIds sourceIds_;
    Splits splits_;
};

} // namespace app
