#pragma once

#include <QSet>
#include <QString>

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
};

} // namespace app
