#pragma once

#include "app/suggestions/suggestion.h"

#include <QList>
#include <QObject>
#include <QString>

namespace app {

// One running search for suggestions: it tells each list of suggestions as the search finds more
// (the artists first, then the same artists again each time one gains its top album), or its
// failure, and then nothing more. Deleting it cancels the search: nothing is told afterwards.
class SuggestionSearch : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool ended() const { return ended_; }

    // For the finder that runs the search.
    void tell(const QList<Suggestion>& suggestions) { Q_EMIT listed(suggestions); }
    void fail(const QString& message) {
        ended_ = true;
        Q_EMIT failed(message);
    }
    void end() { ended_ = true; }

Q_SIGNALS:
    void listed(const QList<Suggestion>& suggestions);
    void failed(const QString& message);

private:
    bool ended_ = false;
};

} // namespace app
