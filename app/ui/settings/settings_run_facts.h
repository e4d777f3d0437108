#pragma once

#include "app/ui/feedback_dialog/feedback_dialog_model.h"
#include "app/windows/display_info.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace app {

struct SettingsContext;

// What the settings pages learn about this run of the program while they are built: whether
// second windows are on, the displays with their labels, whether this copy was installed, whether
// the tray icon runs, whether there is an exclusive-output service and whether a browser of the
// Chromium family is installed. Read once each time the pages are built. The program's reader is
// set by the composition root; tests set their own.
struct SettingsRunFacts {
    bool secondWindows = false;
    QList<DisplayInfo> displays;      // empty without second windows
    QMap<QString, QString> labels;    // display key to its label (Placement::labels)
    bool installedCopy = false;
    bool trayRunning = false;
    bool exclusiveOutput = false;
    bool chromiumBrowser = false;
    // Closes the crash-report client for the rest of the run; none where there is no client.
    std::function<void()> stopCrashReports;
    // Sends the Feedback page's message to the crash-report service; none where there is none.
    FeedbackDialogModel::SendFunction sendFeedback;

    using Reader = std::function<SettingsRunFacts(const SettingsContext&)>;
    static void setReader(Reader reader);
    // The facts of the reader that is set; none set: every fact false, no display.
    static SettingsRunFacts read(const SettingsContext& context);
};

} // namespace app
