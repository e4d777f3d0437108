#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

// One dot on the signal path's rail: its height and the segment (the upper node's index) it is on.
struct EqFlowDot {
    double y = 0;
    int segment = 0;
    bool operator==(const EqFlowDot&) const = default;
};
// The dots of a rail through the node centres (top to bottom) at a phase of 0 to 1: from the
// first node's height plus phase × 14, every 14 down while above the last node.
QList<EqFlowDot> eqFlowDots(const QList<QPointF>& centres, double phase);

// The signal path's rail and its flowing dots, painted behind the steps through the centres of
// the node items that are laid out; nothing with fewer than three of them.
class EqFlowPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList nodes READ nodes WRITE setNodes NOTIFY lookChanged)
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY lookChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY lookChanged)

public:
    static constexpr double spacing = 14;

    explicit EqFlowPainter(QQuickItem* parent = nullptr);

    QVariantList nodes() const;
    void setNodes(const QVariantList& nodes);
    QVariantList colors() const { return colors_; }
    void setColors(const QVariantList& colors);
    double phase() const { return phase_; }
    void setPhase(double phase);

    // The centres of the laid-out nodes in this item, with their node index.
    QList<std::pair<int, QPointF>> centres() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void lookChanged();

private:
    QColor colourOf(int node) const;

    QList<QPointer<QQuickItem>> nodes_;
    QVariantList colors_;
    double phase_ = 0;
};

// The output node's sound waves, or a red cross while muted.
class EqWavesPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY lookChanged)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY lookChanged)
    Q_PROPERTY(double t READ t WRITE setT NOTIFY lookChanged)

public:
    explicit EqWavesPainter(QQuickItem* parent = nullptr);

    bool muted() const { return muted_; }
    void setMuted(bool muted);
    bool reduced() const { return reduced_; }
    void setReduced(bool reduced);
    double t() const { return t_; }
    void setT(double t);

    // The strength of arc 0 (inner) or 1 (outer): 0.6 with animations reduced.
    static double pulse(int arc, double t, bool reduced);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void lookChanged();

private:
    bool muted_ = false;
    bool reduced_ = false;
    double t_ = 0;
};

} // namespace app
