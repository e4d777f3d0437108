#include "app/artwork/artwork_errors.h"

namespace app {

ArtworkSearchError ArtworkSearchError::unreachable() {
    return ArtworkSearchError(QStringLiteral("Could not reach the artwork services. Check your connection."), true);
}

ArtworkSearchError ArtworkSearchError::notSearched() {
    return ArtworkSearchError(QStringLiteral("The artwork services could not be searched."), false);
}

ArtworkSearchError ArtworkSearchError::unreadableImage() {
    return ArtworkSearchError(QStringLiteral("That image could not be read."), false);
}

QString ArtworkSourceError::text() const {
    return QStringLiteral("ArtworkSourceError (") + source_ + QStringLiteral("): ") + message();
}

} // namespace app
