#pragma once

#include <QObject>

namespace app {

// Which input came last, for the equalizer's focus rings: the desktop mode after a mouse, a
// trackpad or the keyboard (and before any input), the touch mode after a touch screen or a
// stylus. One event filter on the application, installed on first use. UI thread only.
class EqHighlightMode final : public QObject {
    Q_OBJECT

public:
    static bool desktop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EqHighlightMode() = default;
    static EqHighlightMode& instance();

    bool desktop_ = true;
};

} // namespace app
