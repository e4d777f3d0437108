#pragma once

#include <QString>

namespace app {

// A name reduced to the key by which names from outside are compared: lower case, accented Latin
// letters written plainly ("ó" as "o", "ß" as "ss"), apostrophes dropped, "&" and "+" read as
// "and", and every run of other characters outside the Latin letters and digits, Greek, Cyrillic,
// kana, CJK ideographs and Hangul taken as one blank; a leading "the " and then a trailing " the"
// dropped. May be empty.
QString foldName(const QString& name);

} // namespace app
