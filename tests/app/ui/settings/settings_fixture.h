#pragma once

#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/ui/settings/rows/setting_page.h"
#include "tests/support/temp_app_support.h"

#include <QString>

#include <memory>

namespace kstest {

// Real settings over a preferences file in a temporary folder, with the command table's key map
// rules, as the program loads them.
struct SettingsWorld {
    TempAppSupport support;
    std::unique_ptr<app::Preferences> preferences;
    app::AppSettings settings;

    SettingsWorld();
    ~SettingsWorld();
    app::SettingsContext context() { return app::SettingsContext{&settings, nullptr}; }
    // Waits until every write so far is in the file.
    void flush();
};

// The fixture registry: pages that hold one or more rows of every kind, with children, compound
// parts, notices, blocks, live descriptions and facts, rows and groups hidden by their tests, a
// card row, a group preview and trailing, a page without a header, a backdrop and sub-page
// panels. What is hidden follows "window.tray": off (the default) hides them.
QList<app::SettingPageDef> fixturePages(const app::SettingsContext& context);

// The folder of the fixture's QML views.
QString fixtureViewsDir();

// Makes the dialog open on the fixture registry while it lives; restores none afterwards.
struct FixtureRegistry {
    FixtureRegistry();
    ~FixtureRegistry();
};

} // namespace kstest
