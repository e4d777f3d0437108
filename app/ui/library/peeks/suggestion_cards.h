#pragma once

#include "app/suggestions/suggestion.h"
#include "app/ui/fx/rows/keyed_list_model.h"

#include <QHash>

namespace app {

// The cards of the suggestions strip, one per suggested artist, kept by the artist's id so that
// a card stays the same item while the search fills in its album.
class SuggestionCards : public KeyedListModel<Suggestion> {
    Q_OBJECT

public:
    enum Role { keyRole = Qt::UserRole + 1, titleRole, subtitleRole, coverRole };

    using KeyedListModel::KeyedListModel;

    // "Like <seed>", or "Like <seed> · <album title>" once the top album is known.
    static QString subtitleOf(const Suggestion& suggestion);

    void showList(const QList<Suggestion>& suggestions) { show(suggestions); }
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const Suggestion& suggestion) const override { return suggestion.artistId; }
    QVariant valueOf(const Suggestion& suggestion, int row, int role) const override;
};

} // namespace app
