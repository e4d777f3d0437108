/*
 * Splits a track list into runs by disc and by work, and builds the texts shown for works and
 * movements. Both groupings walk the list once in its given order and return half-open index
 * ranges into it, so a result is valid only for the same unchanged list. Tag texts pass through
 * cleanText before use, so one it reduces to nothing counts as missing. The movement texts build
 * on each other: workLine and titleInWork use movementLabel, which uses romanNumeral.
 */
#include "ks_core/works.h"

#include "ks_core/names.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace ks {
namespace {

qint64 discOf(const Track& track) { return track.discNumber.value_or(1); }

} // namespace

QString DiscGroup::label() const {
    QString text = QStringLiteral("Disc ") + QString::number(disc);
    if (subtitle) text += QStringLiteral(" · ") + *subtitle;
    return text;
}

QList<DiscGroup> discGroups(const QList<Track>& tracks) {
    QList<DiscGroup> groups;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const qint64 disc = discOf(tracks[i]);
        if (!groups.isEmpty() && groups.last().disc == disc) {
            groups.last().end = i + 1;
            continue;
        }
        const bool seenBefore =
            std::any_of(groups.cbegin(), groups.cend(), [&](const DiscGroup& group) { return group.disc == disc; });
        // A disc that comes back after another one, as in 1, 2, 1, means the list is not in disc
        // order, so there are no groups at all.
        if (seenBefore) return {};
        groups.append(DiscGroup{disc, std::nullopt, i, i + 1});
    }
    for (DiscGroup& group : groups) {
        // The first usable subtitle in the run names the whole disc; later, differing ones are
        // ignored.
        for (qsizetype i = group.start; i < group.end && !group.subtitle; ++i)
            group.subtitle = cleanText(tracks[i].discSubtitle);
    }
    const bool anySubtitle =
        std::any_of(groups.cbegin(), groups.cend(), [](const DiscGroup& group) { return group.subtitle.has_value(); });
    if (groups.size() <= 1 && !anySubtitle) return {};
    return groups;
}

QList<WorkGroup> workGroups(const QList<Track>& tracks) {
    // Decided once for the whole list: as soon as one track has a work tag, titles are no longer
    // consulted, and a track without the tag has no key and ends a run.
    const bool tagged = std::any_of(tracks.cbegin(), tracks.cend(),
                                    [](const Track& track) { return cleanText(track.work).has_value(); });
    const auto keyOf = [tagged](const Track& track) -> std::optional<QString> {
        if (tagged) return cleanText(track.work);
        // The last ": " splits the title, so "Bach: Suite No. 1: Prelude" gives "Bach: Suite No.
        // 1". A title that starts with it has no work.
        const qsizetype colon = track.title.lastIndexOf(QStringLiteral(": "));
        if (colon > 0) return cleanText(track.title.left(colon));
        return std::nullopt;
    };
    QList<WorkGroup> groups;
    qsizetype i = 0;
    while (i < tracks.size()) {
        const std::optional<QString> key = keyOf(tracks[i]);
        qsizetype end = i + 1;
        if (key) {
            while (end < tracks.size() && discOf(tracks[end]) == discOf(tracks[i]) && keyOf(tracks[end]) == key) ++end;
            if (end - i >= 2) groups.append(WorkGroup{*key, i, end});
        }
        // Goes on after the run, or after the single track when there is no key, so the loop
        // always advances. Keys A, A, B give one group, [0, 2).
        i = end;
    }
    return groups;
}

std::optional<QString> workLine(const Track& track) {
    QStringList parts;
    if (const std::optional<QString> work = cleanText(track.work)) parts.append(*work);
    if (const std::optional<QString> movement = movementLabel(track)) parts.append(*movement);
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> movementLabel(const Track& track) {
    const std::optional<QString> name = cleanText(track.movementName);
    const std::optional<qint64> number = track.movementNumber;
    if (name && number) return romanNumeral(*number) + QStringLiteral(". ") + *name;
    if (name) return name;
    if (number) return QStringLiteral("Movement ") + romanNumeral(*number);
    return std::nullopt;
}

QString romanNumeral(qint64 number) {
    if (number < 1 || number > 3999) return QString::number(number);
    // In descending order with the subtractive pairs included, so taking the largest fitting value
    // each time is enough: 1994 gives M, CM, XC, IV, thus "MCMXCIV".
    static constexpr std::array<std::pair<int, const char*>, 13> numerals{{
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"},
    }};
    QString text;
    for (const auto& [value, letters] : numerals) {
        while (number >= value) {
            text += QLatin1String(letters);
            number -= value;
        }
    }
    return text;
}

QString titleInWork(const Track& track, const QString& work) {
    static const QRegularExpression rest(QStringLiteral(R"(^\s*:\s*(\S.*)$)"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const QString& title = track.title;
    // Letter case is ignored. The pattern then demands a colon right after the work, so the work
    // "Symphony No. 5" does not match the title "Symphony No. 50: Finale".
    if (work.size() < title.size() && title.toLower().startsWith(work.toLower())) {
        const QRegularExpressionMatch match = rest.match(title.mid(work.size()));
        if (match.hasMatch()) return match.captured(1).trimmed();
    }
    // With a name present movementLabel always has a value, so it can be dereferenced. A movement
    // number alone is not enough here, and the title is kept.
    if (cleanText(track.movementName)) return *movementLabel(track);
    return title;
}

} // namespace ks
