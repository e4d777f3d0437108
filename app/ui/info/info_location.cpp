/*
 * Turns a list of file paths into the rows, copy text and reveal target of a location block.
 * InfoLocation::of() cuts each path with splitPath(), collects the distinct folders and asks
 * commonFolder() for one that holds them all. The answer picks one of three layouts: a single
 * file, scattered files or folders, or files under one folder. rowsForView() then hands the rows
 * to QML. Paths are handled as text with either kind of slash, and the disk is asked only whether
 * the target exists.
 */
#include "app/ui/info/info_location.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QVariantMap>

namespace app {

namespace {

const QRegularExpression& separatorPattern() {
    static const QRegularExpression pattern(QStringLiteral("[/\\\\]"));
    return pattern;
}

bool isBareDrive(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]:$"));
    return pattern.match(text).hasMatch();
}

// The later of the two kinds of separator, or -1 when the path has neither.
int lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// The first lines, and "…and <n> more" for the rest.
QStringList firstOf(const QStringList& lines, int shown) {
    // With 8 shown, 10 lines become 8 and "…and 2 more"; 8 lines stay as they are, since mid()
    // takes no more than there is.
    QStringList kept = lines.mid(0, shown);
    if (lines.size() > shown) kept.append(QStringLiteral("…and %1 more").arg(lines.size() - shown));
    return kept;
}

// The folder's text comes from the first folder, so a path written with other slashes does not
// start with it and is returned whole: "D:/Music/a.flac" against "D:\Music".
QString relativeTo(const QString& path, const QString& folder) {
    if (!path.startsWith(folder)) return path;
    QString rest = path.mid(folder.size());
    if (!rest.isEmpty() && (rest.front() == QLatin1Char('/') || rest.front() == QLatin1Char('\\'))) rest.remove(0, 1);
    return rest;
}

} // namespace

PathParts splitPath(const QString& path) {
    const int at = lastSeparator(path);
    if (at < 0) return {QString(), path};
    QString folder = path.left(at);
    // Without its separator a root would be lost: "/a.flac" would give an empty folder and
    // "D:\a.flac" would give "D:", so one more character is kept for "/" and "D:\".
    if (folder.isEmpty() || isBareDrive(folder)) folder = path.left(at + 1);
    return {folder, path.mid(at + 1)};
}

// Compares whole parts, not characters, so "D:\Rock" and "D:\Rocket" do not share "D:\Rock". Parts
// must be equal to the letter, case included, but the kind of slash between them does not count.
std::optional<QString> commonFolder(const QStringList& folders) {
    QStringList distinct;
    for (const QString& folder : folders)
        if (!distinct.contains(folder)) distinct.append(folder);
    if (distinct.isEmpty()) return std::nullopt;
    if (distinct.size() == 1) return distinct.first();
    QList<QStringList> parts;
    for (const QString& folder : distinct) parts.append(folder.split(separatorPattern()));
    qsizetype shared = 0;
    for (;; ++shared) {
        // Ends the count when the first folder is itself the parent: "D:\Music" and
        // "D:\Music\Live" give "D:\Music".
        if (shared >= parts.first().size()) break;
        const QString& part = parts.first()[shared];
        bool everywhere = true;
        for (const QStringList& other : parts)
            if (shared >= other.size() || other[shared] != part) everywhere = false;
        if (!everywhere) break;
    }
    if (shared == 0) return std::nullopt;
    // The first folder's own text up to the end of the last shared part, its separators kept.
    const QString& first = distinct.first();
    // For "D:\Music\A" and "D:\Music\B" two parts are shared: 2 for "D:", 1 for the separator and
    // 5 for "Music" make 8 characters, "D:\Music". No separator is counted after the last part.
    qsizetype end = 0;
    for (qsizetype part = 0; part < shared; ++part) {
        end += parts.first()[part].size();
        if (part + 1 < shared) ++end;
    }
    const QString common = first.left(end);
    // "D:\A" and "D:\B" share only "D:", and "/a" and "/b" only the empty part before the slash.
    // Neither is worth showing as a common folder.
    if (common.isEmpty() || isBareDrive(common)) return std::nullopt;
    return common;
}

InfoLocation InfoLocation::of(const QStringList& paths, bool foldersMode, bool bare) {
    InfoLocation block;
    const auto label = [bare](const char* text) { return bare ? QString() : QString::fromUtf8(text); };
    // In folders mode even one path goes on to the folder layouts below.
    const bool single = paths.size() == 1 && !foldersMode;
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = splitPath(path).folder;
        // A bare file name has no folder and takes no part in the search for a common one.
        if (!folder.isEmpty() && !folders.contains(folder)) folders.append(folder);
    }
    const std::optional<QString> common = commonFolder(folders);

    if (single) {
        const PathParts parts = splitPath(paths.first());
        block.copyText = paths.first();
        block.copyTip = QStringLiteral("Copy path");
        block.revealFile = paths.first();
        block.exists = QFileInfo(paths.first()).isFile();
        block.rows.append({label("Name"), {parts.name}, true, true, false});
        // The reveal link stands under the folder row, though it is the file that gets revealed; a
        // path without a folder has no such row.
        if (!parts.folder.isEmpty()) block.rows.append({label("Folder"), {parts.folder}, false, false, true});
    } else if (!common) {
        block.copyTip = foldersMode ? QStringLiteral("Copy folder") : QStringLiteral("Copy paths");
        // The full list is copied, even where the rows are cut short by firstOf().
        block.copyText = (foldersMode ? folders : paths).join(QLatin1Char('\n'));
        if (foldersMode)
            block.rows.append({label("Folders"), firstOf(folders, foldersShown), false, true, false});
        else
            block.rows.append({label("Files"), firstOf(paths, filesShown), true, true, false});
    } else {
        block.revealFolder = common;
        block.exists = QFileInfo(*common).isDir();
        block.copyTip = foldersMode ? QStringLiteral("Copy folder") : QStringLiteral("Copy paths");
        block.copyText = foldersMode ? *common : paths.join(QLatin1Char('\n'));
        // The copy button goes with what is copied: beside the folder in folders mode, else beside
        // the files row.
        block.rows.append({label("Folder"), {*common}, false, foldersMode, true});
        if (!foldersMode) {
            QStringList relative;
            for (const QString& path : paths) relative.append(relativeTo(path, *common));
            block.rows.append({label("Files"), firstOf(relative, filesShown), true, true, false});
        }
    }
    return block;
}

QVariantList InfoLocation::rowsForView() const {
    QVariantList shown;
    for (const Row& row : rows)
        shown.append(QVariantMap{{QStringLiteral("label"), row.label},
                                 {QStringLiteral("lines"), row.lines},
                                 {QStringLiteral("strong"), row.strong},
                                 {QStringLiteral("copy"), row.copy},
                                 {QStringLiteral("reveal"), row.reveal && exists}});
    return shown;
}

} // namespace app
