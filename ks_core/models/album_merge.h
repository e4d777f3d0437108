#pragma once

#include <QString>

#include <exception>

namespace ks {

// What merging albums did.
struct AlbumMerge {
    QString albumId;  // the album that now holds the tracks
    qint64 written = 0; // tracks changed
    qint64 failed = 0;  // tracks that could not be changed
    std::exception_ptr firstError; // the first failure, for display (ks::messageOf); null when none
};

} // namespace ks
