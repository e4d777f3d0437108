/*
 * Chooses the words and buttons of the lyrics card from plain values and keeps no state. serverOf
 * comes first: the name it gives, or none, decides whether the other texts speak of a server or of
 * a local folder. The card then asks for a none message, a failure message or the footer's
 * attribution.
 */
#include "app/ui/now_playing/lyrics/lyrics_card_texts.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/lyrics/lrclib.h"

namespace app {

// These ids travel to QML and back, where LyricsCardModel::run compares them with this same
// function.
QString toString(LyricsCardAction action) {
    switch (action) {
    case LyricsCardAction::addFile: return QStringLiteral("addFile");
    case LyricsCardAction::paste: return QStringLiteral("paste");
    case LyricsCardAction::searchOnline: return QStringLiteral("searchOnline");
    case LyricsCardAction::retry: return QStringLiteral("retry");
    }
    return {};
}

QString labelOf(LyricsCardAction action) {
    switch (action) {
    case LyricsCardAction::addFile: return QStringLiteral("Add .lrc file…");
    case LyricsCardAction::paste: return QStringLiteral("Paste lyrics");
    case LyricsCardAction::searchOnline: return QStringLiteral("Search online");
    case LyricsCardAction::retry: return QStringLiteral("Retry");
    }
    return {};
}

std::optional<QString> serverOf(const CombinedBackend* library, const ks::Track& track) {
    // Folder tracks are sorted out by the tag in their id, before any owner is looked up, so the
    // folder backend's name never shows.
    if (!library || CombinedBackend::tagOf(track.id) == folderTag) return std::nullopt;
    if (const ks::MusicBackend* owner = library->ownerOf(track.id)) return owner->displayName();
    // No source owns the id, so the library's own name has to do.
    return library->displayName();
}

LyricsMessage noneMessage(const std::optional<QString>& server, OnlineSearch search) {
    // Only a search that was made may say so. With server "Home" and asked, the text starts "None
    // found for this track on Home, and LRCLIB has none either."
    const QString online = search == OnlineSearch::asked ? QStringLiteral(", and LRCLIB has none either") : QString();
    LyricsMessage message;
    message.title = QStringLiteral("Synced lyrics show here, current line brightest.");
    message.body = server ? QStringLiteral("None found for this track on ") + *server + online +
                                QStringLiteral(". Lyrics the server has for a track show here.")
                          : QStringLiteral("None found for this track in this folder") + online +
                                QStringLiteral(". Kestrand reads a matching .lrc file next to the audio, or embedded "
                                               "lyrics tags.");
    message.actions = {LyricsCardAction::addFile, LyricsCardAction::paste};
    // The third button and the settings link come together, only while a search can still be
    // offered.
    if (search == OnlineSearch::offered) {
        message.actions.append(LyricsCardAction::searchOnline);
        message.settingsLink = true;
    }
    message.illustration = true;
    return message;
}

LyricsMessage failureMessage(const std::exception_ptr& error, const std::optional<QString>& server) {
    enum class Failure { lrclibPaused, lrclib, other };
    Failure failure = Failure::other;
    if (error) {
        // An exception_ptr can only be told apart by throwing it again. LrclibPaused is caught
        // first to keep its own wording, and the last catch stops anything else from escaping,
        // leaving it as other; so does a null error.
        try {
            std::rethrow_exception(error);
        } catch (const LrclibPaused&) {
            failure = Failure::lrclibPaused;
        } catch (const LrclibException&) {
            failure = Failure::lrclib;
        } catch (...) {
        }
    }
    LyricsMessage message;
    switch (failure) {
    case Failure::lrclibPaused: message.title = QStringLiteral("LRCLIB is busy. Try again in a minute."); break;
    case Failure::lrclib: message.title = QStringLiteral("Couldn't reach LRCLIB for lyrics."); break;
    case Failure::other:
        message.title = server ? QStringLiteral("Couldn't reach ") + *server + QStringLiteral(" for lyrics.")
                               : QStringLiteral("Couldn't read lyrics from this folder.");
        // Retry is the only way out here, unlike for the online failures below.
        message.actions = {LyricsCardAction::retry};
        return message;
    }
    // An online failure leaves the user's own ways of adding lyrics.
    message.actions = {LyricsCardAction::retry, LyricsCardAction::addFile, LyricsCardAction::paste};
    return message;
}

QString attributionOf(const ks::Lyrics& lyrics, const std::optional<QString>& server) {
    switch (lyrics.source) {
    case ks::LyricsSource::user: return QStringLiteral("Added by you");
    case ks::LyricsSource::sidecar: return QStringLiteral("From a .lrc file");
    case ks::LyricsSource::embedded: return QStringLiteral("From the file's tags");
    case ks::LyricsSource::online: return QStringLiteral("From LRCLIB");
    case ks::LyricsSource::server:
        // Origin "X" on server "Home" gives "From X on Home". An empty origin counts as none and
        // falls through to the server's name.
        if (lyrics.origin && !lyrics.origin->isEmpty())
            return QStringLiteral("From ") + *lyrics.origin + (server ? QStringLiteral(" on ") + *server : QString());
        return server ? QStringLiteral("From ") + *server : QStringLiteral("From the server");
    }
    return {};
}

} // namespace app
