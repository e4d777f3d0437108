#pragma once

#include "app/ui/settings/rows/setting_page.h"

#include <QList>

#include <functional>

namespace app {

// Where the settings dialog takes its pages from: a builder, run each time a dialog opens,
// that the composition root sets once (tests set their own). Until a builder is set the program
// has no pages, and nothing offers to open the settings, so that no one sees an empty dialog.
class SettingsRegistry {
public:
    using Builder = std::function<QList<SettingPageDef>(const SettingsContext&)>;

    static void setBuilder(Builder builder);
    static bool available();
    // Whether the program offers the dialog: pages are registered and the first page, where the
    // dialog opens, holds a row. The openers follow this; `showSettingsDialog` needs only pages.
    static bool offered(const SettingsContext& context);
    static QList<SettingPageDef> pages(const SettingsContext& context);
    // Whether the pages hold that page (the Sources page for the source menu's "Manage").
    static bool hasPage(SettingsPage page, const SettingsContext& context);
};

} // namespace app

namespace app {

// The settings pages in their order, built over the facts of this run (SettingsRunFacts): the
// registry the program hands the dialog.
QList<SettingPageDef> settingsPages(const SettingsContext& context);

} // namespace app
