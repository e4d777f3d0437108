#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace app {

// The kinds of change a release note tells of, in this order.
enum class NoteType { breaking, feature, improvement, fix };
QString toString(NoteType type);                         // "NoteType.breaking"
std::optional<NoteType> noteTypeFromName(const QString& name); // exactly "breaking", "feature", …

struct ReleaseNote {
    NoteType type = NoteType::feature;
    QString title;
    std::optional<QString> body;
    friend bool operator==(const ReleaseNote&, const ReleaseNote&) = default;
};

struct ReleaseEntry {
    QString version;
    QString date; // as the document gives it: "2025-03-07"
    QList<ReleaseNote> notes;
    friend bool operator==(const ReleaseEntry&, const ReleaseEntry&) = default;
};

// A part of a note's body: a paragraph, or a bullet list of item texts.
struct Paragraph {
    QString text;
    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};
struct Bullets {
    QStringList items;
    friend bool operator==(const Bullets&, const Bullets&) = default;
};
using BodyBlock = std::variant<Paragraph, Bullets>;

// The releases of a changelog document ({"versions": [...]}), in document order. Releases without
// a text version and date, and notes without a text title or a known type, are left out. None when
// the value is not an object with a list under "versions"; fails with a ks::Error when a release's
// "notes" is not a list (nor null) or a note's "body" is not a text (nor null).
std::optional<QList<ReleaseEntry>> parseChangelog(const nlohmann::ordered_json& document);
// The changelog built into the program (":/assets/changelog.json"); empty when it cannot be read.
QList<ReleaseEntry> loadBundledChangelog();
QList<ReleaseEntry> loadChangelogFile(const QString& path);

// A release date in words: "March 7, 2025" month first, else "7 March 2025"; the text unchanged
// when it is not three whole numbers joined by "-" with a month from 1 to 12.
QString releaseDate(const QString& date, bool monthFirst);
// A body's paragraphs and bullet lists: parts are split at runs of two or more line feeds; a part
// whose every line starts with "-" or "*" and a blank is a bullet list.
QList<BodyBlock> bodyBlocks(const QString& body);

} // namespace app
