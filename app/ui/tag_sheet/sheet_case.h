#pragma once

#include <QString>

namespace app {

// The changes of letter case the tag sheet offers.
enum class SheetCase { title, sentence, upper, lower };

// What the tag sheet can take from file names.
enum class FromNames { title, numbers, albumAndYear };

// The text in the new case. Title case keeps short words ("of", "the") in lower case inside the
// text and leaves short capitals ("DJ") among ordinary words as written; a text written wholly in
// capitals is recased word by word.
QString recased(SheetCase mode, const QString& text);

} // namespace app
