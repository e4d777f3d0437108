#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace app {

// A path cut at its last "/" or "\": the root of a drive or of the file system keeps its
// separator as the folder ("D:\" and "/").
struct PathParts {
    QString folder;
    QString name;
};
PathParts splitPath(const QString& path);

// The folder that every folder lies in, or none; a bare drive or the root is never one.
std::optional<QString> commonFolder(const QStringList& folders);

// The block that tells where files lie: their rows, what "Copy" puts on the clipboard, and
// what "Show in Explorer" shows (the single file, else the common folder), offered only while
// that is found on this computer.
struct InfoLocation {
    // One labelled readout: its lines, shown strong (names) or not (folders).
    struct Row {
        QString label;
        QStringList lines;
        bool strong = false;
        bool copy = false;   // the copy button stands beside this row
        bool reveal = false; // the "Show in Explorer" link stands under this row
    };

    QList<Row> rows;
    QString copyText;
    QString copyTip;
    std::optional<QString> revealFile;
    std::optional<QString> revealFolder;
    bool exists = false;

    // `foldersMode`: the folders of an album's files rather than the files; `bare`: no labels.
    static InfoLocation of(const QStringList& paths, bool foldersMode, bool bare);

    QVariantList rowsForView() const;

    static constexpr int filesShown = 8;
    static constexpr int foldersShown = 6;
};

} // namespace app
