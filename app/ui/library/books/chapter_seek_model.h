#pragma once

#include "app/ui/library/books/chapter_progress.h"
#include "app/ui/now_playing/bar/latest_wins.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class PlayerService;

// The audiobook's seek row (`BookSeekRow`): the seek bar of the current chapter between the time
// into the chapter and the time left in it, for the position its row follows, and seeks within
// the chapter with the latest drag position winning. UI thread only.
class ChapterSeekModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* service READ service WRITE setService NOTIFY changed)
    // The position in the playing part, in milliseconds.
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(bool hasChapter READ hasChapter NOTIFY changed)
    Q_PROPERTY(double value READ value NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(double dragLimit READ dragLimit NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(QString slotText READ slotText NOTIFY changed)
    // The time into the chapter and its length, in milliseconds; zero without a chapter.
    Q_PROPERTY(double intoMs READ intoMs NOTIFY changed)
    Q_PROPERTY(double lengthMs READ lengthMs NOTIFY changed)

public:
    explicit ChapterSeekModel(QObject* parent = nullptr);

    QObject* service() const;
    void setService(QObject* service);
    double position() const { return positionMs_; }
    void setPosition(double ms);

    const std::optional<ChapterProgress>& progress() const { return progress_; }
    bool hasChapter() const { return progress_.has_value(); }
    double value() const { return progress_ ? progress_->bar().value : 0.0; }
    bool enabled() const { return progress_ && progress_->bar().enabled; }
    double dragLimit() const { return progress_ ? progress_->bar().dragLimit : 1.0; }
    QString elapsedText() const;
    QString remainingText() const;
    QString slotText() const;
    double intoMs() const { return progress_ ? double(progress_->into.count()) / 1000 : 0.0; }
    double lengthMs() const { return progress_ ? double(progress_->length.count()) / 1000 : 0.0; }

    // Seeks to that fraction of the chapter.
    Q_INVOKABLE void seek(double fraction);
    int seeksSent() const { return seeks_.sent(); }

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<PlayerService> player_;
    QMetaObject::Connection watch_;
    double positionMs_ = 0;
    std::optional<ChapterProgress> progress_;
    LatestWins<ks::Duration> seeks_;
};

} // namespace app
