#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

// A code field's text after an edit, and where its caret stands.
struct CodeEdit {
    QString text;
    int caret = 0;

    friend bool operator==(const CodeEdit&, const CodeEdit&) = default;
};

// Keeps a code field as "XXXX-XXXX-XXXX": letters and digits only, upper-cased, at most twelve,
// grouped by four. Deleting a dash deletes the code character before it, and the caret stays
// behind the same code character.
class SetupCodeFormatter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int mostKept = 12;

    using QObject::QObject;

    // `caret`: where the caret stands in the new text; below 0 for none (the end).
    static CodeEdit formatEditUpdate(const QString& oldText, const QString& newText, int caret);
    // Groups of four kept characters joined by "-".
    static QString format(const QString& kept);
    // For QML: { text, caret }.
    Q_INVOKABLE QVariantMap edit(const QString& oldText, const QString& newText, int caret) const;
};

} // namespace app
