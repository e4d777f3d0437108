#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace platform {
class SystemTheme;
}

namespace app {

// Whether the desktop asks for fewer animations, as the QML singleton `SystemMotion`: views stop
// their repeating animations while `reduced` is true. It follows the desktop's theme, or the one
// a test hands to useTheme before the views are made.
class SystemMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced NOTIFY changed)

public:
    explicit SystemMotion(platform::SystemTheme* theme = nullptr, QObject* parent = nullptr);
    static SystemMotion* create(QQmlEngine*, QJSEngine*) { return new SystemMotion; }

    // The theme that new instances follow; none returns to the desktop's.
    static void useTheme(platform::SystemTheme* theme);

    bool reduced() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<platform::SystemTheme> theme_;
};

} // namespace app
