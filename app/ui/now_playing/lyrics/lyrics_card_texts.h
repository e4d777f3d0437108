#pragma once

#include "app/core/lyrics/lyrics_state.h"
#include "ks_core/models/lyrics.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace app {

class CombinedBackend;

// What a button of the lyrics card does.
enum class LyricsCardAction { addFile, paste, searchOnline, retry };

QString toString(LyricsCardAction action); // "addFile", "paste", "searchOnline", "retry"
QString labelOf(LyricsCardAction action);

// A message in the lyrics card's body: an optional title and text, its buttons, whether the
// placeholder drawing of lyrics lines shows above it, and whether the quiet link to the online
// setting shows after the buttons.
struct LyricsMessage {
    QString title;
    QString body;
    QList<LyricsCardAction> actions;
    bool illustration = false;
    bool settingsLink = false;

    friend bool operator==(const LyricsMessage&, const LyricsMessage&) = default;
};

// The name the card gives the track's source: none for a track of the local folders (or
// without a library); else the display name of the source that owns it, or of the library.
std::optional<QString> serverOf(const CombinedBackend* library, const ks::Track& track);

// The message when nothing was found for the track.
LyricsMessage noneMessage(const std::optional<QString>& server, OnlineSearch search);
// The message when the lookup failed with that error.
LyricsMessage failureMessage(const std::exception_ptr& error, const std::optional<QString>& server);
// Where the shown lyrics came from, as the footer says it.
QString attributionOf(const ks::Lyrics& lyrics, const std::optional<QString>& server);

} // namespace app
