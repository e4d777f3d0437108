/*
 * Carries picked files and pasted text to the lyrics service, takes added lyrics off again, and
 * words each outcome. Both ways of adding meet in addThrough, which gives the service a callback
 * for the replace question and turns its answer into a sentence; the file flow reads on another
 * thread first, while the paste flow has the model call savePasted. A wait can outlast the view,
 * so dialogs are held by QPointer and checked again before one is opened. An empty sentence means
 * the user declined, and then no toast is shown.
 */
#include "app/ui/now_playing/lyrics/lyrics_flows.h"

#include "app/backends/local/sidecar_files.h"
#include "app/core/lyrics/lyrics_service.h"
#include "app/core/lyrics/user_lyrics_store.h"
#include "app/ui/now_playing/lyrics/lyrics_dialogs.h"
#include "app/ui/now_playing/lyrics/paste_lyrics_model.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/own_thread_call.h"
#include "ks_core/base/picked_file.h"
#include "ks_core/lyrics/lrc.h"

#include <QFileInfo>

#include <memory>

namespace app {
namespace {

QStringList fileNames(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) names.append(QFileInfo(path).fileName());
    return names;
}

// Two tests, because the pointer turns null when the dialogs are destroyed, while shown() turns
// false as soon as the anchor has left its window.
bool stillShown(const LyricsFlowView& view) { return view.dialogs && view.dialogs->shown(); }

void say(const LyricsFlowView& view, const QString& text) {
    if (view.say) view.say(text);
}

// Answers no when there is no window left to ask in, so a replace is not approved unseen. The
// parameters are taken by value because a coroutine keeps them in its frame while it waits;
// references could dangle by then.
QCoro::Task<bool> askToReplace(QPointer<LyricsDialogs> dialogs, QString name, QStringList others) {
    if (!dialogs || !dialogs->shown()) co_return false;
    co_return co_await dialogs->confirm(replaceQuestion(name, others));
}

// Adds the lyrics through the service, asking before a sidecar is replaced: the sentence to
// show, or none when the user declined the replace.
QCoro::Task<std::optional<QString>> addThrough(LyricsFlowView view, QPointer<LyricsService> service, ks::Track track,
                                               QString text, UserLyricsFrom from) {
    // The throw reaches whoever awaits the task. The paste model turns it into its error text; the
    // file flow catches only UserLyricsStoreException, so there it goes on to the caller.
    if (!service) throw ks::Error(QStringLiteral("Lyrics cannot be added here"));
    QPointer<LyricsDialogs> dialogs = view.dialogs;
    // Captures just the guarded pointer and nothing of this frame by reference. The names move on
    // into askToReplace, whose own frame then owns them.
    const ConfirmReplace replace = [dialogs](QString name, QStringList others) {
        return askToReplace(dialogs, std::move(name), std::move(others));
    };
    const std::optional<AddedLyrics> added = co_await service->addLyrics(track, text, from, replace);
    if (!added) co_return std::nullopt;
    co_return addedSentence(*added);
}

// Reports twice: the bool tells the model whether to close, and the sentence goes into kept, which
// pasteLyrics shares and reads once the dialog has closed.
QCoro::Task<bool> savePasted(LyricsFlowView view, QPointer<LyricsService> service, ks::Track track, QString text,
                             std::shared_ptr<std::optional<QString>> kept) {
    *kept = co_await addThrough(view, service, track, text, UserLyricsFrom::pasted);
    co_return kept->has_value();
}

// Unlike askToReplace, this answers yes without a window, so that leaving is not held up by a
// question nobody can see.
QCoro::Task<bool> askToDiscard(QPointer<LyricsDialogs> dialogs) {
    if (!dialogs || !dialogs->shown()) co_return true;
    co_return co_await dialogs->confirm(discardQuestion());
}

} // namespace

// Reads, decodes, then parses only as a test: the parsed lyrics are dropped and the whole decoded
// text is returned. Either text is set and refusal is empty, or text is empty and refusal holds
// the sentence to show.
LyricsFileRead readLyricsFile(const QString& path, qint64 limit) {
    const QString name = QFileInfo(path).fileName();
    const QString unreadable = QStringLiteral("Couldn't read ") + name + QStringLiteral(".");
    QByteArray bytes;
    try {
        // The narrower exception types are caught ahead of ks::Error because the first handler
        // that matches wins; with ks::Error first, any type derived from it would lose its own
        // wording.
        bytes = ks::readPickedFile(path, limit);
    } catch (const ks::PickedFileTooLarge&) {
        return {std::nullopt, name + QStringLiteral(" is too big to be lyrics.")};
    } catch (const ks::NotARegularFile& refused) {
        // arg() applies to the literal alone, before the +, so a file name that happens to contain
        // %1 stays as it is.
        return {std::nullopt, unreadable + QStringLiteral(" It is %1, not a file.").arg(refused.kind())};
    } catch (const ks::Error&) {
        return {std::nullopt, unreadable};
    }
    const QString text = ks::decodeLyricsBytes(bytes);
    if (!ks::parseLyrics(text, ks::LyricsSource::user))
        return {std::nullopt, name + QStringLiteral(" has no lyrics Kestrand can read. Pick a .lrc file, or a text "
                                                    "file with the words in it.")};
    return {text, QString()};
}

