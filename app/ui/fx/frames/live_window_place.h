#pragma once

#include <QColor>
#include <QQuickItem>

#include <memory>

namespace app {

class LiveWindow;

// A live drawing's place for QML, with a window of its own over it (`LiveWindow`): what is put in
// `content` draws in that window while `up`, and what the place holds draws in the place's window
// otherwise. The window comes up while `wanted` and nothing of the place's window outside `frame`
// is drawn over the place, looking from `coveredFrom` on (see `LiveWindow::setCoveredFrom`); it
// keeps `frameInset` inside `frame`, a box with `frameRadius` corners drawn over the place, and
// shows `fill` where its drawing leaves it clear.
class LiveWindowPlace : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool wanted READ wanted WRITE setWanted NOTIFY framingChanged)
    Q_PROPERTY(QQuickItem* frame READ frame WRITE setFrame NOTIFY framingChanged)
    Q_PROPERTY(qreal frameRadius READ frameRadius WRITE setFrameRadius NOTIFY framingChanged)
    Q_PROPERTY(qreal frameInset READ frameInset WRITE setFrameInset NOTIFY framingChanged)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY framingChanged)
    Q_PROPERTY(QQuickItem* coveredFrom READ coveredFrom WRITE setCoveredFrom NOTIFY framingChanged)
    Q_PROPERTY(bool up READ up NOTIFY upChanged)
    Q_PROPERTY(QQuickItem* content READ content CONSTANT)

public:
    explicit LiveWindowPlace(QQuickItem* parent = nullptr);
    ~LiveWindowPlace() override;

    bool wanted() const;
    void setWanted(bool wanted);
    QQuickItem* frame() const;
    void setFrame(QQuickItem* frame);
    qreal frameRadius() const;
    void setFrameRadius(qreal radius);
    qreal frameInset() const;
    void setFrameInset(qreal inset);
    QColor fill() const;
    void setFill(const QColor& fill);
    QQuickItem* coveredFrom() const;
    void setCoveredFrom(QQuickItem* from);
    bool up() const;
    QQuickItem* content() const;
    LiveWindow& liveWindow() const { return *live_; }

Q_SIGNALS:
    void framingChanged();
    void upChanged();

private:
    void reframe(QQuickItem* frame, qreal radius, qreal inset);

    std::unique_ptr<LiveWindow> live_;
};

} // namespace app
