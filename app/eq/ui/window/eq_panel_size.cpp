/*
 * Takes its first child item as the panel and mirrors that child's size into its own implicit
 * size. The panel's height less `grow_` goes into a function-local static, which outlives the item
 * and so still answers once no panel is left.
 */
#include "app/eq/ui/window/eq_panel_size.h"

#include <QTimer>

namespace app {
namespace {

double& natural() {
    static double height = EqPanelSize::firstHeight;
    return height;
}

} // namespace

EqPanelSize::EqPanelSize(QQuickItem* parent) : QQuickItem(parent) {}

double EqPanelSize::lastHeight() { return natural(); }

void EqPanelSize::forgetLastHeight() { natural() = firstHeight; }

void EqPanelSize::setGrow(QSizeF grow) {
    if (grow_ == grow) return;
    grow_ = grow;
    Q_EMIT growChanged();
}

void EqPanelSize::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange && !panel_) follow(value.item);
}

void EqPanelSize::follow(QQuickItem* panel) {
    panel_ = panel;
    connect(panel, &QQuickItem::widthChanged, this, &EqPanelSize::measure);
    connect(panel, &QQuickItem::heightChanged, this, &EqPanelSize::measure);
    measure();
}

void EqPanelSize::measure() {
    if (!panel_) return;
    const QSizeF size(panel_->width(), panel_->height());
    setImplicitSize(size.width(), size.height());
    // An empty size still sets the implicit size but is neither kept nor told, so the stored
    // height never becomes that of a half laid out panel.
    if (size == last_ || size.isEmpty()) return;
    last_ = size;
    natural() = size.height() - grow_.height();
    QTimer::singleShot(0, this, [this, size] { Q_EMIT sized(size); });
}

} // namespace app
