#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// An icon of the set by name, in a square of `size` pixels; repainted only when the icon, the
// colour or the stroke width changes. Without a colour it draws in `sub`.
class FxIconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FxIcon)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(double size READ iconSize WRITE setIconSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY iconChanged)

public:
    explicit FxIconItem(QQuickItem* parent = nullptr);

    QString icon() const { return icon_; }
    void setIcon(const QString& name);
    double iconSize() const { return size_; }
    void setIconSize(double pixels);
    QColor color() const { return colour_; }
    void setColor(const QColor& colour);
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width);
    bool empty() const;

    void paint(QPainter* painter) override;

signals:
    void iconChanged();
    void sizeChanged();
    void colorChanged();
    void strokeWidthChanged();

private:
    QString icon_;
    double size_ = 18;
    QColor colour_;
    double strokeWidth_ = 1.75;
};

} // namespace app
