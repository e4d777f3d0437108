#include "app/state/library_filter.h"

#include "app/state/preferences.h"

namespace app {

LibraryFilter::LibraryFilter(Preferences* preferences, QObject* parent) : QObject(parent), preferences_(preferences) {}

void LibraryFilter::useSource(const QString& filterKey, bool notify) {
    filterKey_ = filterKey;
    const std::optional<QStringList> stored =
        preferences_ ? preferences_->getStringList(QStringLiteral("libraries.selected.") + filterKey) : std::nullopt;
    if (stored && !stored->isEmpty()) selected_ = TextSet(*stored);
    else selected_.reset();
    known_.reset();
    if (notify) Q_EMIT changed();
}

} // namespace app
