#pragma once

#include "app/state/text_set.h"
#include "ks_core/models/library.h"

#include <QList>
#include <QSet>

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

    bool isSelected(const ks::Library& library) const { return !selected_ || selected_->contains(library.id); }
    // Shows only the chosen libraries that are among `all`; choosing none changes nothing.
    void only(const QList<ks::Library>& chosen, const QList<ks::Library>& all);
    // Shows or hides one library; the last shown library cannot be hidden.
    void toggle(const ks::Library& library, const QList<ks::Library>& all);
    void selectAll();
    // After the scope's libraries changed: libraries of a source that has come back are shown
    // again, and a selection that shows nothing while none of its sources is reachable becomes
    // every library. Writes the selection when it changes but does not notify.
    void reconcile(const QList<ks::Library>& all, const QSet<QString>& reachableTags);

Q_SIGNALS:
    void changed();

private:
    // Takes the selection (every library when it covers all of them) and writes it.
    void keep(std::optional<TextSet> selected, qsizetype allCount);
    void write();

    Preferences* preferences_;
    std::optional<QString> filterKey_;
    std::optional<TextSet> selected_;
    std::optional<TextSet> known_;
    QSet<QString> reachableTags_; // at the last reconciliation
};

} // namespace app
