#pragma once

#include "app/core/lyrics/user_lyrics.h"
#include "app/ui/library/common/library_dialogs.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace app {

class LyricsDialogs;
class LyricsService;

// A lyrics file is read only up to this size, and for at most this long.
inline constexpr qint64 maxLyricsFileBytes = 1'048'576;
inline constexpr std::chrono::milliseconds lyricsFileTimeLimit{10'000};

// What reading a picked lyrics file gave: its text, or why no lyrics come from it.
struct LyricsFileRead {
    std::optional<QString> text;
    QString refusal;
};

// Reads a lyrics file of at most `limit` bytes: its text when it holds lyrics, else the reason
// to show. Only regular files are opened (a pipe or a device could keep the read waiting; see
// readPickedFile), and never more than one byte past the limit, whatever size the file claims.
// Blocking: the flows run it on a thread of their own.
LyricsFileRead readLyricsFile(const QString& path, qint64 limit = maxLyricsFileBytes);

// "a", "a and b", "a, b and c"; nothing for no names.
QString joinedWithAnd(const QStringList& names);
// Where pasted lyrics of the track will be kept, as the paste dialog says it.
QString lyricsPlace(const ks::Track& track, const std::optional<QString>& server);
// What the toast says once lyrics were added, and once the user's lyrics were taken off.
QString addedSentence(const AddedLyrics& added);
QString removedSentence(const RemovedLyrics& removed);
// The question before writing over a sidecar that is already there.
Confirmation replaceQuestion(const QString& sidecarName, const QStringList& otherAudioNames);
Confirmation discardQuestion();

// What the flows need of the view that starts them: its dialogs (gone with the view) and its
// toasts, looked up before the flow waits so that a result still shows when the view went.
struct LyricsFlowView {
    QPointer<LyricsDialogs> dialogs;
    // Hides the toast on screen and shows the text; empty without a toast host.
    std::function<void(const QString& text)> say;
};

// The three ways the user changes a track's lyrics. Expected failures end in a dialog or a toast;
// others are passed on.
QCoro::Task<void> addLyricsFromFile(LyricsFlowView view, QPointer<LyricsService> service, ks::Track track);
QCoro::Task<void> pasteLyrics(LyricsFlowView view, QPointer<LyricsService> service, ks::Track track,
                              std::optional<QString> server);
QCoro::Task<void> removeAddedLyrics(LyricsFlowView view, QPointer<LyricsService> service, ks::Track track);

} // namespace app
