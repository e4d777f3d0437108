#pragma once

// The id grammar of the combined library. Every id it hands out is a source tag, "~" and the
// source's own (raw) id, split at the first "~" that stands at position 1 or later, so a raw id
// may hold "~" itself and an id beginning with "~" has no tag.

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The tag of the local folders, of the opened files, and the first letter of every server's tag.
inline const QString folderTag = QStringLiteral("f");
inline const QString openedTag = QStringLiteral("o");

// The raw id of an artist made up from a split begins with this; no source owns such an artist.
inline const QString madeUpPrefix = QStringLiteral("@split:");
// The raw id of a picture kept on this computer for an artist begins with this.
inline const QString photoPrefix = QStringLiteral("@photo:");

namespace ids {

// The tag, "~" and the raw id.
QString tag(const QString& tag, const QString& raw);
// The text before the first "~" when that "~" is not the first character; nothing otherwise.
std::optional<QString> tagOf(const QString& id);
// The text after the first "~" under the same rule; otherwise the whole id.
QString raw(const QString& id);
// Whether the tag is present and names a server.
bool isServerTag(const std::optional<QString>& tag);
// Whether the id's raw part begins with "@split:".
bool isMadeUpArtist(const QString& id);

// The id of the artist made up for a name in a (tagged) library: the library's tag, "~", "@split:",
// the raw library id, ":" and the name trimmed and lower-cased. Letter case and outer blanks of the
// name never change it. A raw library id that holds ":" itself would make such an id ambiguous, so
// then the library id and the name key are written with "%" and ":" escaped ("%25", "%3A") and
// joined by "%_", giving an id without ":" after the prefix; every other id keeps its plain form.
QString madeUpArtistId(const QString& libraryId, const QString& name);

// The raw library id and the name key of a made-up id, or none for an id that is not made up or
// holds neither form.
struct MadeUpParts {
    QString rawLibraryId;
    QString nameKey; // case-folded
};
std::optional<MadeUpParts> madeUpParts(const QString& id);

} // namespace ids

// Texts joined as a sentence lists them: "your folders, a server and Home"; one text alone; an
// empty text for none.
QString andList(const QStringList& texts);

} // namespace app
