#pragma once

#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

class AppSettings;
class StoreTree;

// What the functions of a settings row read: the settings, and the program's other stores
// through the store tree (absent where no tree is given, as in a screen of its own).
struct SettingsContext {
    AppSettings* settings = nullptr;
    StoreTree* stores = nullptr;
};

// A view that a row, a group or a page draws: a QML file of the module and the properties it
// is made with. An empty source draws nothing.
struct SettingView {
    QUrl source;
    QVariantMap properties;

    bool empty() const { return source.isEmpty(); }
    QVariantMap toMap() const;
};

using ViewBuilder = std::function<SettingView(const SettingsContext&)>;
// A test of whether something is drawn; an absent test, and one that answers nothing, count as yes.
using ShownWhen = std::function<std::optional<bool>(const SettingsContext&)>;

bool shownBy(const ShownWhen& test, const SettingsContext& context);

// The view of a builder, or an empty one when there is no builder.
SettingView viewOf(const ViewBuilder& builder, const SettingsContext& context);

} // namespace app
