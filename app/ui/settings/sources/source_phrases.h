#pragma once

#include <QString>

#include <optional>

namespace app {

// The short texts of the server and folder panels, worked out apart from the views so that the
// rules are reachable without a window.
struct SourcePhrases {
    // 12345 as "12,345".
    static QString grouped(qint64 count);
    // "1 track", "12,345 tracks".
    static QString tracks(qint64 count);
    // What a server's libraries come to: "3 of 5 libraries on, 1 of audiobooks", "audiobooks",
    // or none for a single library that is on.
    static std::optional<QString> libraryCount(int count, int off, int books);
    // "on your computer" when the host is this computer, else "on your network" for a local
    // connection, else "remote". An empty host is none.
    static QString serverWhere(const QString& host, bool localConnection);
    // The line of an artists pass: "Finding every artist · 1,234 of 56,789 songs", "Reading tags
    // from the files", ... Empty when no pass runs (done and total both absent).
    static QString artistsCount(std::optional<std::pair<qint64, qint64>> progress, bool readsFiles);
    // The footer's scan line: "Scanning Jazz · 1,204 files", "Updating Jazz · 3 files".
    static QString scanLine(bool updating, const QString& folderName, qint64 files);
    // Whether a folder path lies on a network share (\\server\share after turning "/" into "\").
    static bool onShare(const QString& path);
    // The last part of a folder path, or the whole path when that part is empty.
    static QString ownFolderName(const QString& path);
};

} // namespace app
