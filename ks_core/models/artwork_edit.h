#pragma once

#include "ks_core/models/item_kind.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// One picture change for items of one kind.
struct ArtworkEdit {
    ItemKind kind = ItemKind::album;
    QStringList ids;
    QString libraryId;
    std::optional<QByteArray> bytes; // an encoded image file; nothing removes the picture

    friend bool operator==(const ArtworkEdit&, const ArtworkEdit&) = default;
};

} // namespace ks
