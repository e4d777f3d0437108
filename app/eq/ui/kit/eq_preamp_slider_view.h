#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// The preamp slider's look: ticks, track, the fill from 0 dB, the scale labels and the thumb,
// solid for a manual preamp and hollow for Auto. The scale runs from 7 to width − 7, −12 dB at
// the left end.
class EqPreampSliderView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double db READ db WRITE setDb NOTIFY lookChanged)
    Q_PROPERTY(bool automatic READ automatic WRITE setAutomatic NOTIFY lookChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY lookChanged)

public:
    explicit EqPreampSliderView(QQuickItem* parent = nullptr);

    double db() const { return db_; }
    void setDb(double db);
    bool automatic() const { return auto_; }
    void setAutomatic(bool automatic);
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    // Where `db` sits on the scale, 0 … 1.
    double position() const;
    // The preamp at x in the slider's box, unrounded: −12 … +12 dB.
    Q_INVOKABLE double dbAt(double x) const;
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void lookChanged();

private:
    double db_ = 0;
    bool auto_ = false;
    bool hovered_ = false;
};

} // namespace app
