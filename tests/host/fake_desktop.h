#pragma once

#include "tests/support/fake_system_theme.h"
#include "platform/tray_icon_surface.h"

#include <QList>

namespace kstest {

// A notification area that keeps what it shows, and that a test can make refuse, restart or
// click. It stands for the desktop's own: under the offscreen platform there is no status area.
class FakeTraySurface final : public platform::TrayIconSurface {
public:
    struct Shown {
        QIcon icon;
        QString tooltip;
        bool showTooltip = false;
    };

    bool refuseAdding = false;
    bool refuseModifying = false;
    std::optional<QRect> rect = QRect(1800, 1050, 24, 24);
    std::optional<Shown> shown; // none while the icon is not in the area
    int adds = 0;
    bool hovering = true;
    std::optional<QPoint> pointerAt = QPoint(1500, 1060);

    bool add(const QIcon& icon, const QString& tooltip, bool showTooltip) override {
        ++adds;
        if (refuseAdding) return false;
        shown = Shown{icon, tooltip, showTooltip};
        return true;
    }
    bool modify(const QIcon& icon, const QString& tooltip, bool showTooltip) override {
        if (refuseModifying || !shown) return false;
        shown = Shown{icon, tooltip, showTooltip};
        return true;
    }
    void remove() override { shown.reset(); }
    std::optional<QRect> iconRect() const override { return shown ? rect : std::nullopt; }
    bool reportsHovering() const override { return hovering; }
    std::optional<QPoint> pointer() const override { return pointerAt; }

    void restartArea() {
        shown.reset();
        Q_EMIT areaRestarted();
    }
    void userDoes(Event what) { Q_EMIT activated(what); }
};

} // namespace kstest
