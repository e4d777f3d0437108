/*
 * Links the file-tag reading to the combined library and the artists index while the object lives.
 */
#include "app/core/file_tags/file_tag_connection.h"

#include "app/core/combined/combined_backend.h"

namespace app {

FileTagConnection::FileTagConnection(CombinedBackend& combined, ArtistsIndexing& indexing, FileTagReading& reading)
    : combined_(combined), indexing_(indexing), reading_(reading), port_(reading) {
    combined_.setFileTagReading(&reading_);
    indexing_.setFileReading(&port_);
    // The callback holds `this`, so it must be cleared before the object is gone.
    reading_.setOnFilesRead([this](const QString& sourceId, bool finished) { indexing_.filesRead(sourceId, finished); });
}

FileTagConnection::~FileTagConnection() {
    // Undone in reverse order: the notices stop first, and `port_` is still alive when the index
    // lets go of it.
    reading_.setOnFilesRead(nullptr);
    indexing_.setFileReading(nullptr);
    combined_.setFileTagReading(nullptr);
}

} // namespace app
