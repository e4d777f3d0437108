#pragma once

#include <QUrl>

namespace platform {

// Opens an address in the user's own browser (or the program registered for its scheme).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Whether the system took the address.
    virtual bool open(const QUrl& address) = 0;

    // The opener of this machine.
    static UrlOpener& system();
};

} // namespace platform
