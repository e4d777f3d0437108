#include "app/artwork/fold_name.h"

#include <QStringList>

namespace app {

namespace {

bool isApostrophe(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\'' || u == u'\u2019' || u == u'\u2018' || u == u'`' || u == u'\u00b4' || u == u'\u02bc';
}

} // namespace

QString foldName(const QString& name) {
    const QString decomposed = name.toLower().normalized(QString::NormalizationForm_KD);
    QString spaced;
    spaced.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isMark() || isApostrophe(c)) continue;
        if (c == u'&' || c == u'+') spaced += QStringLiteral(" and ");
        else if (c.isLetter()) spaced += c;
        else spaced += u' ';
    }
    QStringList words = spaced.split(u' ', Qt::SkipEmptyParts);
    if (words.size() > 1 && words.first() == QLatin1String("the")) words.removeFirst();
    return words.join(u' ');
}

} // namespace app
