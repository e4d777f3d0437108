#pragma once

#include "app/ui/fx/models/edit_target.h"
#include "ks_core/models/metadata_field.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <set>

namespace app {

// What a file's path suggests of its tags: "CD2/1999 - Album/03 - Song.flac" gives the title
// Song, track 3, disc 2, the album Album and the year 1999. Paths come as their source gives
// them, with backslashes or slashes. Empty texts are never kept: they are none.
struct FileHints {
    std::optional<QString> title;
    std::optional<QString> album;
    std::optional<qint64> year;
    std::optional<qint64> track;
    std::optional<qint64> disc;

    static FileHints of(const QString& path);

    // The part that every target's file gives, or none when one has no file or gives another.
    template <typename T>
    static std::optional<T> shared(const QList<EditTarget>& targets, std::optional<T> FileHints::*part) {
        std::set<std::optional<T>> values;
        for (const EditTarget& target : targets)
            values.insert(target.file ? FileHints::of(*target.file).*part : std::nullopt);
        return values.size() == 1 ? *values.begin() : std::nullopt;
    }

    // Fills the empty texts of the editor's fields (those it holds texts for) from the file
    // names: a track's own file, an album's title and year from its tracks' folders.
    static void fill(const EditTarget& target, const QList<EditTarget>& tracks,
                     QHash<ks::MetadataField, QString>& texts);
};

} // namespace app
