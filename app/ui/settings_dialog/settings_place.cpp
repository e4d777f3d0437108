/*
 * Keeps the place in a function-local static, which starts with the struct's defaults.
 */
#include "app/ui/settings_dialog/settings_place.h"

namespace app {

SettingsPlace& SettingsPlace::last() {
    static SettingsPlace place;
    return place;
}

} // namespace app
