#pragma once

#include "platform/instance_hand_over.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace host {

// The title of the main window, which the app keeps too.
inline const QString mainWindowTitle = QStringLiteral("Kestrand");
// Marks on the main window that a later launch reads: set while the app quits (never removed),
// and while the window is put away in the tray.
inline constexpr const char* quittingMark = "KestrandQuitting";
inline constexpr const char* inTrayMark = "KestrandInTray";

// The two messages between instances: a batch of audio files and a link.
inline constexpr quint32 fileBatchTag = 0x4B534649; // "KSFI"
inline constexpr quint32 linkTag = 0x4B534C4B;      // "KSLK"
inline constexpr qsizetype fileBatchLimit = 524'288;
inline constexpr qsizetype linkLimit = 4'096;
// The link of a launch with nothing to hand over: it only asks to show the window.
inline const QByteArray openRequest = QByteArrayLiteral("kestrand://open");

inline constexpr std::chrono::milliseconds handOverTimeout{5'000};

// Each path and a line feed, as many leading paths as fit within the batch limit.
QByteArray fileBatchPayload(const QStringList& paths);

// Whether a running instance may take a launch: a main window that is not quitting. A launch
// without files or link goes to it too, whatever the state of its window: two players never run
// on one profile.
bool mayTakeLaunch(const platform::InstanceWindow& window);

// The first running instance that may take a launch, or none; `quitting` tells whether one that
// runs is quitting.
std::optional<platform::RunningInstance> findRunningInstance(bool* quitting = nullptr);

// Sends a file batch; whether the instance took it.
bool forwardFileBatch(const QStringList& paths, const platform::RunningInstance& instance);

// Sends a link, or the open request; whether the instance took it. A link over the limit goes cut
// to one byte more than the limit, which the instance refuses with a sentence of its own.
bool forwardLink(const QByteArray& link, const platform::RunningInstance& instance);

} // namespace host
