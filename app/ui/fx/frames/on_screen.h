#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// Whether an item can be seen now: it is visible (with all its ancestors), its window is shown,
// not minimised and exposed, no covering layer of the window hides it (`WindowSight`), and some of
// it lies within the window and within every ancestor that clips (a row scrolled out of its list's
// view is not seen). Live pictures run while `shown` holds and stand still otherwise, so that what
// nobody sees draws no frames. UI thread only.
class OnScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit OnScreen(QObject* parent = nullptr);

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    bool shown() const { return shown_; }
    // Whether some of `item` lies within its window and within every ancestor that clips.
    static bool inView(const QQuickItem& item);

Q_SIGNALS:
    void itemChanged();
    void shownChanged();

private:
    void watchWindow();
    void watchPlace();
    void check();

    QPointer<QQuickItem> item_;
    QList<QMetaObject::Connection> itemWatch_;
    QList<QMetaObject::Connection> placeWatch_;
    QList<QMetaObject::Connection> windowWatch_;
    bool shown_ = false;
};

// Marks `layer` as hiding everything of its window behind it while `active` holds (a modal
// route's frosted backdrop once it has faded in): what lies behind stops its live pictures.
class WindowCover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* layer READ layer WRITE setLayer NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)

public:
    explicit WindowCover(QObject* parent = nullptr);
    ~WindowCover() override;

    QQuickItem* layer() const { return layer_; }
    void setLayer(QQuickItem* layer);
    bool active() const { return active_; }
    void setActive(bool active);

Q_SIGNALS:
    void changed();

private:
    void apply(bool covering);

    QPointer<QQuickItem> layer_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection windowWatch_;
    bool active_ = false;
};

} // namespace app
