#pragma once

#include "ks_core/models/track.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace app {

// A server source whose files can be read for their tags.
class ReadsFileTags {
public:
    virtual ~ReadsFileTags() = default;

    // A text that changes when the track's file changes, or none when the file is not to be read.
    virtual std::optional<QString> fileSignature(const ks::Track& track) const = 0;
    // The address of the whole file.
    virtual QUrl fileTagUri(const ks::Track& track) const = 0;
};

} // namespace app
