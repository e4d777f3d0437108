#pragma once

#include "ks_core/models/album.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// The normalised release type of one album's or track's release-type tag values: "Album", "EP",
// "Single", "Live", "Compilation", "Soundtrack", "Remix", "DJ-mix", "Demo" or "Other". The first
// type that says more than "Album" or "Other" wins; nothing when the values hold no type at all.
std::optional<QString> releaseTypeOf(const QStringList& values);

// The albums of one heading on an artist's page.
struct ReleaseSection {
    QList<Album> albums; // in their input order
    QString heading;     // "Albums", "EPs", ...
};

// An artist's albums under their headings, in the fixed order of the headings; empty ones left out.
QList<ReleaseSection> releaseSections(const QList<Album>& albums);

} // namespace ks
