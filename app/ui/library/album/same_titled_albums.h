#pragma once

#include "ks_core/models/album.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace app {

class CombinedBackend;

// The other albums of the same library whose title, trimmed and in lower case, is the album's:
// found among the albums of a library search for the title (at most 40 results), each once.
// Nothing for a blank title or an untitled placeholder ("[unknown album]", "unknown album"), and
// nothing when the search fails.
QCoro::Task<QList<ks::Album>> sameTitledAlbums(CombinedBackend* library, ks::Album album);
constexpr int sameTitledSearchLimit = 40;

// "<n> more album(s) called <title>", with ", by " and the others' artists when they have any.
QString sameTitledLine(const ks::Album& album, const QList<ks::Album>& others);
// One name alone; two to four joined by ", " with " and " before the last; more as the first
// three and " and <m> others".
QString artistsList(const QStringList& names);

} // namespace app
