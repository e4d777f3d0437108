#pragma once

#include "app/sources/source_ids.h"
#include "ks_core/models/album.h"
#include "ks_core/models/item_kind.h"
#include "ks_core/models/track.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>

namespace app {

class Preferences;

// One turned-off artist, album or track.
struct OffItem {
    ks::ItemKind kind = ks::ItemKind::track;
    QString id;   // its id in the combined library
    QString name; // artist name, album title or track title
    std::optional<QString> detail;  // a second line
    std::optional<QString> library; // for an artist, the library it belongs to (combined form)

    // A track: its title, and as detail its artist with " · " and the album title when it has one.
    static OffItem track(const ks::Track& track);
    // An album: its title ("Unknown album" when blank), and as detail its artist line.
    static OffItem album(const ks::Album& album);

    // The stored form: "k", "i" (the given id), "n", then "d" and "l" (through `untag`) when set.
    nlohmann::ordered_json toJson(const QString& storedId, const std::function<QString(const QString&)>& untag) const;
    // An item from its stored form, or nothing; `tagged` turns a stored id into a combined one.
    static std::optional<OffItem> fromJson(const nlohmann::ordered_json& json,
                                           const std::function<QString(const QString&)>& tagged);

    friend bool operator==(const OffItem&, const OffItem&) = default;
};

// What the store tells a server that keeps turned-off flags, and what such a server hands back.
struct TurnedOffChange {
    QString id; // without the source tag
    ks::ItemKind kind = ks::ItemKind::track;
    QString source; // source id
    std::optional<nlohmann::ordered_json> value; // the stored form; nothing when turned on again
};

using OffKey = std::pair<ks::ItemKind, QString>;

// The library and name a made-up (split) artist id was made from.
struct MadeUpArtistParts {
    QString library;
    QString name;
};

// The artists, albums and tracks the user turned off, over every source of the combined library.
// Playback leaves them out unless the user picked them. One list per source is kept under
// "playback.off.<source id>". UI thread only.
class TurnedOff : public QObject {
    Q_OBJECT

public:
    explicit TurnedOff(Preferences* preferences, QObject* parent = nullptr);
    ~TurnedOff() override;

    // Takes the sources of the combined library and reloads every item of theirs.
    void useBackend(const SourceIds& sourceIds, bool notify = true);

    bool isOff(ks::ItemKind kind, const QString& id) const;
    // Whether the album is off itself or through one of its artists (by id, or by name within the
    // album's library for a credit without id).
    bool albumOff(const ks::Album& album) const;
    // What turns the track off: the track itself, else its album, else one of its artists.
    std::optional<ks::ItemKind> offBy(const ks::Track& track) const;
    // Follows an artist whose id changed: the item moves to the new id with the new name, unless
    // the artist was merged into one that already existed, whose own state then stays as it is.
    void moveArtist(const QString& oldId, const QString& newId, const QString& newName, bool intoExisting);

    // Whether playback leaves the track out; `picked` holds the ids the user chose explicitly.
    bool leavesOut(const ks::Track& track, const QSet<QString>& picked) const;
    // The first turned-off artist credited on the track, not in `except` and, when `only` is
    // given, among its keys.
    std::optional<QString> artistOffFor(const ks::Track& track, const QSet<QString>& except,
                                        const std::optional<QSet<OffKey>>& only = std::nullopt) const;
    // Whether one of the given artist items is credited on the track (the player's removal of
    // turned-off tracks asks this for the artists just turned off).
    bool creditedTo(const ks::Track& track, const QSet<OffKey>& keys) const {
        return artistOffFor(track, {}, keys).has_value();
    }
    // Every item stored under any "playback.off.<source id>" key, as changes carrying the stored
    // object; elements whose "k" names no kind or whose "i" is not a text are skipped.
    static QList<TurnedOffChange> storedIn(const Preferences& preferences);
    // All items in the order they were turned off.
    QList<OffItem> items() const;
    qsizetype count() const { return order_.size(); }

    // Turns the items off (true) or on (false); items already so are skipped.
    void set(const QList<OffItem>& items, bool off);
    // Applies changes that came from a server; never told back.
    void applyRemote(const QList<TurnedOffChange>& changes);

    // Called with the keys just turned off (the player removes them from its queue).
    void setPlayerHook(std::function<void(const QList<OffKey>&)> hook) { playerHook_ = std::move(hook); }
    // Called with every local change, for a server that keeps these flags.
    void setChangeHook(std::function<void(const QList<TurnedOffChange>&)> hook) { changeHook_ = std::move(hook); }
    // Tells which artist ids are made up, and from what; the split artists set it.
    void setMadeUpParts(std::function<std::optional<MadeUpArtistParts>(const QString& artistId)> parts);

    // The tag of a combined id: the part before the first "~" unless that "~" comes first.
    static std::optional<QString> tagOf(const QString& id);
    // Lookups per library are emptied when they grow past this.
    static constexpr qsizetype lookupLimit = 100000;

Q_SIGNALS:
    void changed();

private:
    QString storeTagOf(const QString& id) const;
    QString rawOf(const QString& id, const QString& tag) const;
    void reindex();
    void save(const QList<QString>& tags);
    void tell(const QList<std::pair<OffItem, bool>>& pairs);
    void writeList(const QString& sourceId, const nlohmann::ordered_json& list);
    std::optional<QString> offByName(const QString& library, const QString& name) const;
    bool wanted(const QString& id, const QSet<QString>& except, const std::optional<QSet<OffKey>>& only) const;
    std::optional<QString> offNamed(const QString& library, const QString& name, const QSet<QString>& except,
                                    const std::optional<QSet<OffKey>>& only) const;
    std::optional<QString> offAmong(const QList<ks::ArtistRef>& refs, const QString& library, const QSet<QString>& except,
                                    const std::optional<QSet<OffKey>>& only, const std::optional<QString>& skipId) const;
    void put(const OffKey& key, const OffItem& item);
    bool drop(const OffKey& key);

    Preferences* preferences_;
    SourceIds sourceIds_;
    QHash<OffKey, OffItem> items_;
    QList<OffKey> order_;
    std::function<void(const QList<OffKey>&)> playerHook_;
    std::function<void(const QList<TurnedOffChange>&)> changeHook_;
    std::function<std::optional<MadeUpArtistParts>(const QString&)> madeUpParts_;

    // The artist index, rebuilt from the items on every change.
    qsizetype artistCount_ = 0;
    QSet<QString> artistIds_;
    QHash<QString, QHash<QString, QString>> namesByLibrary_;          // library key: normalised name to id
    mutable QHash<QString, QHash<QString, QString>> lookupsByLibrary_; // library key: name as asked to id or ""
    QHash<QString, QString> namesWithoutLibrary_;
};

// The ids an explicit play of the album keeps despite turned-off state: the album and its artist.
QSet<QString> albumPick(const ks::Album& album);

} // namespace app
