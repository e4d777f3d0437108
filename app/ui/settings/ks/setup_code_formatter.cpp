#include "app/ui/settings/ks/setup_code_formatter.h"

#include <algorithm>

namespace app {

namespace {

bool isKept(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

QString SetupCodeFormatter::format(const QString& kept) {
    QString text;
    for (qsizetype i = 0; i < kept.size(); i += 4) {
        if (i > 0) text += QLatin1Char('-');
        text += kept.mid(i, 4);
    }
    return text;
}

CodeEdit SetupCodeFormatter::formatEditUpdate(const QString& oldText, const QString& newText, int caret) {
    QString text = newText;
    int at = caret < 0 ? int(text.size()) : std::clamp(caret, 0, int(text.size()));
    // A Backspace over a dash takes the code character in front of it too.
    if (at > 0 && at < oldText.size() && oldText.at(at) == u'-' && oldText.size() == text.size() + 1 &&
        QString(oldText).remove(at, 1) == text) {
        text.remove(at - 1, 1);
        --at;
    }
    QString kept;
    int before = 0;
    for (qsizetype i = 0; i < text.size() && kept.size() < mostKept; ++i) {
        if (!isKept(text.at(i))) continue;
        kept += text.at(i).toUpper();
        if (i < at) ++before;
    }
    const QString formatted = format(kept);
    const int placed = before + (before - 1) / 4;
    return CodeEdit{formatted, std::clamp(placed, 0, int(formatted.size()))};
}

QVariantMap SetupCodeFormatter::edit(const QString& oldText, const QString& newText, int caret) const {
    const CodeEdit result = formatEditUpdate(oldText, newText, caret);
    return QVariantMap{{QStringLiteral("text"), result.text}, {QStringLiteral("caret"), result.caret}};
}

} // namespace app
