#pragma once

#include "app/state/text_set.h"

#include <QObject>
#include <QString>

#include <optional>

namespace app {

class Preferences;

// Which libraries of the current source scope are shown. The selection of a scope is kept
// under "libraries.selected." + its filter key; absent or empty means every library.
class LibraryFilter : public QObject {
    Q_OBJECT

public:
    explicit LibraryFilter(Preferences* preferences, QObject* parent = nullptr);

    std::optional<QString> filterKey() const { return filterKey_; }
    std::optional<TextSet> selected() const { return selected_; } // nothing: all libraries
    std::optional<TextSet> known() const { return known_; }       // seen at the last reconciliation

    // Switches to the selection stored for another scope; notifies only when asked.
    void useSource(const QString& filterKey, bool notify = false);

Q_SIGNALS:
    void changed();

private:
    Preferences* preferences_;
    std::optional<QString> filterKey_;
    std::optional<TextSet> selected_;
    std::optional<TextSet> known_;
};

} // namespace app
