/*
 * Decides where a book starts and how far it steps back after a pause, from the arguments alone.
 */
#include "app/books/shelf_rules.h"

#include <chrono>

namespace app {

BookPlace newerPlace(const BookPlace& local, const std::optional<ks::RemotePlace>& remote, const Book& book) {
    const qint64 count = book.files.size();
    if (!remote || remote->index < 0 || remote->index >= count) return local;
    if (local.at && (!remote->at || *remote->at <= *local.at + std::chrono::seconds(15))) return local;
    qint64 part = remote->index;
    ks::Duration offset = remote->position;
    const ks::Duration length = book.files[part].duration;
    // An offset at or past a part's known length means the start of the next part: 600 s in a 600
    // s part gives offset 0 one part on. After the last part the book is finished.
    if (length > ks::Duration{0} && offset >= length) {
        ++part;
        offset = ks::Duration{0};
    }
    BookPlace chosen;
    chosen.speed = local.speed;
    chosen.at = remote->at;
    if (part >= count) {
        chosen.finished = true;
        return chosen;
    }
    chosen.file = static_cast<int>(part);
    chosen.offset = offset;
    // A remote position of 0 in the local part keeps the local offset.
    if (remote->position == ks::Duration{0} && part == remote->index && part == local.file && !local.finished)
        chosen.offset = local.offset;
    return chosen;
}

ks::Duration resumeRewind(ks::Duration pause) {
    if (pause < std::chrono::seconds(3)) return ks::Duration{0};
    if (pause < std::chrono::seconds(300)) return std::chrono::seconds(5);
    return std::chrono::seconds(15);
}

} // namespace app
