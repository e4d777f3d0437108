/*
 * Builds the Commands, Updates, Feedback and About pages, and gathers the pages of the whole
 * settings window in settingsPages. That function reads the run facts once and passes them to the
 * builders that need them; the builders copy what their lambdas use, since the facts are gone when
 * it returns. Most rows here supply a QML file with a few properties instead of a value, and the
 * services those views need are looked up when the view is asked for.
 */
#include "app/commands/app_command.h"
#include "app/commands/remote_control.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/settings_registry_rows.h"
#include "app/ui/settings/settings_run_facts.h"

#include <QUrl>

#include <cmath>

namespace app {

// Makes one group of rows for each command group, then adds the shortcuts file and the remote
// control. The command rows come from appCommands(), so a new command in one of the known groups
// gets its row with no change here.
SettingPageDef commandsPage(const SettingsRunFacts& facts) {
    QList<SettingGroup> groups;
    const bool secondWindows = facts.secondWindows;
    // These names fix both the order of the groups and which commands are listed. They must match
    // command.group exactly, capitals included; a command in any other group gets no row until its
    // group is added here.
    for (const char* name : {"Playback", "View", "Library", "App"}) {
        const QString group = QString::fromLatin1(name);
        QList<SettingRowPtr> rows;
        for (const AppCommand& command : appCommands()) {
            if (command.group != group) continue;
            // The group name is a search word too, so searching for "Playback" can find the
            // commands in that group.
            QStringList keywords{group, QStringLiteral("shortcut"), QStringLiteral("hotkey"), QStringLiteral("keybinding"),
                                 QStringLiteral("keyboard")};
            // These are the default keys, written as comboText words them. A shortcut the user has
            // changed does not alter the search words.
            for (const QString& combo : command.defaultKeys) keywords.append(comboText(combo));
            // Left empty for all commands but one, which means the row has no condition of its
            // own.
            ShownWhen shown;
            // The mini view is listed just when the run can open a second window. The test is on
            // the command's id, so renaming that id would drop the condition without any error.
            if (command.id == QStringLiteral("view.mini"))
                shown = [secondWindows](const SettingsContext&) -> std::optional<bool> { return secondWindows; };
            // A copy for the lambda, which is kept in the row after the loop has moved on to other
            // commands.
            const QString id = command.id;
            // The prefix keeps command rows apart from the rows of other pages: the command
            // "view.mini" becomes the row "commands.view.mini". The view and the last argument get
            // the bare id. A command with the id "file" would clash with the export row below,
            // whose id is "commands.file".
            rows.append(commandRow({.shownWhen = shown, .id = QStringLiteral("commands.") + command.id, .label = command.label,
                                    .keywords = keywords},
                                   [id](const SettingsContext&) {
                                       return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/CommandRowView.qml")),
                                                          {{QStringLiteral("commandId"), id}}};
                                   },
                                   command.id));
        }
        // Added whether or not a command matched, so the groups keep their fixed places. Playback
        // gets the id "commands.Playback".
        groups.append(titledGroup(QStringLiteral("commands.") + group, group, std::nullopt, rows));
    }
    // Kept apart from the command groups, in a group that follows them, because it deals with all
    // the shortcuts together.
    SettingRowPtr file = panelRow(
        {.id = QStringLiteral("commands.file"), .label = QStringLiteral("Export or import shortcuts"),
         .keywords = searchWords({"backup", "save", "load", "share", "keymap", "json"})},
        [](const SettingsContext&) {
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/ShortcutsFile.qml")), {}};
        });
    groups.append(titledGroup(QStringLiteral("commands.file"), QStringLiteral("Shortcuts file"), std::nullopt, {file}));

