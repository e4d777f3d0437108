#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

// One of the three covers of a saved radio's artwork: the picture drawn over the whole square
// but only inside its diagonal band (band 0 in the top-left corner, band 2 in the bottom-right),
// within the artwork's rounded corners; the neutral fill with the radio glyph shows in the band
// while the picture loads or when it cannot be loaded. Pointer events pass through.
class RadioThird : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int band READ band WRITE setBand NOTIFY bandChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY addressChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY looksChanged)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY looksChanged)
    Q_PROPERTY(QColor glyphColor READ glyphColor WRITE setGlyphColor NOTIFY looksChanged)
    // How much of the picture shows over the fill, for its fade-in.
    Q_PROPERTY(double pictureOpacity READ pictureOpacity WRITE setPictureOpacity NOTIFY looksChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)

public:
    explicit RadioThird(QQuickItem* parent = nullptr);

    // The part of a w × h box where band·(w + h)/3 ≤ x + y ≤ (band + 1)·(w + h)/3.
    static QPolygonF bandIn(int band, QSizeF box);
    // That band inside the box with corners rounded by `radius`: what the third fills and clips to.
    static QPolygonF shapeOf(int band, QSizeF box, double radius);

    int band() const { return band_; }
    void setBand(int band);
    QString address() const { return address_; }
    void setAddress(const QString& address);
    int decodeWidth() const { return decodeWidth_; }
    void setDecodeWidth(int width);
    double radius() const { return radius_; }
    void setRadius(double radius);
    QColor fill() const { return fill_; }
    void setFill(const QColor& colour);
    QColor glyphColor() const { return glyphColor_; }
    void setGlyphColor(const QColor& colour);
    double pictureOpacity() const { return pictureOpacity_; }
    void setPictureOpacity(double opacity);
    bool showing() const { return !picture_.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void bandChanged();
    void addressChanged();
    void looksChanged();
    void showingChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void load();
    void remakeClip();

    int band_ = 0;
    QString address_;
    int decodeWidth_ = 0;
    double radius_ = 0;
    QColor fill_ = Qt::darkGray;
    QColor glyphColor_ = Qt::gray;
    double pictureOpacity_ = 1;
    QImage picture_;
    quint64 loading_ = 0; // which load is the current one
    QPainterPath clip_;
    QSizeF clipSize_;
    int clipBand_ = -1;
    double clipRadius_ = -1;
};

} // namespace app
