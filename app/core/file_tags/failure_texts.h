#pragma once

#include <QString>

namespace app {

// The reading failures the server or the network caused: worth trying again after a day.
bool isServerTrouble(const QString& failure);
// The reading failures of the file itself: no use asking again soon.
bool isFileFault(const QString& failure);

// An error text with white space folded, cut to 200 characters and "..." when longer.
QString briefOf(const QString& text);

// The text with the queries, fragments and credentials of the addresses in it taken out, and
// any token or key parameter written bare hidden: what reaches file_tags.db and the log.
QString withoutSecrets(const QString& text);

} // namespace app
