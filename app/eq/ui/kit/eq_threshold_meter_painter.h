#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <type_traits>
#include <utility>

class QPainter;

namespace app {

// The threshold meter's scale and columns: the scale labels 0 to 60, two columns of 20
// segments (left and right level, 3 dB each, lit yellow above the threshold and in brightening
// greys below it) and the threshold's marker. It also holds the meter's arithmetic, so that the
// QML does none: the threshold at a height and the limits of a set.
class EqThresholdMeterPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Levels in dB, or undefined for an empty column.
    Q_PROPERTY(QVariant leftLevel READ leftLevel WRITE setLeftLevel NOTIFY lookChanged)
    Q_PROPERTY(QVariant rightLevel READ rightLevel WRITE setRightLevel NOTIFY lookChanged)
    Q_PROPERTY(double threshold READ threshold WRITE setThreshold NOTIFY lookChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY lookChanged)

public:
    static constexpr int segments = 20;

    struct Look {
        std::optional<double> left;
        std::optional<double> right;
        double threshold = -30;
        bool active = true;
        bool operator==(const Look&) const = default;
    };
    // One segment as painted: its box, how much of it is lit from the bottom (0 … 1), and the
    // lit colour.
    struct Segment {
        QRectF box;
        double lit = 0;
        QColor colour;
    };

    explicit EqThresholdMeterPainter(QQuickItem* parent = nullptr);

    QVariant leftLevel() const;
    void setLeftLevel(const QVariant& level);
    QVariant rightLevel() const;
    void setRightLevel(const QVariant& level);
    double threshold() const { return look_.threshold; }
    void setThreshold(double threshold);
    bool active() const { return look_.active; }
    void setActive(bool active);

    void paint(QPainter* painter) override;

    // The threshold at height y of a meter `height` high: 0 dB at the top, −60 at the bottom,
    // to the nearest 0.5 dB.
    Q_INVOKABLE static double dbAt(double y, double height);
    // The value limited to −60 … 0.
    Q_INVOKABLE static double limited(double db);

    // Segment j (0 at the bottom) of a column `height` high showing `level`.
    static Segment segment(int j, double height, std::optional<double> level, double threshold);
    static void paintMeter(QPainter& painter, QSizeF size, const Look& look);

Q_SIGNALS:
    void lookChanged();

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
