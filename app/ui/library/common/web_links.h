#pragma once

#include <QUrl>

namespace app {

// Opens an address from outside in the user's browser, never inside the program. Only http and
// https addresses with a host are opened; anything else (a file, a script, another program's
// scheme) is refused. Whether it opened.
bool openWebAddress(const QUrl& address);

} // namespace app
