#pragma once

#include "ks_core/models/lyrics.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace app {

// Whether the LRCLIB service is part of a lookup that found nothing.
enum class OnlineSearch {
    asked,       // it may be asked for the track and was
    offered,     // it could be asked, but online lookups are off and the user has not asked
    unavailable, // the track cannot be looked up online
};

QString toString(OnlineSearch search);

// What the lyrics views draw. States are shared and never change; a new state is a new object, so
// that "the same state" means the same object.
struct LyricsState {
    enum class Kind { idle, loading, found, none, failed };

    Kind kind = Kind::idle;
    std::optional<ks::Lyrics> lyrics;            // found
    OnlineSearch online = OnlineSearch::unavailable; // none
    std::exception_ptr error;                    // failed
    QString message;                             // failed: the error's sentence

    using Ptr = std::shared_ptr<const LyricsState>;

    static Ptr idle();    // one shared object
    static Ptr loading(); // one shared object
    static Ptr found(ks::Lyrics lyrics);
    static Ptr none(OnlineSearch online);
    static Ptr failed(std::exception_ptr error);

    // Both found with equal lyrics, or both none with the same online search.
    static bool sameAnswer(const LyricsState& a, const LyricsState& b);
};

} // namespace app
