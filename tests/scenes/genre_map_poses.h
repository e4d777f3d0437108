#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kstest {

// The genre map's data and poses for its named scenes: a library of clustered genres whose names
// include a 300-character one, right-to-left ones and text that looks like markup, or an empty one.
// The handle lives as a child of `parent`.
QObject* genreMapData(const QString& kind, QObject* parent);
// Puts a map's view state (its GenreMapState) into a pose at once: "select" a genre by name,
// "dive" into one, "artist" selected by its star, "fade" to stop a dive halfway through its
// fade-out.
void poseGenreMap(QObject* state, const QVariantMap& pose);

} // namespace kstest
