#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

// The rules of the main header: the wordmark shows from an inner width of 720 px, and the lead
// (the brand row held at least as wide as the sidebar, so that back lines up with it) moves to a
// new width at once when the window was resized, and over 220 ms when only the sidebar changed.
class HeaderLead : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool jump READ jump NOTIFY changed)

public:
    static constexpr double wordmarkFrom = 720;
    static constexpr int moveMs = 220;

    using QObject::QObject;

    static bool showsWordmark(double innerWidth) { return innerWidth >= wordmarkFrom; }
    Q_INVOKABLE bool wordmarkAt(double innerWidth) const { return showsWordmark(innerWidth); }

    // The header was built with this minimum lead width at this inner width.
    Q_INVOKABLE void update(double minimumWidth, double innerWidth);
    bool jump() const { return jump_; }

Q_SIGNALS:
    void changed();

private:
    bool jump_ = true;
    std::optional<double> minimum_;
    std::optional<double> inner_;
};

} // namespace app
