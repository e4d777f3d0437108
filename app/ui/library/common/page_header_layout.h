#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace app {

// Where the parts of a library page's header stand within its row (the space inside its 32 px
// sides): the title at the left, the controls in the area from 16 px after the title to the right
// end, right-aligned and wrapping, 8 px apart both ways and each centred on its line, then the
// actions in one row 16 px after them. When controls and actions do not fit on one line, the
// actions go below the controls, 10 px lower, right-aligned too. Without controls the actions
// stand at the right end. The title stands on the row's bottom.
struct PageHeaderLayout {
    static constexpr double titleGap = 16;
    static constexpr double controlGap = 8;
    static constexpr double actionsGap = 16;
    static constexpr double actionsBelow = 10;

    QList<QPointF> controls;
    QPointF actions;
    double titleY = 0;
    double height = 0;
    bool actionsBelowControls = false;

    static PageHeaderLayout place(double width, QSizeF title, const QList<QSizeF>& controls, QSizeF actions);
};

// The header's layout as QML reads it (the singleton `PageHeaderRules`).
class PageHeaderRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PageHeaderRules(QObject* parent = nullptr) : QObject(parent) {}
    static PageHeaderRules* create(QQmlEngine*, QJSEngine*) { return new PageHeaderRules; }

    // controls: [{width, height}]; gives {controls: [{x, y}], actionsX, actionsY, titleY, height, below}.
    Q_INVOKABLE QVariantMap place(double width, double titleWidth, double titleHeight, const QVariantList& controls,
                                  double actionsWidth, double actionsHeight) const;
};

} // namespace app
