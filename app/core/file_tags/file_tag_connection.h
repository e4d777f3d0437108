#pragma once

#include "app/core/file_tags/index_file_reading.h"

namespace app {

class ArtistsIndexing;
class CombinedBackend;
class FileTagReading;

// Puts the file-tag reading in place for the combined library: its layers over the server
// sources' items, the passes of the artists index builds that start the reading of server files,
// and the reading's files-read notices back to the index. All three must outlive it; dropping it
// takes the reading out again.
class FileTagConnection {
public:
    FileTagConnection(CombinedBackend& combined, ArtistsIndexing& indexing, FileTagReading& reading);
    ~FileTagConnection();
    FileTagConnection(const FileTagConnection&) = delete;
    FileTagConnection& operator=(const FileTagConnection&) = delete;

private:
    CombinedBackend& combined_;
    ArtistsIndexing& indexing_;
    FileTagReading& reading_;
    IndexFileReading port_;
};

} // namespace app
