/*
 * Builds the short English phrases for servers, libraries, shares, artist passes and scans from
 * plain numbers and strings. The functions keep no state of their own. Numbers in the track,
 * artist and scan lines go through the same grouping, while library counts are inserted ungrouped.
 */
#include "app/ui/settings/sources/source_phrases.h"

#include "ks_core/base/count_text.h"
#include "ks_core/base/thousands.h"
#include "ks_core/shares/lan_host.h"
#include "ks_core/shares/share_connect.h"

namespace app {

QString SourcePhrases::grouped(qint64 count) {
    // A negative count is grouped by its magnitude behind the minus sign U+2212, so -1234 does not
    // use a hyphen.
    return count < 0 ? QChar(0x2212) + ks::thousands(-count) : ks::thousands(count);
}

QString SourcePhrases::tracks(qint64 count) {
    return grouped(count) + (count == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"));
}

std::optional<QString> SourcePhrases::libraryCount(int count, int off, int books) {
    std::optional<QString> first;
    // Switched-off libraries decide the first part: count 5 with off 2 gives "3 of 5 libraries
    // on". A single library that is on leaves it unset.
    if (off > 0) {
        if (count == 1) first = QStringLiteral("library off");
        else if (off < count) first = QStringLiteral("%1 of %2 libraries on").arg(count - off).arg(count);
        else first = QStringLiteral("all %1 libraries off").arg(count);
    } else if (count != 1) {
        first = QStringLiteral("%1 libraries").arg(count);
    }
    // With everything off, the audiobooks are not mentioned.
    if (books == 0 || off >= count) return first;
    // This form replaces the plain count, so count 2, off 0, books 2 gives "2 libraries of
    // audiobooks" rather than counting twice.
    if (books == count && off == 0)
        return count == 1 ? QStringLiteral("audiobooks") : QStringLiteral("%1 libraries of audiobooks").arg(count);
    return first.value_or(QStringLiteral("%1 libraries").arg(count)) + QStringLiteral(", %1 of audiobooks").arg(books);
}

QString SourcePhrases::serverWhere(const QString& host, bool localConnection) {
    // This check comes first, so this computer wins whatever localConnection says.
    if (!host.isEmpty() && ks::ThisComputer::has(host)) return QStringLiteral("on your computer");
    return localConnection ? QStringLiteral("on your network") : QStringLiteral("remote");
}

QString SourcePhrases::artistsCount(std::optional<std::pair<qint64, qint64>> progress, bool readsFiles) {
    if (!progress) return {};
    const auto [done, total] = *progress;
    const QString head = readsFiles ? QStringLiteral("Reading tags from the files") : QStringLiteral("Finding every artist");
    // Without a total there is nothing to count towards, so the heading stands alone.
    if (total < 1) return head;
    QString line = head + QStringLiteral(" · ") + grouped(done) + QStringLiteral(" of ") + grouped(total);
    if (!readsFiles) line += QStringLiteral(" songs");
    return line;
}

QString SourcePhrases::scanLine(bool updating, const QString& folderName, qint64 files) {
    return (updating ? QStringLiteral("Updating ") : QStringLiteral("Scanning ")) + folderName + QStringLiteral(" · ") +
           grouped(files) + QLatin1Char(' ') + ks::countWord(files, QStringLiteral("file"), QStringLiteral("files"));
}

bool SourcePhrases::onShare(const QString& path) { return ks::shareRoot(path.trimmed()).has_value(); }

QString SourcePhrases::ownFolderName(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && (trimmed.endsWith(QLatin1Char('/')) || trimmed.endsWith(QLatin1Char('\\')))) trimmed.chop(1);
    // With no separator both searches give -1, and the cut at 0 keeps the whole text.
    // "C:\Music\Jazz\" loses its trailing separator and gives "Jazz"; "/" gives an empty part and
    // so comes back whole.
    const qsizetype cut = std::max(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char('\\')));
    const QString last = trimmed.mid(cut + 1);
    return last.isEmpty() ? path : last;
}

} // namespace app
