#pragma once

#include <QString>

#include <functional>

namespace ks {

// The debug log: single lines, written to standard error, never to a file.
void debugLog(const QString& line);

// Where log lines go instead of standard error while a sink is installed (tests capture lines
// this way). Returns the sink that was installed before; an empty sink restores standard error.
using LogSink = std::function<void(const QString& line)>;
LogSink setLogSink(LogSink sink);

} // namespace ks
