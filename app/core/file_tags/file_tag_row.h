#pragma once

#include "app/core/file_tags/file_values.h"

#include <QString>

#include <optional>

namespace app {

// What was read from one track's file on a server source.
struct FileTagRow {
    QString trackId;
    QString signature; // the source's file signature when the file was read
    qint64 readAtMs = 0;
    std::optional<QString> albumId;
    std::optional<FileValues> values; // none when nothing usable was found
    std::optional<QString> failure;   // the reader's failure text, none when the file was read

    friend bool operator==(const FileTagRow&, const FileTagRow&) = default;
};

// Whether a source's last reading run completed, and when a backed-off source may be read again.
struct FileTagMeta {
    bool complete = false;
    std::optional<qint64> retryAtMs;

    friend bool operator==(const FileTagMeta&, const FileTagMeta&) = default;
};

} // namespace app
