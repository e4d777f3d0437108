#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

// The program's icon in the desktop's notification area (its status icons).
class TrayIconSurface : public QObject {
    Q_OBJECT

public:
    enum class Event { select, doubleClick, contextMenu, hoverStart, hoverEnd };

    // Puts the icon into the area; false when the desktop refuses.
    virtual bool add(const QIcon& icon, const QString& tooltip, bool showTooltip) = 0;
    // Changes the icon that is in the area; false when it is not there (any more).
    virtual bool modify(const QIcon& icon, const QString& tooltip, bool showTooltip) = 0;
    virtual void remove() = 0;
    // The icon's rectangle on the screen in physical pixels, when the desktop tells it.
    virtual std::optional<QRect> iconRect() const = 0;
    // Whether the desktop tells when the pointer rests on the icon and leaves it.
    virtual bool reportsHovering() const = 0;
    // Where the pointer is now, physical pixels; none when it cannot be read.
    virtual std::optional<QPoint> pointer() const = 0;

    // The surface of this desktop. Where the desktop offers no notification area, add() fails.
    static std::unique_ptr<TrayIconSurface> create();

Q_SIGNALS:
    void activated(platform::TrayIconSurface::Event event);
    // The notification area started anew and holds none of the program's icons.
    void areaRestarted();

protected:
    using QObject::QObject;
};

} // namespace platform
