#pragma once

#include "app/suggestions/suggestion.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace app {

class SuggestionFinder;

// The album pages on the listening services for one open suggestion menu: looked up when it is
// made; `changed` once they are known. A failed lookup counts as no pages, so that every service
// offers a search instead. Dropping it before the lookup ends only drops the result.
class SuggestionPages : public QObject {
    Q_OBJECT

public:
    SuggestionPages(SuggestionFinder* finder, Suggestion suggestion, QObject* parent = nullptr);

    // None while the lookup runs.
    const std::optional<QMap<ListenService, QUrl>>& pages() const { return pages_; }

Q_SIGNALS:
    void changed();

private:
    std::optional<QMap<ListenService, QUrl>> pages_;
};

} // namespace app
