#pragma once

#include <QString>

#include <exception>

namespace ks {

// What merging albums did.
struct AlbumMerge {
    QString mergedId;       // the album the tracks now form
    qint64 libraryOnly = 0; // tracks merged in the library only: their files cannot hold the tags
    qint64 notWritten = 0;  // tracks whose files could not be written; they stay on their albums
    std::exception_ptr firstFailure; // the first of those write failures, for display (ks::messageOf); null when none
};

} // namespace ks
