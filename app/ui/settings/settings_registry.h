#pragma once

#include "app/ui/settings/setting_page.h"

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
    static QList<SettingPageDef> pages(const SettingsContext& context);
    // Whether the pages hold that page (the Sources page for the source menu's "Manage").
    static bool hasPage(SettingsPage page, const SettingsContext& context);
};

} // namespace app
