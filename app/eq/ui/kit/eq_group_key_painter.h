#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <type_traits>
#include <utility>

class QPainter;
class QPainterPath;

namespace app {

// One key of a joined key group: its background (pressed in while latched), and while latched
// with a light the glow over it and the indicator bar near its bottom. The group's first key
// rounds its left corners, the last its right ones; inner corners are square.
class EqGroupKeyPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool latched READ latched WRITE setLatched NOTIFY lookChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY lookChanged)
    Q_PROPERTY(QVariant lit READ lit WRITE setLit NOTIFY lookChanged)
    Q_PROPERTY(bool roundLeft READ roundLeft WRITE setRoundLeft NOTIFY lookChanged)
    Q_PROPERTY(bool roundRight READ roundRight WRITE setRoundRight NOTIFY lookChanged)

public:
    static constexpr double radius = 7;

    struct Look {
        bool latched = false;
        bool hovered = false;
        QColor lit;
        bool roundLeft = false;
        bool roundRight = false;
        bool operator==(const Look&) const = default;
    };

    explicit EqGroupKeyPainter(QQuickItem* parent = nullptr);

    bool latched() const { return look_.latched; }
    void setLatched(bool latched);
    bool hovered() const { return look_.hovered; }
    void setHovered(bool hovered);
    QVariant lit() const { return look_.lit.isValid() ? QVariant(look_.lit) : QVariant(); }
    void setLit(const QVariant& lit);
    bool roundLeft() const { return look_.roundLeft; }
    void setRoundLeft(bool round);
    bool roundRight() const { return look_.roundRight; }
    void setRoundRight(bool round);

    void paint(QPainter* painter) override;

    static QPainterPath outline(const QRectF& box, bool roundLeft, bool roundRight);
    static void paintKey(QPainter& painter, const QRectF& box, const Look& look);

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
