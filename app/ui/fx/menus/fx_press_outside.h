#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// Tells when the pointer is pressed in the target's window outside the target (and outside the
// items that count as part of it, such as its popup list), without taking the press.
class FxPressOutside : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QQuickItem* alsoInside MEMBER alsoInside_ NOTIFY targetChanged)
    Q_PROPERTY(bool enabled MEMBER enabled_ NOTIFY targetChanged)

public:
    explicit FxPressOutside(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* target() const { return target_; }
    void setTarget(QQuickItem* target);

Q_SIGNALS:
    void targetChanged();
    void pressedOutside();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);
    static bool holds(const QQuickItem* item, QPointF scenePoint);

    QPointer<QQuickItem> target_;
    QPointer<QQuickItem> alsoInside_;
    QPointer<QQuickWindow> window_;
    bool enabled_ = true;
};

} // namespace app
