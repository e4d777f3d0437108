#pragma once

#include <QString>

namespace aulo {

// An address as the log may show it: scheme, host, port and path, without the user, password,
// query or fragment, where servers put their tokens. A local path stays as it is.
QString loggableUri(const QString& uri);

// The text with every address in it cut down to its loggable form.
QString withoutSecrets(const QString& text);

// A line of the bridge's debug log, named after the logger ("AuloMevik", "MevikPlayer").
void logLine(const char* logger, const char* level, const QString& text);

} // namespace aulo
