import QtQuick
import Kestrand

// The stars of one item's rating in the ratings store (else its own rating); a pick saves it
// through the library view, which puts the old value back when the source refuses.
StarRating {
    id: rating

    property LibraryView view: null
    property string itemId: ""
    property var fallback: undefined

    showEmpty: true
    value: view ? (view.ratingsVersion, view.ratingOf(itemId, fallback)) : (fallback === undefined ? 0 : fallback)
    rate: view ? ((picked) => rating.view.rate(rating.itemId, picked)) : null
}
