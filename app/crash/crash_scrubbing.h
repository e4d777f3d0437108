#pragma once

#include "app/crash/crash_event.h"

namespace app {

// The system's error codes that the image cache's harmless write failures carry.
#ifdef Q_OS_WIN
inline constexpr int fileInUseCode = 32;   // the file is in use by another process
inline constexpr int accessDeniedCode = 5;
#else
inline constexpr int fileInUseCode = 16;   // EBUSY
inline constexpr int accessDeniedCode = 13; // EACCES
#endif

// The event cleaned by the text scrubber: its message, every exception's text and frames, every
// breadcrumb, the request's address, query and fragment, and every text in its extra data and
// contexts, at any depth (a container nested past 32 levels becomes the text "[too deep]"). Tags,
// ids and numbers stay as they are.
CrashEvent scrubEvent(CrashEvent event);

// The breadcrumb with its message scrubbed and every text of its data scrubbed, in nested maps and
// lists as well (with the event's depth limit); the data keeps its keys in their order and every
// value that is not text.
CrashBreadcrumb scrubBreadcrumb(CrashBreadcrumb breadcrumb);

// Whether the event is the image cache failing to write a file that another process holds:
// harmless, and dropped before sending.
bool isImageIndexBusy(const CrashEvent& event);

} // namespace app
