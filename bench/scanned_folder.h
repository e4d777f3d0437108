/*
 * Registers the music folder as a library over one database connection, then scans it to the end
 * over a second, writer connection, and throws unless the last progress report shows a finished
 * scan without error that saw exactly the expected number of files.
 */
#pragma once

// A music folder scanned into a new library of a fresh database, as the folder source leaves it.
#include "ks_core/library_db/local_db.h"
#include "ks_core/scanner/local_scanner.h"

#include <QDir>
#include <QString>

#include <optional>
#include <stdexcept>

namespace ksbench {

inline void scanAsNewLibrary(const QString& database, const QString& root, const QString& music, int expectedTracks) {
    qint64 libraryId = 0;
    {
        // This connection is closed before the writer opens; only the new library's id leaves the
        // block.
        auto db = ks::LocalDb::open(database);
        libraryId = db.addLibrary(QStringLiteral("Music"), music);
        db.close();
    }
    auto db = ks::LocalDb::openWriter(database);
    ks::ScanProgress last;
    ks::LocalScanner(db, {database, libraryId, music, QDir(root).filePath(QStringLiteral("art")), nullptr, std::nullopt, {}},
                     [&last](const ks::ScanProgress& progress) { last = progress; })
        .run();
    db.close();
    if (!last.done || last.error || last.seen != expectedTracks)
        throw std::runtime_error("the scan did not take the " + std::to_string(expectedTracks)
                                 + " files: " + last.error.value_or(QString()).toStdString());
}

} // namespace ksbench
