#pragma once

#include "ks_core/base/error.h"

namespace app {

// A failure of the suggestion services (ListenBrainz, MusicBrainz), as a sentence shown
// unchanged; `connectionFailure` tells that the services could not be reached at all.
class SuggestionError : public ks::Error {
public:
    explicit SuggestionError(const QString& sentence, bool connectionFailure = false)
        : ks::Error(sentence), connectionFailure_(connectionFailure) {}

    bool connectionFailure() const { return connectionFailure_; }

    // "Could not reach MusicBrainz or ListenBrainz. Check your connection."
    static SuggestionError unreachable() {
        return SuggestionError(QStringLiteral("Could not reach MusicBrainz or ListenBrainz. Check your connection."), true);
    }

private:
    bool connectionFailure_;
};

// A failure of the Apple store's search service that lists previews.
class ApplePreviewError : public ks::Error {
public:
    using ks::Error::Error;
};

} // namespace app
