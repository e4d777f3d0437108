#pragma once

#include "ks_core/cast/cast_item.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace ks {

// One item as a speaker is asked to play it: the address on the file host that the device
// fetches, the MIME type it is told, and the address of the cover art there, if any.
struct CastLoad {
    CastItem item;
    QUrl url;
    QString contentType;
    std::optional<QUrl> artUrl;
};

} // namespace ks
