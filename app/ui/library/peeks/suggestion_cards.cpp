/*
 * Turns each suggestion into the texts and cover address its card shows, by role.
 */
#include "app/ui/library/peeks/suggestion_cards.h"

namespace app {

QString SuggestionCards::subtitleOf(const Suggestion& suggestion) {
    QString line = QStringLiteral("Like ") + suggestion.seed;
    // An empty album title is treated like a missing one, so the line does not end in a bare
    // separator.
    if (suggestion.albumTitle && !suggestion.albumTitle->isEmpty()) line += QStringLiteral(" · ") + *suggestion.albumTitle;
    return line;
}

QHash<int, QByteArray> SuggestionCards::roleNames() const {
    return {{keyRole, "key"}, {titleRole, "title"}, {subtitleRole, "subtitle"}, {coverRole, "cover"}};
}

QVariant SuggestionCards::valueOf(const Suggestion& suggestion, int, int role) const {
    switch (role) {
    case keyRole: return suggestion.artistId;
    case titleRole: return suggestion.name;
    case subtitleRole: return subtitleOf(suggestion);
    case coverRole: {
        // A cover that is missing or not a web address becomes an empty string instead of being
        // passed to the view.
        const QUrl cover(suggestion.coverUrl.value_or(QString()));
        return isWebAddress(cover) ? cover.toString() : QString();
    }
    }
    return {};
}

} // namespace app
