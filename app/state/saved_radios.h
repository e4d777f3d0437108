#pragma once

#include "app/sources/source_ids.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace app {

class CombinedBackend;
class Preferences;

// A radio the user started and kept.
struct SavedRadio {
    QString id;
    QString name;
    ks::RadioSeed seed;
    std::optional<QString> source; // the source id the seed came from; none for a genre radio
    ks::TimePoint made{};
    bool pinned = true;
    QStringList covers; // up to 3 picture ids, combined form

    friend bool operator==(const SavedRadio&, const SavedRadio&) = default;

    // "id", "name", "seed", "source" (null when none), "made" (ms), "pinned", then "covers" when any.
    nlohmann::ordered_json toJson() const;
    // Nothing unless "id" and "name" are texts, "made" an integer and "seed" a seed; a "source",
    // "pinned" or "covers" of another type refuses the element too. Texts only are kept of "covers".
    static std::optional<SavedRadio> fromJson(const nlohmann::ordered_json& json);
};

// The radios the user keeps, in saving order, stored under "radios.saved". Every change replaces
// the list, notifies, then writes the whole list without waiting. UI thread only.
class SavedRadios : public QObject {
    Q_OBJECT

public:
    static constexpr int maxCovers = 3;

    explicit SavedRadios(Preferences* preferences, const ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);

    const QList<SavedRadio>& radios() const { return radios_; }

    // The radio kept for the seed (found again through a source that came back under another
    // tag), or a new one; the flag says whether it was just made.
    std::pair<SavedRadio, bool> keep(const CombinedBackend& backend, const ks::RadioSeed& seed);
    std::pair<SavedRadio, bool> keep(const SourceIds& sourceIds, const std::optional<QString>& seedSource,
                                     const ks::RadioSeed& seed);
    // Gives radios with fewer than 3 covers the covers of the queued tracks carrying their name.
    void takeCovers(const QList<std::pair<QString, ks::Track>>& entries);
    // Up to 3 thumbs of the tracks, one per album, in random order.
    static QStringList coversOf(const QList<ks::Track>& tracks);

    void remove(const QString& id);
    // Puts a removed radio back, unless one with its id is there.
    void restore(const SavedRadio& radio);
    // A name blank after trimming changes nothing.
    void rename(const QString& id, const QString& name);
    void setPinned(const QString& id, bool pinned);

    // The radios of the sources connected now, under their current tags, oldest first or by name.
    QList<SavedRadio> visibleFor(const CombinedBackend& backend, bool byDate) const;
    QList<SavedRadio> visibleFor(const SourceIds& sourceIds, bool byDate) const;
    // The radio as it applies to these sources, or nothing when its source is not among them.
    static std::optional<SavedRadio> resolve(const SavedRadio& radio, const SourceIds& sourceIds);

    static SourceIds sourceIdsOf(const CombinedBackend& backend);

Q_SIGNALS:
    void changed();

private:
    void save();

    Preferences* preferences_;
    const ks::Clock& clock_;
    QList<SavedRadio> radios_;
    int made_ = 0; // radios made in this run, for their ids
};

} // namespace app
