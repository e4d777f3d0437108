#pragma once

#include <QColor>
#include <QLineF>
#include <QObject>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace app {

// The rotary control of a fixed number of positions: what the knob does with drags, the wheel,
// keys and double-clicks. It keeps the position it last set (`current`), which may run ahead of
// the `value` its owner passes until the owner passes the new one, so quick steps add up. It
// reports a chosen position by `chosen` and whether it is dragged or focused by `activity`.
class SpeedKnobState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(int defaultValue READ defaultValue WRITE setDefaultValue NOTIFY defaultValueChanged)
    Q_PROPERTY(int current READ current NOTIFY currentChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY activeChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY activeChanged)

public:
    // Logical pixels of drag per position.
    static constexpr double dragPerPosition = 26;

    using QObject::QObject;

    int value() const { return value_; }
    void setValue(int value);
    int count() const { return count_; }
    void setCount(int count);
    int defaultValue() const { return defaultValue_; }
    void setDefaultValue(int value);
    int current() const { return current_; }
    bool dragging() const { return dragging_; }
    bool focused() const { return focused_; }
    void setFocused(bool focused);

    Q_INVOKABLE void set(int position);
    Q_INVOKABLE void step(int delta) { set(current_ + delta); }
    Q_INVOKABLE void dragStarted();
    // The pointer's vertical movement since the last report, in screen coordinates (down is positive).
    Q_INVOKABLE void dragMoved(double dy);
    Q_INVOKABLE void dragEnded();
    Q_INVOKABLE void doubleClicked() { set(defaultValue_); }
    // A scroll's vertical delta as the platform reports it (negative is the wheel turned up).
    Q_INVOKABLE void wheel(double dy);
    // A key press or repeat; true when the knob took it.
    Q_INVOKABLE bool key(int key);

Q_SIGNALS:
    void chosen(int position);
    void activity(bool active);
    void valueChanged();
    void countChanged();
    void defaultValueChanged();
    void currentChanged();
    void activeChanged();

private:
    void reportActivity();

    int value_ = 0;
    int count_ = 1;
    int defaultValue_ = 0;
    int current_ = 0;
    double dragStart_ = 0;
    double dragDistance_ = 0;
    bool dragging_ = false;
    bool focused_ = false;
};

// The knob's dial: ticks for every position over 270 degrees through the top (the chosen one
// longer and violet), a shaded face with its ring (violet while focused) and a pointer at the
// drawn position, which may be fractional while the dial turns.
class KnobPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY changed)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY changed)

public:
    struct Tick {
        QLineF line;
        double width = 0;
        QColor colour;
    };
    struct Dial {
        std::vector<Tick> ticks;
        QPointF centre;
        double faceRadius = 0;
        double ringWidth = 0;
        QColor ringColour;
        QLineF pointer;
    };

    explicit KnobPainter(QQuickItem* parent = nullptr);

    // The direction of a position on the canvas (y down): position 0 at the lower left, the
    // last at the lower right.
    static QPointF direction(double position, int count);
    // What a square of that side shows.
    static Dial dial(double side, double value, int selected, int count, bool focused);

    double value() const { return value_; }
    void setValue(double value);
    int selected() const { return selected_; }
    void setSelected(int selected);
    int count() const { return count_; }
    void setCount(int count);
    bool focused() const { return focused_; }
    void setFocused(bool focused);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    double value_ = 0;
    int selected_ = 0;
    int count_ = 1;
    bool focused_ = false;
};

} // namespace app
