#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/library/common/library_context.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The rating all the items share, each clamped to 0..10 and rounded; none when they differ or
// when there are no items.
std::optional<int> sharedRating(const QList<double>& ratings);

// "Rate" (or "Rate <n> tracks") with its flyout of the ten half-star steps and "Clear rating";
// `shortcut` shows on the five-star step.
FxMenuEntry rateMenuEntry(const LibraryContext& context, const QStringList& ids, const QList<double>& ratings,
                          const QString& shortcut = {});

// Writes the rating to every item, one after another; a failure does not stop the others, and
// the first one is reported once ("Could not save the rating: ..."). Never throws.
QCoro::Task<void> rateItems(LibraryContext context, QStringList ids, double rating);
QCoro::Task<void> rateItem(LibraryContext context, QString id, double rating);

namespace rate_text {
QString couldNotSave(const QString& error);
} // namespace rate_text

} // namespace app
