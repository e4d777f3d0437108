#pragma once

#include <QObject>

namespace platform {

// What the desktop asks of programs' looks: light or dark colours, and whether to keep
// animations to a minimum; and when either may have changed.
class SystemTheme : public QObject {
    Q_OBJECT

public:
    virtual bool isLight() const = 0;
    // True when the desktop asks for fewer animations; false when it says nothing.
    virtual bool reducesAnimations() const = 0;

    // The one of this process, made on first use on the UI thread.
    static SystemTheme& instance();

Q_SIGNALS:
    // The desktop's colours or its animation setting may have changed; the getters tell.
    void changed();

protected:
    using QObject::QObject;
};

} // namespace platform
