#pragma once

#include <QObject>

namespace platform {

// Requests of the desktop session to end the program (SIGTERM, SIGINT and SIGHUP here),
// turned into a signal on the UI thread so the program can quit in order.
class TerminationRequests : public QObject {
    Q_OBJECT
public:
    // One per process; installing again returns the same object.
    static TerminationRequests* install();

Q_SIGNALS:
    void requested(int signalNumber);

protected:
    using QObject::QObject;
};

} // namespace platform
