#pragma once

#include "ks_core/base/error.h"

namespace app {

// A failure of the suggestion services (ListenBrainz, MusicBrainz): not reached, an unreadable
// answer or an unexpected status.
class SuggestionError : public ks::Error {
public:
    using ks::Error::Error;
};

// A failure of the Apple store's search service that lists previews.
class ApplePreviewError : public ks::Error {
public:
    using ks::Error::Error;
};

} // namespace app