QString joinedWithAnd(const QStringList& names) {
    // Joining fewer than two names gives the one name or an empty string. The early return also
    // keeps first() and last() away from an empty list. With a, b and c, first(2) joins to "a, b"
    // and the last name follows " and ".
    if (names.size() < 2) return names.join(QString());
    return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

QString lyricsPlace(const ks::Track& track, const std::optional<QString>& server) {
    // A track that can have a sidecar is settled here, whatever the server is. The server's name
    // matters only for lyrics kept on this device: with "Home" the text ends in "Home won't see
    // them."
    if (const std::optional<QString> sidecar = UserLyrics::sidecarNameOf(track))
        return QStringLiteral("Saved as ") + *sidecar +
               QStringLiteral(" next to the track. If that folder can't be written to, they are saved on this device "
                              "instead.");
    if (!server) return QStringLiteral("Saved on this device.");
    return QStringLiteral("Saved on this device. ") + *server + QStringLiteral(" won't see them.");
}

QString addedSentence(const AddedLyrics& added) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a newly added one. A value without a case falls through to the empty string at the end.
    switch (added.addedTo) {
    case AddedTo::folder: {
        QString sentence = QStringLiteral("Lyrics saved as ") + added.sidecarName.value_or(QString()) +
                           QStringLiteral(" next to the track");
        // With x.lrc saved and /m/x.flac sharing it, the sentence is "Lyrics saved as x.lrc next
        // to the track. x.flac reads it too".
        if (!added.sharedPaths.isEmpty())
            sentence += QStringLiteral(". ") + joinedWithAnd(fileNames(added.sharedPaths)) +
                        QStringLiteral(" reads it too");
        return sentence;
    }
    case AddedTo::device: return QStringLiteral("Lyrics saved on this device");
    case AddedTo::unwritable: return QStringLiteral("Couldn't save next to the track, so the lyrics are saved on this device");
    case AddedTo::outranked:
        return QStringLiteral("Lyrics saved on this device, since the synced lyrics in the track's file would show over "
                              "a plain .lrc file");
    case AddedTo::tagsUnreadable:
        return QStringLiteral("Lyrics saved on this device, since the track's file couldn't be read to see if it has "
                              "synced lyrics that would show over a plain .lrc file");
    }
    return {};
}

QString removedSentence(const RemovedLyrics& removed) {
    // The order of the tests decides the sentence, as the first match returns. A sidecar that
    // stays is named before a plain success, so the user learns why the file is still there. With
    // a.lrc kept for b.flac it reads "a.lrc stays, because b.flac uses it too"; two names take
    // "use".
    if (removed.keptSidecar && !removed.keptFor.isEmpty())
        return *removed.keptSidecar + QStringLiteral(" stays, because ") + joinedWithAnd(removed.keptFor) +
               (removed.keptFor.size() == 1 ? QStringLiteral(" uses") : QStringLiteral(" use")) +
               QStringLiteral(" it too");
    if (removed.leftInPlace)
        return *removed.leftInPlace +
               QStringLiteral(" was left in place, since the folder couldn't be checked for other tracks that use it");
    if (removed.removed) return QStringLiteral("Lyrics removed");
    return QStringLiteral("Nothing was removed. The .lrc file has been changed since it was added.");
}

Confirmation replaceQuestion(const QString& sidecarName, const QStringList& otherAudioNames) {
    Confirmation question;
    question.title = QStringLiteral("Replace ") + sidecarName + QStringLiteral("?");
    question.text = sidecarName + QStringLiteral(" is already next to this track. Saving the lyrics you added writes over it.");
    // Saving changes what the other tracks show as well, so they are named before the user agrees.
    // An empty list leaves this sentence out.
    if (!otherAudioNames.isEmpty())
        question.text += QStringLiteral(" ") + sidecarName + QStringLiteral(" is also the lyrics of ") +
                         joinedWithAnd(otherAudioNames) + QStringLiteral(", which will show these too.");
    question.cancel = QStringLiteral("Cancel");
    question.confirm = QStringLiteral("Replace");
    question.confirmId = QStringLiteral("lyrics.replace");
    return question;
}

