/*
 * Makes the shared, immutable states that the lyrics views draw, and tells whether two of them
 * carry the same answer.
 */
#include "app/core/lyrics/lyrics_state.h"

#include "ks_core/base/error.h"

namespace app {

QString toString(OnlineSearch search) {
    switch (search) {
    case OnlineSearch::asked: return QStringLiteral("asked");
    case OnlineSearch::offered: return QStringLiteral("offered");
    case OnlineSearch::unavailable: return QStringLiteral("unavailable");
    }
    return {};
}

LyricsState::Ptr LyricsState::idle() {
    // Made once, on the first call, so idle states from here are one object and comparing pointers
    // is enough to recognise them.
    static const Ptr state = std::make_shared<const LyricsState>();
    return state;
}

LyricsState::Ptr LyricsState::loading() {
    static const Ptr state = std::make_shared<const LyricsState>(LyricsState{Kind::loading});
    return state;
}

LyricsState::Ptr LyricsState::found(ks::Lyrics lyrics) {
    LyricsState state{Kind::found};
    state.lyrics = std::move(lyrics);
    return std::make_shared<const LyricsState>(std::move(state));
}

LyricsState::Ptr LyricsState::none(OnlineSearch online) {
    LyricsState state{Kind::none};
    state.online = online;
    return std::make_shared<const LyricsState>(std::move(state));
}

LyricsState::Ptr LyricsState::failed(std::exception_ptr error) {
    LyricsState state{Kind::failed};
    state.error = error;
    // The sentence is taken from the exception here, once, so a reader of the state need not
    // rethrow it.
    state.message = ks::messageOf(error);
    return std::make_shared<const LyricsState>(std::move(state));
}

bool LyricsState::sameAnswer(const LyricsState& a, const LyricsState& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::none) return a.online == b.online;
    if (a.kind == Kind::found) return a.lyrics == b.lyrics;
    // Idle, loading and failed states never count as the same answer, so a second failure differs
    // from the first even with an equal message.
    return false;
}

} // namespace app
