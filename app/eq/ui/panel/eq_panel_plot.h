#pragma once

#include "app/eq/eq_curve_model.h"
#include "app/eq/ui/panel/eq_curves.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace app {

class EqPanelState;

// The plot's grid, repainted only when the scale changes.
class EqGridView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int dbScale READ scale WRITE setScale NOTIFY scaleChanged)

public:
    explicit EqGridView(QQuickItem* parent = nullptr);
    int scale() const { return scale_; }
    void setScale(int scale);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void scaleChanged();

private:
    int scale_ = 12;
    std::optional<EqGridPainter> painter_;
};

// One layer of the plot's curves (EqCurvesPainter::Layer), repainted only when it would look
// different.
class EqCurvesLayer : public QQuickPaintedItem {
    Q_OBJECT

public:
    EqCurvesLayer(EqCurvesPainter::Layer layer, QQuickItem* parent);
    // Takes the painter, and repaints when the layer changes with it.
    void follow(const EqCurvesPainter& painter);
    int paints() const { return paints_; }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void painted();

private:
    EqCurvesPainter::Layer layer_;
    std::optional<EqCurvesPainter> painter_;
    int paints_ = 0;
};

// The plot's curves, following the panel's scene in their three layers: a refresh that leaves
// the scene as it was draws nothing, and a drag of one band leaves the other bands' layer as it is.
class EqCurvesView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/eq/ui/panel/eq_panel.h")
    Q_PROPERTY(app::EqPanelState* panel READ panel WRITE setPanel NOTIFY panelChanged)
    // How often a layer of the curves was painted, for the benchmark and the tests.
    Q_PROPERTY(int paints READ paints NOTIFY painted)

public:
    explicit EqCurvesView(QQuickItem* parent = nullptr);
    EqPanelState* panel() const { return panel_; }
    void setPanel(EqPanelState* panel);
    int paints() const;

Q_SIGNALS:
    void panelChanged();
    void painted();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void follow();

    QPointer<EqPanelState> panel_;
    std::vector<EqCurvesLayer*> layers_;
};

// The movement of the dynamic bands, repainted on each reading of the band meter and when the
// bands, the scale or whether the edit is heard change.
class EqDynamicView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/eq/ui/panel/eq_panel.h")
    Q_PROPERTY(app::EqPanelState* panel READ panel WRITE setPanel NOTIFY panelChanged)
    // Some band is dynamic, on and of a gain shape, and points are shown.
    Q_PROPERTY(bool wanted READ wanted NOTIFY wantedChanged)

public:
    explicit EqDynamicView(QQuickItem* parent = nullptr);
    EqPanelState* panel() const { return panel_; }
    void setPanel(EqPanelState* panel);
    bool wanted() const { return wanted_; }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void panelChanged();
    void wantedChanged();

private:
    void follow();

    QPointer<EqPanelState> panel_;
    std::optional<EqDynamicPainter> painter_;
    bool wanted_ = false;
};

} // namespace app
