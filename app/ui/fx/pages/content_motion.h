#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

namespace app {

// While a view's content moves (the wheel, a drag, a flick, the keys, or anything setting its
// contentX or contentY), the shell card it lies in is told, as for any drawing that changes at
// every step (ShellCard.movingDrawings): the card then draws its content straight into each frame
// instead of making its still picture again at every step only to copy it once. The card is told
// the motion ended once the content has stood still for `holdMs`. UI thread only.
class ContentMotion : public QObject {
    Q_OBJECT

public:
    static constexpr int holdMs = 300;

    explicit ContentMotion(QObject* parent = nullptr);
    ~ContentMotion() override;

    // The view whose content is watched (a Flickable or a view built on one); none stops.
    void watch(QQuickItem* view);

    // The nearest ancestor of `item` that counts its moving drawings, or none.
    static QQuickItem* cardOf(const QQuickItem* item);

private Q_SLOTS:
    void moved();

private:
    void stop();

    QPointer<QQuickItem> view_;
    QPointer<QQuickItem> card_;
    QTimer still_;
    QList<QMetaObject::Connection> watching_;
};

} // namespace app
