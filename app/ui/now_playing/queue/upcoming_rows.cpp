/*
 * Turns a queue entry into the finished texts and cover address of its row, and serves them to QML
 * by role.
 */
#include "app/ui/now_playing/queue/upcoming_rows.h"

#include "app/core/combined/combined_backend.h"
#include "app/ui/fx/text/credit_lines.h"

namespace app {

UpcomingRow UpcomingRow::of(const QueueEntry& entry, const CombinedBackend* library) {
    UpcomingRow row;
    row.entryId = entry.id;
    row.title = entry.track.title;
    row.artist = entry.track.artistName;
    row.length = formatDuration(entry.track.duration);
    // The cover stays empty without a library, without a thumb, or when the library gives no
    // address.
    if (library && entry.track.thumb)
        if (const std::optional<QUrl> address = library->imageUri(*entry.track.thumb, UpcomingRows::coverSize))
            row.cover = address->toString();
    return row;
}

QHash<int, QByteArray> UpcomingRows::roleNames() const {
    // QML delegates find the values by these names, so renaming one breaks them without a compile
    // error.
    return {{entryIdRole, "entryId"}, {titleRole, "title"}, {artistRole, "artist"}, {lengthRole, "length"}, {coverRole, "cover"}};
}

QVariant UpcomingRows::valueOf(const UpcomingRow& row, int, int role) const {
    switch (role) {
    case entryIdRole: return row.entryId;
    case titleRole: return row.title;
    case artistRole: return row.artist;
    case lengthRole: return row.length;
    case coverRole: return row.cover;
    default: return {};
    }
}

} // namespace app