// The confirming answer is the one that throws the text away. Closing the question counts as no,
// and so keeps the text.
Confirmation discardQuestion() {
    Confirmation question;
    question.title = QStringLiteral("Discard these lyrics?");
    question.text = QStringLiteral("What you pasted has not been saved.");
    question.cancel = QStringLiteral("Keep editing");
    question.cancelId = QStringLiteral("paste.keep");
    question.confirm = QStringLiteral("Discard");
    question.confirmId = QStringLiteral("paste.discard");
    return question;
}

QCoro::Task<void> addLyricsFromFile(LyricsFlowView view, QPointer<LyricsService> service, ks::Track track) {
    if (!stillShown(view)) co_return;
    const std::optional<QString> path = co_await view.dialogs->pickFile();
    // The view may have gone while the file dialog was open; then the picked path is dropped and
    // nothing is read.
    if (!path || !stillShown(view)) co_return;
    // Read away from the window, with a limit on the time the file system may take.
    const QString chosen = *path;
    // The closure owns a copy of the path, because it runs on another thread and must not depend
    // on this coroutine's frame.
    std::function<LyricsFileRead()> work = [chosen] { return readLyricsFile(chosen); };
    QCoro::Task<std::optional<LyricsFileRead>> reading =
        ks::callInOwnThread<LyricsFileRead>(std::move(work), ks::Clock::system(), lyricsFileTimeLimit.count());
    std::optional<LyricsFileRead> read = co_await std::move(reading);
    // No value means the read did not finish within the time limit. It becomes an ordinary refusal
    // with the same words as an unreadable file, so the code below has one failure path.
    if (!read) read = LyricsFileRead{std::nullopt, QStringLiteral("Couldn't read ") + QFileInfo(chosen).fileName() + '.'};
    if (!read->text) {
        if (stillShown(view)) co_await view.dialogs->refuse(read->refusal);
        co_return;
    }
    // Last check before saving: if the view left during the read, nothing is added. Once the add
    // has started, its toast no longer depends on the dialogs.
    if (!stillShown(view)) co_return;
    try {
        const std::optional<QString> sentence =
            co_await addThrough(view, service, track, *read->text, UserLyricsFrom::file);
        if (sentence) say(view, *sentence);
    } catch (const UserLyricsStoreException& failure) {
        say(view, failure.reading()
                      ? QStringLiteral("Couldn't save the lyrics. The ones kept on this device can't be read just now")
                      : QStringLiteral("Couldn't save the lyrics on this device"));
    }
}

QCoro::Task<void> pasteLyrics(LyricsFlowView view, QPointer<LyricsService> service, ks::Track track,
                              std::optional<QString> server) {
    if (!stillShown(view)) co_return;
    // Shared between this flow and the save closure, because the sentence is made while the dialog
    // is open but shown only after it closes.
    auto kept = std::make_shared<std::optional<QString>>();
    // The lambda is not a coroutine itself; it passes copies to savePasted. A save under way
    // therefore lives on its own frame, even if the model that owns this closure is destroyed.
    PasteLyricsModel::SaveAction save = [view, service, track, kept](QString text) {
        return savePasted(view, service, track, std::move(text), kept);
    };
    QPointer<LyricsDialogs> dialogs = view.dialogs;
    PasteLyricsModel::Question discard = [dialogs] { return askToDiscard(dialogs); };
    auto* model = new PasteLyricsModel(lyricsPlace(track, server), std::move(save), std::move(discard));
    // The parent ties the model to the dialogs, so it is deleted with them if the view goes during
    // the wait. The QPointer below then reads null and the model is not deleted twice.
    model->setParent(view.dialogs);
    QPointer<PasteLyricsModel> held = model;
    const bool saved = co_await view.dialogs->paste(model);
    // Deletion waits for the event loop, since the model may still be inside the signal that
    // closed the dialog.
    if (held) held->deleteLater();
    if (saved && *kept) say(view, **kept);
}

QCoro::Task<void> removeAddedLyrics(LyricsFlowView view, QPointer<LyricsService> service, ks::Track track) {
    // A missing service ends quietly here, whereas addThrough throws. The view's window is not
    // checked, as this flow opens no dialog and reports only by toast.
    if (!service) co_return;
    try {
        const RemovedLyrics removed = co_await service->removeAdded(track);
        say(view, removedSentence(removed));
    } catch (const FileSystemError&) {
        say(view, QStringLiteral("Couldn't delete the .lrc file next to the track"));
    } catch (const UserLyricsStoreException& failure) {
        say(view, failure.reading()
                      ? QStringLiteral("Couldn't take the lyrics off. The ones kept on this device can't be read just now")
                      : QStringLiteral("Couldn't take the lyrics off this device"));
    }
}

} // namespace app
