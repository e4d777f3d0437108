#pragma once

#include "app/ui/settings/rows/setting_row.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// The pages of the settings dialog, in their order.
enum class SettingsPage { sources, playback, audio, library, window, commands, updates, feedback, about };

template <>
struct EnumNames<SettingsPage> {
    static constexpr auto names = std::to_array<const char*>(
        {"sources", "playback", "audio", "library", "window", "commands", "updates", "feedback", "about"});
};

// One titled group of rows of a page.
struct SettingGroup {
    QString id;
    std::optional<QString> title;
    std::optional<QString> desc;
    QList<SettingRowPtr> rows;
    ShownWhen shownWhen;
    ViewBuilder trailing; // at the right of the heading
    ViewBuilder preview;  // first in the card, except while only changed rows show
    bool card = true;

    RowList leaves() const;
    RowList tree() const;
    // The id of the top-level row, compound row or child that shows the row of that id.
    std::optional<QString> anchorOf(const QString& rowId) const;
    // The rows from a top-level row down to the row (both included); empty when the group does
    // not hold it. A compound row's part has the compound row above it.
    RowList pathTo(const SettingRowDef* row) const;
    // The group and every row of the path are shown: the row is drawn now (or, for a part, its
    // compound row is).
    bool draws(const SettingRowDef* row, const SettingsContext& context) const;
    // The leaves that are drawn now: rows under a row that is not shown are left out with it.
    RowList drawnLeaves(const SettingsContext& context) const;
};

// One page of the dialog.
struct SettingPageDef {
    SettingsPage page = SettingsPage::sources;
    QString title;
    QString icon;
    std::optional<QString> desc;
    ViewBuilder backdrop;
    bool header = true;
    QList<SettingGroup> groups;

    // The leaves of all groups, group by group.
    RowList rows() const;
    // The leaves of the groups that are drawn now, less those under a row that is not shown.
    RowList drawnRows(const SettingsContext& context) const;
    // How many of the drawn rows differ from their defaults: the count, the badge and the page
    // reset never take in a setting the user cannot see.
    int modifiedCount(const SettingsContext& context) const;
};

// One search hit.
struct SettingHit {
    const SettingPageDef* page = nullptr;
    const SettingGroup* group = nullptr;
    const SettingRowDef* row = nullptr;
};

// Every row (parts and children too, shown or not) whose label or surroundings hold every word of
// the query; rows with every word in the label come first, each rank in registry order.
QList<SettingHit> searchSettings(const QList<SettingPageDef>& pages, const QString& query);

// The first row of that id in registry order (pages, groups, every top-level row's tree).
std::optional<SettingHit> findSettingRow(const QList<SettingPageDef>& pages, const QString& rowId);

} // namespace app
