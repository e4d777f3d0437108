#pragma once

// The shelf's rules of places, which the shelf and the book player both follow: which of two
// places a book starts from, and how far it steps back when resumed.

#include "app/books/book.h"
#include "app/books/book_place.h"
#include "ks_core/models/remote_place.h"
#include "ks_core/models/time_values.h"

#include <optional>

namespace app {

// The source's place wins only when it is more than 15 s newer (or the local one has no time).
BookPlace newerPlace(const BookPlace& local, const std::optional<ks::RemotePlace>& remote, const Book& book);
// How far a book steps back when resumed after a pause of that length: 0, 5 s or 15 s.
ks::Duration resumeRewind(ks::Duration pause);

} // namespace app
