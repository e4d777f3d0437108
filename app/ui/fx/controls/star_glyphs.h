#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

// A row of star glyphs ("filled", "half", "outlined"), one colour each: n × size + (n − 1) × gap
// wide and size tall. Repaints only when the size, the gap, the glyphs or the colours change.
class StarGlyphs : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList glyphs READ glyphs WRITE setGlyphs NOTIFY glyphsChanged)
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(double size READ starSize WRITE setStarSize NOTIFY sizeChanged)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY gapChanged)

public:
    explicit StarGlyphs(QQuickItem* parent = nullptr);

    QStringList glyphs() const { return glyphs_; }
    void setGlyphs(const QStringList& glyphs);
    QVariantList colors() const { return colours_; }
    void setColors(const QVariantList& colours);
    double starSize() const { return size_; }
    void setStarSize(double size);
    double gap() const { return gap_; }
    void setGap(double gap);

    void paint(QPainter* painter) override;

    // The rounded star of a square cell of that size.
    static QPainterPath starPath(double size);

signals:
    void glyphsChanged();
    void colorsChanged();
    void sizeChanged();
    void gapChanged();

private:
    void resize();
    void drawGlyphs(QPainter* painter) const;

    QStringList glyphs_;
    QVariantList colours_;
    double size_ = 13;
    double gap_ = 1.5;
};

} // namespace app
