#pragma once

#include "app/ui/settings/rows/setting_page.h"

#include <QString>

#include <optional>

namespace app {

// Where the settings dialog was when it closed, for the next opening in this run of the program;
// never saved.
struct SettingsPlace {
    std::optional<SettingsPage> page;
    bool modifiedOnly = false;
    QString query;
    double scroll = 0;    // the content's offset
    double navScroll = 0; // the page list's or the search results' offset
    std::optional<QString> section;

    // The one place of the process, made on first use.
    static SettingsPlace& last();
};

} // namespace app
