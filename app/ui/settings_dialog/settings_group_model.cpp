/*
 * Builds the trailing and preview views once from the group, then takes each new drawn state
 * through show(), which compares it with the held one before it signals.
 */
#include "app/ui/settings_dialog/settings_group_model.h"

namespace app {

SettingsGroupModel::SettingsGroupModel(const SettingGroup& group, const SettingsContext& context, QObject* parent)
    : QObject(parent), group_(group), trailing_(viewOf(group.trailing, context)), preview_(viewOf(group.preview, context)) {}

void SettingsGroupModel::show(QList<QObject*> rows, bool previewShown, double topSpace) {
    // A group without a preview counts as not showing one, so a switch of previewShown alone
    // signals nothing there.
    const bool withPreview = previewShown && !preview_.empty();
    if (rows == rows_ && withPreview == previewShown_ && topSpace == topSpace_) return;
    rows_ = std::move(rows);
    previewShown_ = withPreview;
    topSpace_ = topSpace;
    Q_EMIT changed();
}

} // namespace app
