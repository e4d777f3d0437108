#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

// The scale of a knob: `min` … `max`, linear or logarithmic (then `min` is above zero), and
// one step (an increment, or on a logarithmic scale the ratio between neighbouring values).
struct EqKnobScale {
    double min = 0;
    double max = 1;
    bool log = false;
    double step = 1;

    double limited(double x) const;
    // Where x sits on the scale, 0 … 1.
    double t(double x) const;
    // The value at scale position t; t is limited to 0 … 1 first.
    double valueAt(double t) const;
    // The value n whole steps from `value`, limited to the bounds.
    double stepped(double value, int n) const;
};

// The spoken text of a knob's value: whole from 100, one decimal from 10, two below; then the
// unit, except "kHz" (the text already says which unit it is in).
QString eqKnobSay(double x, const QString& unit);

// The dial of a knob: its face, ring, the 270° track, the value arc from the origin (or the low
// end) and the pointer. It also lends the knob's QML its scale, so the QML does no arithmetic of
// its own.
class EqKnobDial : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY scaleChanged)
    Q_PROPERTY(double min READ min WRITE setMin NOTIFY scaleChanged)
    Q_PROPERTY(double max READ max WRITE setMax NOTIFY scaleChanged)
    Q_PROPERTY(bool log READ log WRITE setLog NOTIFY scaleChanged)
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY scaleChanged)
    // The value the arc is drawn from; undefined: from the low end.
    Q_PROPERTY(QVariant origin READ origin WRITE setOrigin NOTIFY scaleChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY lookChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY lookChanged)
    Q_PROPERTY(double position READ position NOTIFY scaleChanged)
    Q_PROPERTY(double originPosition READ originPosition NOTIFY scaleChanged)

public:
    explicit EqKnobDial(QQuickItem* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    double min() const { return scale_.min; }
    void setMin(double min);
    double max() const { return scale_.max; }
    void setMax(double max);
    bool log() const { return scale_.log; }
    void setLog(bool log);
    double step() const { return scale_.step; }
    void setStep(double step);
    QVariant origin() const { return origin_; }
    void setOrigin(const QVariant& origin);
    bool active() const { return active_; }
    void setActive(bool active);
    bool focused() const { return focused_; }
    void setFocused(bool focused);

    double position() const { return scale_.t(value_); }
    double originPosition() const;

    Q_INVOKABLE double limited(double x) const { return scale_.limited(x); }
    Q_INVOKABLE double t(double x) const { return scale_.t(x); }
    Q_INVOKABLE double valueAt(double t) const { return scale_.valueAt(t); }
    // Takes the value itself, so that bindings over it follow the value.
    Q_INVOKABLE double stepped(double value, int n) const { return scale_.stepped(value, n); }
    Q_INVOKABLE QString say(double x, const QString& unit) const { return eqKnobSay(x, unit); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void scaleChanged();
    void lookChanged();

private:
    // Repaints only when what is drawn moved.
    void changed(double positionBefore, double originBefore);

    EqKnobScale scale_;
    double value_ = 0;
    QVariant origin_;
    bool active_ = false;
    bool focused_ = false;
};

} // namespace app
