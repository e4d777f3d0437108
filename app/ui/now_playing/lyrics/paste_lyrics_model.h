#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/models/lyrics.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// The paste dialog: the pasted text (up to the limit), its preview as lyrics (read 250 ms after
// the last change, and at once on Save), saving through the given action, and leaving, which asks
// first when something was typed. It closes by `closeRequested`. UI thread only.
class PasteLyricsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the paste flow")
    Q_PROPERTY(QString where READ where CONSTANT)
    Q_PROPERTY(int limit READ limit CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool atLimit READ atLimit NOTIFY textChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // { blank, kind ("", "Synced" or "Not synced"), note (the muted or warning line when there
    // are no lyrics, else ""), noteWarns, lines: [{ text, kind: "words", "dots" or "gap" }], more }
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY previewChanged)

public:
    static constexpr int defaultLimit = 1'048'576;
    static constexpr qint64 parseDelayMs = 250;
    static constexpr int previewLines = 6;

    // Saves the text as typed; true when it was saved, false when the user declined (a replace).
    using SaveAction = std::function<QCoro::Task<bool>(QString text)>;
    // Asks whether what was typed may be thrown away.
    using Question = std::function<QCoro::Task<bool>()>;

    PasteLyricsModel(QString where, SaveAction save, Question confirmDiscard, int limit = defaultLimit,
                     ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~PasteLyricsModel() override;

    QString where() const { return where_; }
    int limit() const { return limit_; }
    QString text() const { return text_; }
    void setText(const QString& text);
    bool atLimit() const { return text_.size() >= limit_; }
    bool saving() const { return saving_; }
    bool canSave() const { return !saving_ && !text_.trimmed().isEmpty(); }
    QString saveLabel() const;
    QString error() const { return error_; }
    QVariantMap preview() const;
    const std::optional<ks::Lyrics>& parsed() const { return parsed_; }

    Q_INVOKABLE void save();
    // Cancel, or Escape: asks first when the text is not blank; nothing while saving.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void textChanged();
    void stateChanged();
    void previewChanged();
    void closeRequested(bool saved);

private:
    void read();
    QCoro::Task<void> saveNow();
    QCoro::Task<void> cancelNow();

    QString where_;
    SaveAction save_;
    Question confirmDiscard_;
    int limit_;
    std::unique_ptr<ks::ClockTimer> parseTimer_;
    QString text_;
    std::optional<ks::Lyrics> parsed_;
    bool saving_ = false;
    bool asking_ = false;
    QString error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