    // Number rows work in double while the port is an int, so it is converted both ways. Rounding
    // matters on the way back: a value that arrives as 8079.9999 is stored as 8080, where a plain
    // cast would cut it to 8079. The limits keep out the ports below 1024, which many systems
    // reserve, and anything above 65535, the highest port there is.
    SettingRowPtr port = numberRow(
        {.id = QStringLiteral("remote.port"), .label = QStringLiteral("Port")},
        {.get = [](const AppSettings& s) { return double(s.remotePort()); },
         .set = [](AppSettings& s, double port) { return s.setRemotePort(int(std::lround(port))); },
         .defaultValue = AppSettings::defaultRemotePort, .min = 1024, .max = 65535, .step = 1, .decimals = 0});
    SettingRowPtr token = controlRow(
        {.id = QStringLiteral("remote.token"), .label = QStringLiteral("Token"),
         .desc = QStringLiteral("URLs with the old token stop working."),
         .keywords = searchWords({"secret", "password", "key"})},
        [](const SettingsContext& context) {
            // Held as a QObject pointer so that the variant carries a type QML can use without
            // RemoteControl being registered by name. If the service is not there, the property is
            // a null object. The status and URL rows do the same.
            QObject* remote = reachService<RemoteControl>(context, "RemoteControl");
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/RemoteTokenButton.qml")),
                               {{QStringLiteral("remote"), QVariant::fromValue(remote)}}};
        });
    SettingRowPtr status = controlRow({.id = QStringLiteral("remote.status"), .label = QStringLiteral("Status")},
                                      [](const SettingsContext& context) {
                                          // Looked up at each call and not when the page is built,
                                          // so the view gets the RemoteControl that exists when it
                                          // is made.
                                          QObject* remote = reachService<RemoteControl>(context, "RemoteControl");
                                          return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/RemoteStatusText.qml")),
                                                             {{QStringLiteral("remote"), QVariant::fromValue(remote)}}};
                                      });
    // Opens a view that works from the same RemoteControl object as the token and status rows, so
    // what it copies and what they show have one source.
    SettingRowPtr urls = controlRow(
        {.id = QStringLiteral("remote.urls"), .label = QStringLiteral("Command URLs"),
         .desc = QStringLiteral("Each command’s name and URL, one per line."),
         .keywords = searchWords({"address", "link", "copy"})},
        [](const SettingsContext& context) {
            QObject* remote = reachService<RemoteControl>(context, "RemoteControl");
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/CopyUrlsButton.qml")),
                               {{QStringLiteral("remote"), QVariant::fromValue(remote)}}};
        });
    // The parent of the four remote rows, which are listed here in the order status, port, URLs,
    // token, whatever order they were made in. Off by default.
    SettingRowPtr remoteOn = settingSwitch(
        {.id = QStringLiteral("remote.on"), .label = QStringLiteral("Remote control"),
         .desc = QStringLiteral("Runs any command by a web request from this computer: a Stream Deck, Companion or a script. "
                                "Only this computer can reach it, and every request needs the token."),
         .keywords = searchWords({"stream deck", "streamdeck", "elgato", "companion", "touch portal", "loupedeck", "api",
                                  "http", "url", "macro", "hardware"}),
         .children = {status, port, urls, token}},
        &AppSettings::remoteOn, &AppSettings::setRemoteOn, false);
    groups.append(titledGroup(QStringLiteral("commands.remote"), QStringLiteral("Remote control"), std::nullopt, {remoteOn}));

    return SettingPageDef{.page = SettingsPage::commands,
                          .title = QStringLiteral("Commands"),
                          .icon = QStringLiteral("keyboard"),
                          .desc = QStringLiteral("Every command and its keyboard shortcut. Click a shortcut to change it."),
                          .groups = groups};
}

// Needs no run facts: one row is a stored switch and the other two name a QML view that gets no
// properties.
SettingPageDef updatesPage() {
    SettingRowPtr autoUpdate = settingSwitch(
        {.id = QStringLiteral("updates.auto"), .label = QStringLiteral("Automatic updates"),
         .desc = QStringLiteral("Downloads new versions in the background and installs them when you quit."),
         .keywords = searchWords({"update", "upgrade", "auto update", "download"})},
        &AppSettings::autoUpdate, &AppSettings::setAutoUpdate, true);
    SettingRowPtr status = panelRow(
        {.id = QStringLiteral("updates.status"), .label = QStringLiteral("Current version"),
         .keywords = searchWords({"version", "update", "upgrade", "new version", "restart", "install", "download",
                                  "check for updates", "last checked"})},
        [](const SettingsContext&) {
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/UpdateStatusCard.qml")), {}};
        });
    SettingRowPtr news = panelRow(
        {.id = QStringLiteral("updates.news"), .label = QStringLiteral("What\u2019s new"),
         .keywords = searchWords({"changelog", "release notes", "changes", "history", "whats new"})},
        [](const SettingsContext&) {
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/updates/WhatsNewPanel.qml")), {}};
        });
    // The first group has no title, as the page's own title already says what it is. The status
    // card comes before the switch.
    return SettingPageDef{.page = SettingsPage::updates,
                          .title = QStringLiteral("Updates"),
                          .icon = QStringLiteral("refresh"),
                          .groups = {titledGroup(QStringLiteral("updates"), std::nullopt, std::nullopt, {status, autoUpdate}),
                                     titledGroup(QStringLiteral("news"), QStringLiteral("What\u2019s new"), std::nullopt, {news})}};
}

