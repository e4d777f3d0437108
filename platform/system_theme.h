#pragma once

#include <QObject>

namespace platform {

// Whether the desktop asks programs for light colours, and when that may have changed.
class SystemTheme : public QObject {
    Q_OBJECT

public:
    virtual bool isLight() const = 0;

    // The one of this process, made on first use on the UI thread.
    static SystemTheme& instance();

Q_SIGNALS:
    // The desktop's colours may have changed; isLight() tells whether they did.
    void changed();

protected:
    using QObject::QObject;
};

} // namespace platform
