#pragma once

#include "app/theme/fx_icon_data.h"

#include <QString>

#include <vector>

namespace app {

// Every icon of the app, by the name screens use ("play", "chevronDown", "pinFilled").
class FxIconSet {
public:
    struct Entry {
        QString name;
        FxIconData icon;
    };

    static const std::vector<Entry>& entries();
    // The icon of a name, or none (an empty icon) for a name the set does not have.
    static const FxIconData* find(const QString& name);
    static QStringList names();
};

} // namespace app
