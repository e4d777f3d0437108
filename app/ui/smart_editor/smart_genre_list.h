#pragma once

#include "app/ui/fx/controls/tag_field_rules.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

// The known genres offered under a Genre rule's value, as the toolkit's suggestion list shows
// them: matched by genre key, never the typed value itself, the whole list on Arrow Down in an
// empty value. A pick replaces the value (`picked`), it adds nothing.
class SmartGenreList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList suggestions READ suggestions WRITE setSuggestions NOTIFY stateChanged)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY stateChanged)
    Q_PROPERTY(int highlighted READ highlighted NOTIFY stateChanged)

public:
    explicit SmartGenreList(QObject* parent = nullptr) : QObject(parent) {}

    QStringList suggestions() const { return suggestions_; }
    void setSuggestions(const QStringList& suggestions);
    QVariantList lines() const;
    int highlighted() const { return list_.highlighted(); }

    // The value as typed after an edit.
    Q_INVOKABLE void type(const QString& text);
    // A key pressed in the value input: true when the list took it.
    Q_INVOKABLE bool key(int key);
    Q_INVOKABLE void focusChanged(bool focused);
    Q_INVOKABLE void pick(int line);
    Q_INVOKABLE void highlight(int line);
    Q_INVOKABLE QRectF placement(const QRectF& field, const QSizeF& window) const;

Q_SIGNALS:
    void stateChanged();
    void picked(const QString& text);

private:
    SuggestionList::Options options() const;
    QList<SuggestionLine> shown() const { return focused_ ? list_.lines(typed_, options()) : QList<SuggestionLine>(); }
    void choose(const SuggestionLine& line);

    QStringList suggestions_;
    SuggestionList list_;
    QString typed_;
    bool focused_ = false;
};

} // namespace app
