#include "ks_core/base/case_folding.h"

#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <limits>

namespace ks {

QString caseFolded(const QString& text) {
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.toLower();
    // A letter folds to three at most, and ICU counts in 32 bits.
    if (text.size() > std::numeric_limits<int32_t>::max() / 3) return text.toCaseFolded();

    static_assert(sizeof(UChar) == sizeof(char16_t));
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    QString folded(text.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()), source,
                                         int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
    // Nothing but a lack of room can fail here, and there is room; should the library say otherwise,
    // the simple folding is the best there is.
    if (U_FAILURE(status)) return text.toCaseFolded();
    folded.truncate(length);
    return folded;
}

} // namespace ks
