#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// A line glyph of the equalizer's views: path data on the 24-unit grid, given by its name
// (see eqGlyph) or as data, drawn in a square of `size`.
class EqGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY glyphChanged)
    Q_PROPERTY(double size READ glyphSize WRITE setGlyphSize NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY lookChanged)

public:
    explicit EqGlyph(QQuickItem* parent = nullptr);

    QString glyph() const { return glyph_; }
    void setGlyph(const QString& name);
    QString path() const { return path_; }
    void setPath(const QString& data);
    double glyphSize() const { return size_; }
    void setGlyphSize(double size);
    QColor color() const { return colour_; }
    void setColor(const QColor& colour);
    double strokeWidth() const { return stroke_; }
    void setStrokeWidth(double width);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void glyphChanged();
    void lookChanged();

private:
    QString glyph_;
    QString path_;
    double size_ = 16;
    QColor colour_;
    double stroke_ = 1.75;
};

} // namespace app
