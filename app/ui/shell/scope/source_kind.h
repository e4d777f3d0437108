#pragma once

#include <QString>

#include <optional>

namespace app {

// The kinds of source the source scope tells apart, in the order the menu knows them.
enum class SourceKind { plex, navidrome, jellyfin, emby, ksServer, folders, other };

// The kind of a saved server's `kind` text ("plex", "subsonic", "jellyfin", "emby", "ksserver");
// any other text is `other`.
SourceKind sourceKindOf(const QString& savedKind);
// The word that names the kind ("Plex", "Navidrome", …, "Folders"); none for `other`.
std::optional<QString> sourceKindLabel(SourceKind kind);
// The key of the kind's logo (a key of SourceMark); none for folders and other.
std::optional<QString> sourceKindMark(SourceKind kind);
// The one mapping to and from the names QML and stored values use ("plex", "ksServer", …).
QString sourceKindName(SourceKind kind);
std::optional<SourceKind> sourceKindNamed(const QString& name);

// Whether SourceMark draws a logo for the key: the marks of the kinds and "sonos".
bool sourceMarkHas(const QString& key);
// The kind part of a source id: the text before its first ":" (the whole id without one).
QString sourceMarkKindOf(const QString& sourceId);

} // namespace app
