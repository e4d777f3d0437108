#pragma once

#include <QString>

namespace kstest {

// The freedesktop command-line client, dbus-send, in a process of its own against a bus: it
// reads a property as any other program on the desktop does. The bus may be served by this very
// process, so its answer is awaited with the event loop running.
class DbusSend {
public:
    explicit DbusSend(QString busAddress) : address_(std::move(busAddress)) {}

    // Empty when dbus-send is installed, else why not.
    static QString missing();

    // What dbus-send prints for the property (its reply, as text), or empty when the call failed
    // or took more than 5 s.
    QString property(const QString& service, const QString& path, const QString& interface, const QString& name) const;

private:
    QString address_;
};

// In what dbus-send printed: the string value of `key` of a printed dictionary, or empty when it
// holds none.
QString printedString(const QString& printed, const QString& key);
// In what dbus-send printed: the first real number (a double); NaN when there is none.
double printedDouble(const QString& printed);

} // namespace kstest
