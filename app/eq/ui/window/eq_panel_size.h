#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace app {

// Wraps the equalizer panel and takes its size as its own. Each time the panel's size changes it
// keeps the panel's natural height (its height less the height it was grown by) for the room
// test of the popover, and tells `sized` on the next turn of the event loop, never during layout.
class EqPanelSize : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF grow READ grow WRITE setGrow NOTIFY growChanged)

public:
    // The natural height before any panel was laid out: the panel with its band tray open.
    static constexpr double firstHeight = 645;

    explicit EqPanelSize(QQuickItem* parent = nullptr);

    QSizeF grow() const { return grow_; }
    void setGrow(QSizeF grow);

    // The natural height of the panel as last laid out, process-wide.
    static double lastHeight();
    // For tests: as before any layout.
    static void forgetLastHeight();

Q_SIGNALS:
    void growChanged();
    void sized(QSizeF size);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void follow(QQuickItem* panel);
    void measure();

    QSizeF grow_{0, 0};
    QPointer<QQuickItem> panel_;
    QSizeF last_;
};

} // namespace app
