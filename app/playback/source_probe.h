#pragma once

// Whether the place a track comes from answers again, without reading any audio: the drive or
// share of a local file, or the host of a server stream.

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>

namespace app {

// For a file address, whether the file exists or else its volume root does; for an http or
// https address, whether a TCP connection to its host and port opens; any other scheme answers.
// A time-out or a socket or file-system failure gives false.
QCoro::Task<bool> sourceAnswers(QUrl address, std::chrono::milliseconds timeout = std::chrono::seconds(4),
                                ks::Clock& clock = ks::Clock::system());

// The mount point of a path: under /Volumes, /media, /run/media or /mnt, else "/"; a Windows
// path gives its drive or share root.
QString volumeOf(const QString& path);

} // namespace app
