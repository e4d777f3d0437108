#pragma once

#include "app/crash/crash_event.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace app {

// What a crash leaves behind for the next start: when a fatal signal arrives (an abort, a bad
// memory access, an uncaught exception), a marker file is written with the signal, the uncaught
// exception's type and its text (scrubbed), the stack and the last snapshot of the crash-report
// scope (whose breadcrumbs were scrubbed as they came). The next start takes it (reading it and removing it, so that it is sent once).
class CrashMarker {
public:
    // The marker's file in a folder.
    static QString fileIn(const QString& folder);

    // Installs the handlers of the fatal signals and of uncaught exceptions, writing the marker
    // at `path` (through a ".tmp" sibling). A later call only moves the marker.
    static void install(const QString& path);

    // The scope as it stands, as one line of JSON ({"release", "environment", "tags",
    // "breadcrumbs"}); the handler writes the latest one that fits its buffer.
    static void setSnapshot(const QByteArray& json);

    // The crash left at `path` as an event (level "fatal"), and the marker removed; none when
    // there is no marker or it cannot be read (an unreadable one is removed too).
    static std::optional<CrashEvent> take(const QString& path);
};

} // namespace app
