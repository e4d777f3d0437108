#pragma once

#include <QStringList>

namespace ks {

// The 13 audio types the program plays from a folder and takes from the command line and the
// file manager, as lower-case extensions with their dot (".flac"). The scanner also reads ".m4b",
// the audiobook form of ".m4a", which the program does not offer to open.
const QStringList& openableAudioExtensions();

} // namespace ks
