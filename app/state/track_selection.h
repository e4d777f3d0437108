#pragma once

#include "ks_core/models/track.h"

#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <optional>

namespace app {

// The selected tracks of one list view; the view redraws itself after a change.
struct TrackSelection {
    QSet<QString> ids;
    std::optional<QString> anchor; // where a range selection starts

    // Selects exactly this track and starts ranges from it.
    void only(const QString& id) {
        ids = {id};
        anchor = id;
    }

    bool contains(const ks::Track& track) const { return ids.contains(track.id); }

    // The given tracks that are selected, in their order.
    QList<ks::Track> of(const QList<ks::Track>& tracks) const {
        QList<ks::Track> selected;
        for (const ks::Track& track : tracks)
            if (ids.contains(track.id)) selected.append(track);
        return selected;
    }

    // A click on a track of the list as shown: shift selects the range from the anchor (added to
    // the selection with ctrl), ctrl toggles the track, a plain click selects only it.
    void click(const QList<ks::Track>& shown, const ks::Track& clicked, bool ctrl = false, bool shift = false) {
        if (shift && anchor) {
            const auto at = [&shown](const QString& id) -> qsizetype {
                const auto it = std::find_if(shown.begin(), shown.end(), [&id](const ks::Track& t) { return t.id == id; });
                return it == shown.end() ? -1 : it - shown.begin();
            };
            const qsizetype from = at(*anchor), to = at(clicked.id);
            if (from >= 0 && to >= 0) {
                if (!ctrl) ids.clear();
                for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i) ids.insert(shown[i].id);
                return;
            }
        }
        if (ctrl) {
            if (!ids.remove(clicked.id)) ids.insert(clicked.id);
            anchor = clicked.id;
            return;
        }
        only(clicked.id);
    }

    void clear() {
        ids.clear();
        anchor.reset();
    }

    void selectAll(const QList<ks::Track>& tracks) {
        for (const ks::Track& track : tracks) ids.insert(track.id);
    }
};

} // namespace app
