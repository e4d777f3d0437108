#pragma once

#include <QString>

namespace platform {

// The program's desktop entry as the repository ships it (Exec names the program on the search
// path, with "%F" for the files).
QString shippedDesktopEntry();

// One argument of an Exec line as the file holds it: in double quotes, with the characters the
// quoting rules reserve escaped, "%" doubled, and the backslashes of the quoting escaped once more
// for the string value that Exec is. A reader that unescapes and unquotes gets the text back.
QString execArgument(const QString& argument);

// The entry with its Exec line replaced by `exec` (already escaped), and without its MimeType
// line when `offerForFiles` is false.
QString desktopEntryWith(const QString& entry, const QString& exec, bool offerForFiles);

} // namespace platform
