/*
 * Keeps one builder for the whole program and answers questions about the settings pages by
 * running it. Pages are not cached: pages(), offered() and hasPage() each build them anew for the
 * given context.
 */
#include "app/ui/settings/settings_registry.h"

#include <algorithm>

namespace app {

namespace {

SettingsRegistry::Builder& builderSlot() {
    // Created on first use, so it is ready even for a call made during static initialization.
    static SettingsRegistry::Builder builder;
    return builder;
}

} // namespace

void SettingsRegistry::setBuilder(Builder builder) { builderSlot() = std::move(builder); }

bool SettingsRegistry::available() { return bool(builderSlot()); }

QList<SettingPageDef> SettingsRegistry::pages(const SettingsContext& context) {
    const Builder& builder = builderSlot();
    // Calling an empty std::function would throw.
    if (!builder) return {};
    return builder(context);
}

bool SettingsRegistry::offered(const SettingsContext& context) {
    if (!available()) return false;
    const QList<SettingPageDef> all = pages(context);
    return !all.isEmpty() && !all.first().rows().isEmpty();
}

bool SettingsRegistry::hasPage(SettingsPage page, const SettingsContext& context) {
    if (!available()) return false;
    const QList<SettingPageDef> all = pages(context);
    return std::any_of(all.begin(), all.end(), [page](const SettingPageDef& def) { return def.page == page; });
}

} // namespace app
