#pragma once

#include "app/ui/fx/controls/tag_field_rules.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

// The state behind FxTagField and its suggestion list: the chips, the typed text and the list
// of matching known values, over the text `value` that the caller holds. The field writes
// `value` on every change and takes it back when the caller sets another.
class FxTagFieldModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString separator MEMBER separator_ NOTIFY optionsChanged)
    Q_PROPERTY(bool tagStyle MEMBER tagStyle_ NOTIFY optionsChanged)
    Q_PROPERTY(bool cell MEMBER cell_ NOTIFY optionsChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions WRITE setSuggestions NOTIFY optionsChanged)
    Q_PROPERTY(QString startText MEMBER startText_ NOTIFY optionsChanged)
    Q_PROPERTY(bool hasStartText MEMBER hasStartText_ NOTIFY optionsChanged)
    Q_PROPERTY(bool offerNew MEMBER offerNew_ NOTIFY optionsChanged)
    Q_PROPERTY(bool browse MEMBER browse_ NOTIFY optionsChanged)
    Q_PROPERTY(QStringList chips READ chips NOTIFY stateChanged)
    Q_PROPERTY(QString typed READ typed NOTIFY stateChanged)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY stateChanged)
    Q_PROPERTY(int highlighted READ highlighted NOTIFY stateChanged)

public:
    explicit FxTagFieldModel(QObject* parent = nullptr);
    ~FxTagFieldModel() override;

    void classBegin() override {}
    void componentComplete() override;

    QString value() const { return value_; }
    void setValue(const QString& value);
    QStringList suggestions() const { return suggestions_; }
    void setSuggestions(const QStringList& suggestions);
    QStringList chips() const;
    QString typed() const;
    QVariantList lines() const;
    int highlighted() const { return list_.highlighted(); }

    // The input's text after the user edited it.
    Q_INVOKABLE void type(const QString& text);
    // A key pressed in the input: true when taken (the list first, then the field).
    Q_INVOKABLE bool key(int key);
    Q_INVOKABLE void focusChanged(bool focused);
    Q_INVOKABLE void removeChip(int index);
    Q_INVOKABLE void pick(int line);
    Q_INVOKABLE void highlight(int line);
    // x, y, width and height of the suggestion list in the window.
    Q_INVOKABLE QRectF placement(const QRectF& field, const QSizeF& window) const;

Q_SIGNALS:
    void valueChanged();
    void optionsChanged();
    void stateChanged();

private:
    void ensureState();
    void write();
    SuggestionList::Options listOptions() const;
    QList<SuggestionLine> shownLines() const;
    void addPicked(const SuggestionLine& line);

    QString value_;
    QString separator_ = QStringLiteral(";");
    bool tagStyle_ = false;
    bool cell_ = false;
    QStringList suggestions_;
    QString startText_;
    bool hasStartText_ = false;
    bool offerNew_ = true;
    bool browse_ = true;
    bool focused_ = false;
    bool writing_ = false;
    std::unique_ptr<TagFieldState> state_;
    SuggestionList list_;
};

} // namespace app
