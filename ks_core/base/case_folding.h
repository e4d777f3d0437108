#pragma once

#include <QString>

namespace ks {

// The text with full Unicode case folding (the default, not the Turkic one): the form in which two
// texts that differ only in case are equal. Unlike QString::toLower or toCaseFolded it also folds
// what takes more than one letter or a letter's place in the word: "Straße" and "STRASSE" fold
// alike, and so do "Σίσυφος" and "ΣΊΣΥΦΟΣ". Accents and other marks are kept.
QString caseFolded(const QString& text);

} // namespace ks
