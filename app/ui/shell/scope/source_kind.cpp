/*
 * Maps the source kinds to their names, labels and logo keys through one table indexed by the enum
 * value, and maps stored texts back to kinds. Saved server texts go through a separate list,
 * because they differ from the names: "subsonic" is navidrome, and "ksserver" is the kind named
 * "ksServer".
 */
#include "app/ui/shell/scope/source_kind.h"

#include <array>
#include <utility>

namespace app {
namespace {

struct KindRow {
    SourceKind kind;
    const char* name;
    const char* label; // null: none
    const char* mark;  // null: none
};

// The rows must stand in the order of the enum, since rowOf uses the enum value as the index:
// jellyfin is 2 and takes the third row. A new kind needs its row at the same position and a
// larger array size.
constexpr std::array<KindRow, 7> rows{{
    {SourceKind::plex, "plex", "Plex", "plex"},
    {SourceKind::navidrome, "navidrome", "Navidrome", "subsonic"},
    {SourceKind::jellyfin, "jellyfin", "Jellyfin", "jellyfin"},
    {SourceKind::emby, "emby", "Emby", "emby"},
    {SourceKind::ksServer, "ksServer", "KS Server", "ksserver"},
    {SourceKind::folders, "folders", "Folders", nullptr},
    {SourceKind::other, "other", nullptr, nullptr},
}};

const KindRow& rowOf(SourceKind kind) { return rows[size_t(kind)]; }

} // namespace

// The comparison is exact, including case. "folders" is not in the list, so that text gives
// `other` too.
SourceKind sourceKindOf(const QString& savedKind) {
    static const std::array<std::pair<const char*, SourceKind>, 5> saved{{
        {"plex", SourceKind::plex},
        {"subsonic", SourceKind::navidrome},
        {"jellyfin", SourceKind::jellyfin},
        {"emby", SourceKind::emby},
        {"ksserver", SourceKind::ksServer},
    }};
    for (const auto& [text, kind] : saved)
        if (savedKind == QLatin1String(text)) return kind;
    return SourceKind::other;
}

std::optional<QString> sourceKindLabel(SourceKind kind) {
    const char* label = rowOf(kind).label;
    return label ? std::optional<QString>(QString::fromLatin1(label)) : std::nullopt;
}

std::optional<QString> sourceKindMark(SourceKind kind) {
    const char* mark = rowOf(kind).mark;
    return mark ? std::optional<QString>(QString::fromLatin1(mark)) : std::nullopt;
}

QString sourceKindName(SourceKind kind) { return QString::fromLatin1(rowOf(kind).name); }

// Reverses sourceKindName. "other" is a known name and gives SourceKind::other, while an unknown
// name gives none.
std::optional<SourceKind> sourceKindNamed(const QString& name) {
    for (const KindRow& row : rows)
        if (name == QLatin1String(row.name)) return row.kind;
    return std::nullopt;
}

// This list is kept apart from the table, so a new mark there has to be added here as well.
bool sourceMarkHas(const QString& key) {
    for (const char* mark : {"plex", "subsonic", "jellyfin", "emby", "ksserver", "sonos"})
        if (key == QLatin1String(mark)) return true;
    return false;
}

QString sourceMarkKindOf(const QString& sourceId) {
    const qsizetype colon = sourceId.indexOf(QLatin1Char(':'));
    return colon < 0 ? sourceId : sourceId.left(colon);
}

} // namespace app
