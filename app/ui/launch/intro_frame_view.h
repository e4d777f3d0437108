#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

class IntroRevealModel;

// The intro's picture: the window filled with near-black and the frame on screen drawn over it
// to cover the whole item, centred, what lies beyond the edges cut off. It repaints only when
// the frame changes.
class IntroFrameView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit IntroFrameView(QQuickItem* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);

    // Where a picture of that size is drawn to cover a box of that size.
    static QRectF coverRect(QSizeF picture, QSizeF box);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void modelChanged();

private:
    QPointer<IntroRevealModel> model_;
};

} // namespace app
