#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace app {

// Two broadcast channels: notices to show once, and a working indicator (a text, or nothing to
// clear it). Listeners connected at the time get each event; with none it is lost.
class Notices : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void say(const QString& text) { Q_EMIT notice(text); }
    void working(const std::optional<QString>& text) { Q_EMIT workingChanged(text); }

Q_SIGNALS:
    void notice(const QString& text);
    void workingChanged(const std::optional<QString>& text);
};

} // namespace app
