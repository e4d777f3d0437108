/*
 * Holds the pasted text, parses it once editing pauses, and runs saving and leaving as detached
 * coroutines. setText() starts the timer, whose timeout calls read() to fill parsed_ for
 * preview(); saveNow() calls read() itself so that it decides on the current text. saving_ and
 * asking_ keep runs from overlapping, and the shared alive_ flag tells a resumed coroutine whether
 * the model still exists.
 */
#include "app/ui/now_playing/lyrics/paste_lyrics_model.h"

#include "app/core/lyrics/user_lyrics_store.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/lyrics/lrc.h"

#include <QVariantList>

namespace app {

PasteLyricsModel::PasteLyricsModel(QString where, SaveAction save, Question confirmDiscard, int limit,
                                   ks::Clock& clock, QObject* parent)
    : QObject(parent), where_(std::move(where)), save_(std::move(save)), confirmDiscard_(std::move(confirmDiscard)),
      limit_(limit), parseTimer_(clock.makeTimer()) {
    parseTimer_->onTimeout = [this] { read(); };
}

// A waiting save or cancel holds its own reference to alive_, so it reads false after the model is
// gone. The timer is stopped because its callback captures this.
PasteLyricsModel::~PasteLyricsModel() {
    *alive_ = false;
    parseTimer_->stop();
}

void PasteLyricsModel::setText(const QString& text) {
    // Cut before comparing: with a limit of 5, "abcde" followed by "abcdefg" is no change, so no
    // signal is sent and the error stays.
    const QString kept = text.left(limit_);
    if (kept == text_) return;
    text_ = kept;
    error_.clear();
    parseTimer_->start(parseDelayMs);
    Q_EMIT textChanged();
    Q_EMIT stateChanged();
}

QString PasteLyricsModel::saveLabel() const { return saving_ ? QStringLiteral("Saving…") : QStringLiteral("Save"); }

void PasteLyricsModel::read() {
    parseTimer_->stop();
    parsed_ = text_.trimmed().isEmpty() ? std::nullopt : ks::parseLyrics(text_, ks::LyricsSource::user);
    Q_EMIT previewChanged();
}

QVariantMap PasteLyricsModel::preview() const {
    QVariantMap shown;
    // Taken from the current text, while parsed_ can still describe the text before the last edit
    // until read() runs.
    const bool blank = text_.trimmed().isEmpty();
    shown.insert(QStringLiteral("blank"), blank);
    if (!parsed_) {
        shown.insert(QStringLiteral("kind"), QString());
        shown.insert(QStringLiteral("note"), blank ? QStringLiteral("The first lines show here as they will in the panel.")
                                                   : QStringLiteral("There are no lyrics in this yet."));
        shown.insert(QStringLiteral("noteWarns"), !blank);
        shown.insert(QStringLiteral("lines"), QVariantList());
        shown.insert(QStringLiteral("more"), QString());
        return shown;
    }
    shown.insert(QStringLiteral("kind"), parsed_->synced ? QStringLiteral("Synced") : QStringLiteral("Not synced"));
    shown.insert(QStringLiteral("note"), QString());
    shown.insert(QStringLiteral("noteWarns"), false);
    QVariantList lines;
    for (qsizetype i = 0; i < std::min<qsizetype>(previewLines, parsed_->lines.size()); ++i) {
        const QString words = parsed_->lines[i].text.trimmed();
        // A line without words is a pause in synced lyrics and a space between verses in plain
        // ones.
        const QString kind = !words.isEmpty() ? QStringLiteral("words")
                             : parsed_->synced ? QStringLiteral("dots")
                                               : QStringLiteral("gap");
        lines.append(QVariantMap{{QStringLiteral("text"), words}, {QStringLiteral("kind"), kind}});
    }
    shown.insert(QStringLiteral("lines"), lines);
    // Ten lines give "and 4 more"; four lines give -2, and so an empty string.
    const qsizetype more = parsed_->lines.size() - previewLines;
    shown.insert(QStringLiteral("more"), more > 0 ? QStringLiteral("and %1 more").arg(more) : QString());
    return shown;
}

void PasteLyricsModel::save() { ks::runDetached(saveNow(), QStringLiteral("lyrics: saving pasted lyrics failed: ")); }

QCoro::Task<void> PasteLyricsModel::saveNow() {
    read();
    // Text without lyrics ends here with no error set; read() has just refreshed the preview,
    // whose note tells the user.
    if (!parsed_ || saving_) co_return;
    saving_ = true;
    error_.clear();
    Q_EMIT stateChanged();
    const std::shared_ptr<bool> alive = alive_;
    bool saved = false;
    QString error;
    try {
        saved = co_await save_(text_);
    } catch (const UserLyricsStoreException& failure) {
        error = failure.reading()
                    ? QStringLiteral("Couldn't save the lyrics. The ones kept on this device can't be read just now.")
                    : QStringLiteral("Couldn't save the lyrics.");
    } catch (...) {
        error = QStringLiteral("Couldn't save the lyrics.");
    }
    // Must come before any member is touched, as the model may have been destroyed during the
    // wait.
    if (!*alive) co_return;
    if (saved) {
        // saving_ stays true after a success, so neither a second save nor a cancel can start
        // while the dialog closes.
        Q_EMIT closeRequested(true);
        co_return;
    }
    // A declined replace keeps the text and says nothing.
    saving_ = false;
    error_ = error;
    Q_EMIT stateChanged();
}

void PasteLyricsModel::cancel() { ks::runDetached(cancelNow(), QStringLiteral("lyrics: leaving the paste dialog failed: ")); }

QCoro::Task<void> PasteLyricsModel::cancelNow() {
    // asking_ keeps a repeated Escape from opening a second question.
    if (saving_ || asking_) co_return;
    if (!text_.trimmed().isEmpty()) {
        const std::shared_ptr<bool> alive = alive_;
        asking_ = true;
        bool discard = true;
        if (confirmDiscard_) discard = co_await confirmDiscard_();
        if (!*alive) co_return;
        asking_ = false;
        if (!discard) co_return;
    }
    Q_EMIT closeRequested(false);
}

} // namespace app
