/*
 * Turns free-form release-type tags into a small fixed vocabulary and sorts albums under headings
 * by it. Tag values are split into pieces, tidied and looked up, and one type is picked for the
 * whole. Grouping compares the normalised spellings exactly, so an album typed "live" instead of
 * "Live" lands under "Other".
 */
#include "ks_core/models/release_types.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace ks {
namespace {

QString typeOfPiece(const QString& piece) {
    static const std::array<std::pair<const char*, const char*>, 10> types{{
        {"album", "Album"},
        {"ep", "EP"},
        {"single", "Single"},
        {"live", "Live"},
        {"compilation", "Compilation"},
        {"soundtrack", "Soundtrack"},
        {"remix", "Remix"},
        {"dj-mix", "DJ-mix"},
        {"djmix", "DJ-mix"},
        {"demo", "Demo"},
    }};
    for (const auto& [tag, type] : types)
        if (piece == QLatin1String(tag)) return QLatin1String(type);
    return QStringLiteral("Other");
}

// The first seven headings stand in the same order as the types in sectionOf, whose result indexes
// an array of this size; the last one takes the rest.
constexpr std::array<const char*, 8> headings{"Albums",       "EPs",         "Singles", "Live",
                                              "Compilations", "Soundtracks", "Remixes", "Other"};

// An album with no type counts as a plain album, while "DJ-mix", "Demo" and "Other" have no
// section of their own and give 7.
int sectionOf(const std::optional<QString>& releaseType) {
    static const std::array<const char*, 7> types{"Album",       "EP",         "Single", "Live",
                                                  "Compilation", "Soundtrack", "Remix"};
    if (!releaseType) return 0;
    for (int section = 0; section < int(types.size()); ++section)
        if (*releaseType == QLatin1String(types[section])) return section;
    return 7;
}

} // namespace

std::optional<QString> releaseTypeOf(const QStringList& values) {
    static const QRegularExpression separators(QStringLiteral("[/;,|]"));
    static const QRegularExpression spacing(QStringLiteral(R"([\s_]+)"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList types;
    for (const QString& value : values) {
        for (const QString& piece : value.split(separators)) {
            const QString trimmed = piece.trimmed();
            // A run of spaces or underscores becomes one hyphen, so "DJ Mix" and "dj_mix" both
            // match "dj-mix".
            if (!trimmed.isEmpty()) types.append(typeOfPiece(trimmed.toLower().replace(spacing, QStringLiteral("-"))));
        }
    }
    if (types.isEmpty()) return std::nullopt;
    // "Album; Live" gives "Live"; "Other/Album" has nothing more telling and falls back to its
    // first type, "Other".
    for (const QString& type : types)
        if (type != QLatin1String("Album") && type != QLatin1String("Other")) return type;
    return types.first();
}

QList<ReleaseSection> releaseSections(const QList<Album>& albums) {
    std::array<QList<Album>, headings.size()> sections;
    for (const Album& album : albums) sections[sectionOf(album.releaseType)].append(album);
    QList<ReleaseSection> result;
    for (size_t section = 0; section < headings.size(); ++section)
        if (!sections[section].isEmpty()) result.append({sections[section], QLatin1String(headings[section])});
    return result;
}

} // namespace ks
