/*
 * Reads a changelog document into releases and their notes, and turns release dates and note
 * bodies into a form fit to show. Parsing is lenient about entries that lack a needed text, which
 * it skips, but throws when a list or body has the wrong kind of value. `loadChangelogFile`
 * swallows those errors and gives an empty list, so a caller that must tell a bad document from an
 * empty one has to use `parseChangelog` itself.
 */
#include "app/updates/changelog.h"

#include "app/core/json_answer.h"
#include "ks_core/base/error.h"

#include <QFile>
#include <QRegularExpression>

namespace app {
namespace {

using nlohmann::ordered_json;

// Where the built-in copy is kept, and the most of it that is read.
constexpr qint64 longestChangelog = 4 << 20;

// Indexed by the value of `NoteType`, so the order here must follow the enum; both name
// conversions rest on it.
const char* const noteTypeNames[] = {"breaking", "feature", "improvement", "fix"};

QString changelogText(const ordered_json& value) { return QString::fromStdString(value.get<std::string>()); }

// No value means that "notes" is of the wrong kind; a missing or null "notes" is a valid release
// with an empty list.
std::optional<QList<ReleaseNote>> notesOf(const ordered_json& release) {
    const auto notes = release.find("notes");
    if (notes == release.end() || notes->is_null()) return QList<ReleaseNote>();
    if (!notes->is_array()) return std::nullopt;
    QList<ReleaseNote> kept;
    for (const ordered_json& note : *notes) {
        if (!note.is_object()) continue;
        const auto title = note.find("title");
        const auto type = note.find("type");
        if (title == note.end() || !title->is_string() || type == note.end() || !type->is_string()) continue;
        const std::optional<NoteType> known = noteTypeFromName(changelogText(*type));
        // Skipped before the body is looked at, so a note of an unknown type cannot fail the
        // document through its body.
        if (!known) continue;
        ReleaseNote kept_note{*known, changelogText(*title), std::nullopt};
        if (const auto body = note.find("body"); body != note.end() && !body->is_null()) {
            if (!body->is_string()) throw ks::Error(QStringLiteral("A release note's body is not a text."));
            kept_note.body = changelogText(*body);
        }
        kept.append(std::move(kept_note));
    }
    return kept;
}

bool dateNumber(const QString& text, int* value) {
    // Read in base ten, so "07" gives 7 and the day is later shown without its leading zero.
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

} // namespace

QString toString(NoteType type) {
    return QStringLiteral("NoteType.") + QLatin1String(noteTypeNames[int(type)]);
}

std::optional<NoteType> noteTypeFromName(const QString& name) {
    for (int i = 0; i < 4; ++i)
        if (name == QLatin1String(noteTypeNames[i])) return NoteType(i);
    return std::nullopt;
}

std::optional<QList<ReleaseEntry>> parseChangelog(const ordered_json& document) {
    if (!document.is_object()) return std::nullopt;
    const auto versions = document.find("versions");
    if (versions == document.end() || !versions->is_array()) return std::nullopt;
    QList<ReleaseEntry> releases;
    for (const ordered_json& release : *versions) {
        if (!release.is_object()) continue;
        const auto version = release.find("version");
        const auto date = release.find("date");
        if (version == release.end() || !version->is_string() || date == release.end() || !date->is_string()) continue;
        std::optional<QList<ReleaseNote>> notes = notesOf(release);
        // One such release fails the whole document, including the releases already gathered.
        if (!notes) throw ks::Error(QStringLiteral("A release's notes are not a list."));
        releases.append(ReleaseEntry{changelogText(*version), changelogText(*date), std::move(*notes)});
    }
    return releases;
}

QList<ReleaseEntry> loadChangelogFile(const QString& path) {
    try {
        QFile file(path);
        // The size is checked before reading, so an oversized file is not loaded into memory; one
        // of exactly 4 MiB is still read.
        if (!file.open(QIODevice::ReadOnly) || file.size() > longestChangelog) return {};
        return parseChangelog(JsonAnswer::parseUtf8(file.readAll())).value_or(QList<ReleaseEntry>());
    } catch (...) {
        return {};
    }
}

QList<ReleaseEntry> loadBundledChangelog() { return loadChangelogFile(QStringLiteral(":/assets/changelog.json")); }

QString releaseDate(const QString& date, bool monthFirst) {
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    const QStringList pieces = date.split(QLatin1Char('-'));
    int year = 0;
    int month = 0;
    int day = 0;
    // A sign in front of the year adds an empty piece: "-5-03-07" splits into four and comes back
    // unchanged.
    if (pieces.size() != 3 || !dateNumber(pieces[0], &year) || !dateNumber(pieces[1], &month) ||
        !dateNumber(pieces[2], &day))
        return date;
    // Also keeps the index into `months` within 0 to 11.
    if (month < 1 || month > 12) return date;
    const QString name = QLatin1String(months[month - 1]);
    return monthFirst ? QStringLiteral("%1 %2, %3").arg(name).arg(day).arg(year)
                      : QStringLiteral("%1 %2 %3").arg(day).arg(name).arg(year);
}

QList<BodyBlock> bodyBlocks(const QString& body) {
    static const QRegularExpression partBreak(QStringLiteral("\\n{2,}"));
    static const QRegularExpression bullet(QStringLiteral("^[-*]\\s+"));
    QList<BodyBlock> blocks;
    // "Intro\n\n- a\n- b" splits into "Intro", which becomes a paragraph, and "- a\n- b", which
    // becomes a list of "a" and "b".
    for (const QString& part : body.split(partBreak)) {
        QStringList lines;
        for (const QString& line : part.split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty()) lines.append(trimmed);
        }
        // Breaks at the start or end of the body leave empty parts. They must go before the test
        // below, since `all_of` is true for an empty list.
        if (lines.isEmpty()) continue;
        // A single line without a marker makes the whole part a paragraph, with the other lines'
        // dashes kept in its text. A lone "-" has no blank after it once trimmed, so it doesn't
        // count as a bullet.
        const bool bullets = std::all_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.size() > 1 && (line[0] == QLatin1Char('-') || line[0] == QLatin1Char('*')) && line[1].isSpace();
        });
        if (!bullets) {
            blocks.append(Paragraph{lines.join(QLatin1Char(' '))});
            continue;
        }
        QStringList items;
        // The match covers the marker and the blanks after it: for "-   a" it is four characters
        // long, leaving "a".
        for (const QString& line : lines) items.append(line.mid(bullet.match(line).capturedLength()));
        blocks.append(Bullets{items});
    }
    return blocks;
}

} // namespace app
