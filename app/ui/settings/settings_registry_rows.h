#pragma once

#include "app/start/store_tree.h"
#include "app/state/app_settings.h"
#include "app/ui/settings/rows/setting_page.h"

#include <QCoroTask>

namespace app {

// What the page builders of the settings registry share.

// Search words of a row, as written in the registry.
QStringList searchWords(std::initializer_list<const char*> list);
// A group that draws its rows in one card.
SettingGroup titledGroup(QString id, std::optional<QString> title, std::optional<QString> desc, QList<SettingRowPtr> rows);

// The notice of a row that sends something over the internet.
SettingNotice internetNotice();

// A switch over one boolean setting of AppSettings.
SettingRowPtr settingSwitch(RowBase base, bool (AppSettings::*get)() const,
                            QCoro::Task<void> (AppSettings::*set)(bool), bool byDefault);

// A pick-one row over one setting of AppSettings.
template <typename T>
SettingRowPtr settingChoice(RowBase base, RowKind kind, QList<OptionOf<T>> options, T (AppSettings::*get)() const,
                            QCoro::Task<void> (AppSettings::*set)(T), T byDefault) {
    ChoiceOf<T> typed;
    typed.kind = kind;
    typed.options = std::move(options);
    typed.get = [get](const AppSettings& settings) { return (settings.*get)(); };
    typed.set = [set](AppSettings& settings, T value) { return (settings.*set)(value); };
    typed.defaultValue = byDefault;
    return choiceRow(std::move(base), std::move(typed));
}

// A service of the store tree, or none without a tree or without that service in this run.
template <typename T>
T* reachService(const SettingsContext& context, const char* type) {
    return context.stores ? context.stores->reachAs<T>(type) : nullptr;
}

// The block of a row that does nothing while a speaker plays.
std::optional<SettingBlock> blockedWhileCasting(const AppSettings& settings);

// The pages, one builder each (all built over the same run facts by settingsPages).
struct SettingsRunFacts;
SettingPageDef sourcesPage();
SettingPageDef playbackPage();
SettingPageDef audioPage(const SettingsRunFacts& facts);
SettingPageDef libraryPage(const SettingsRunFacts& facts);
SettingPageDef windowPage(const SettingsRunFacts& facts);
SettingPageDef commandsPage(const SettingsRunFacts& facts);
SettingPageDef updatesPage();
SettingPageDef feedbackPage(const SettingsRunFacts& facts);
SettingPageDef aboutPage(const SettingsRunFacts& facts);

} // namespace app
