#pragma once

#include <QColor>
#include <QMarginsF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <type_traits>
#include <utility>

class QPainter;

namespace app {

// One raised key cap of a cap row, drawn in layers: body, wash, bezel, the neighbours' light on
// its sides, the well of its face, the glow, glints and lip of its light, the face's edge, a
// highlight and the rim. A latched cap's face sits level (pressed in); otherwise it sits high
// with its front edge showing below it.
class EqKeycapPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool latched READ latched WRITE setLatched NOTIFY lookChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY lookChanged)
    // A colour, or undefined for none.
    Q_PROPERTY(QVariant light READ light WRITE setLight NOTIFY lookChanged)
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity NOTIFY lookChanged)
    Q_PROPERTY(QVariant leftLight READ leftLight WRITE setLeftLight NOTIFY lookChanged)
    Q_PROPERTY(QVariant rightLight READ rightLight WRITE setRightLight NOTIFY lookChanged)
    // The face's rectangle in the cap, for the owner to centre the face in.
    Q_PROPERTY(QRectF faceRect READ faceRect NOTIFY faceChanged)

public:
    static constexpr double radius = 9;
    static constexpr double faceRadius = 6;

    struct Look {
        bool latched = false;
        bool hovered = false;
        QColor light; // not valid: none
        double intensity = 0.4;
        QColor leftLight;
        QColor rightLight;
        bool operator==(const Look&) const = default;
    };

    explicit EqKeycapPainter(QQuickItem* parent = nullptr);

    bool latched() const { return look_.latched; }
    void setLatched(bool latched);
    bool hovered() const { return look_.hovered; }
    void setHovered(bool hovered);
    QVariant light() const;
    void setLight(const QVariant& light);
    double intensity() const { return look_.intensity; }
    void setIntensity(double intensity);
    QVariant leftLight() const;
    void setLeftLight(const QVariant& light);
    QVariant rightLight() const;
    void setRightLight(const QVariant& light);
    QRectF faceRect() const { return faceIn(QRectF(0, 0, width(), height()), look_.latched); }

    void paint(QPainter* painter) override;

    // Latched: 4 left and right, 3 top and bottom; else 4 left, 2 top, 4 right, 6 bottom.
    static QMarginsF insets(bool latched);
    static QRectF faceIn(const QRectF& box, bool latched);
    static void paintCap(QPainter& painter, const QRectF& box, const Look& look);

Q_SIGNALS:
    void lookChanged();
    void faceChanged();

private:
    void change(const Look& look);
    // Changes one part of the look.
    template <typename T>
    void changePart(T Look::*part, std::type_identity_t<T> value) {
        Look look = look_;
        look.*part = std::move(value);
        change(look);
    }

    Look look_;
};

} // namespace app