SettingPageDef feedbackPage(const SettingsRunFacts& facts) {
    // Copied so that the form's lambda owns the function it hands over. The view is built on
    // request, by which time facts may no longer exist.
    FeedbackDialogModel::SendFunction send = facts.sendFeedback;
    SettingRowPtr form = panelRow({.id = QStringLiteral("feedback.form"), .label = QStringLiteral("Send feedback")},
                                  [send](const SettingsContext&) {
                                      // The function travels to QML inside a variant, under the
                                      // property name "sender", which the panel has to declare
                                      // under that same name.
                                      return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/FeedbackPanel.qml")),
                                                         {{QStringLiteral("sender"), QVariant::fromValue(send)}}};
                                  });
    return SettingPageDef{
        .page = SettingsPage::feedback,
        .title = QStringLiteral("Feedback"),
        .icon = QStringLiteral("message"),
        .desc = QStringLiteral("Tell us what works, what doesn\u2019t, or what Kestrand should do next. Every message is read."),
        .groups = {titledGroup(QStringLiteral("feedback"), std::nullopt, std::nullopt, {form})}};
}

namespace {

// stop is taken by value on purpose: the coroutine may go on after the setter that started it has
// returned, and its own copy stays valid. settings is a reference and has to outlive the task.
QCoro::Task<void> storeCrashReports(AppSettings& settings, bool on, std::function<void()> stop) {
    // The choice is stored before reporting is stopped. With on = false and a stop function, both
    // steps run; with on = true, or with an empty stop, just the store does. If storing throws,
    // stop is not called.
    co_await settings.setCrashReports(on);
    // Off takes effect at once; on, only at the next launch.
    if (!on && stop) stop();
}

} // namespace

SettingPageDef aboutPage(const SettingsRunFacts& facts) {
    // The setter below holds this copy and passes another to each task it starts, so neither
    // depends on facts.
    std::function<void()> stop = facts.stopCrashReports;
    // A switchRow and not a settingSwitch, because turning it off has to do more than store a
    // value.
    SettingRowPtr crashReports = switchRow(
        {.id = QStringLiteral("telemetry.crashReports"), .label = QStringLiteral("Send crash reports"),
         .desc = QStringLiteral("Anonymous: no account names, addresses, folder paths or tokens. Turning it on applies at the "
                                "next launch."),
         .keywords = searchWords({"sentry", "telemetry", "diagnostics", "errors", "privacy"}),
         .notices = {SettingNotice{QStringLiteral("Off in debug builds"), QString(),
                                   // Reports go out from debug builds too, so no build says otherwise.
                                   [](const SettingsContext&) -> std::optional<bool> { return false; }}}},
        {.get = [](const AppSettings& s) { return s.crashReports(); },
         .set = [stop](AppSettings& s, bool on) { return storeCrashReports(s, on, stop); },
         .defaultValue = true});
    SettingRowPtr card = panelRow({.id = QStringLiteral("about.app"), .label = QStringLiteral("Version")},
                                  [](const SettingsContext&) {
                                      return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/AboutCard.qml")), {}};
                                  });
    // Turns the usual header off and supplies a backdrop view instead. The version card comes
    // first, with the crash report switch in a group below it.
    return SettingPageDef{
        .page = SettingsPage::about,
        .title = QStringLiteral("About"),
        .icon = QStringLiteral("info"),
        .desc = QStringLiteral("Which Kestrand this is, and what it sends on its own."),
        .backdrop = [](const SettingsContext&) {
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/AboutBackdrop.qml")), {}};
        },
        .header = false,
        .groups = {titledGroup(QStringLiteral("build"), std::nullopt, std::nullopt, {card}),
                   titledGroup(QStringLiteral("reports"), QStringLiteral("Crash reports"), std::nullopt, {crashReports})}};
}

// The order of this list is the order of the pages. A new page needs an entry here as well as a
// builder.
QList<SettingPageDef> settingsPages(const SettingsContext& context) {
    // Read once, so all the pages of one call agree on what the run can do. The facts live just as
    // long as this function, which is why the builders must not keep a reference to them in their
    // lambdas.
    const SettingsRunFacts facts = SettingsRunFacts::read(context);
    return {sourcesPage(),        playbackPage(), audioPage(facts),    libraryPage(facts), windowPage(facts),
            commandsPage(facts), updatesPage(),  feedbackPage(facts),      aboutPage(facts)};
}

} // namespace app
