#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace app {

// Which field of an editor's inspector is being edited in place: at most one at a time. Tab and
// Shift+Tab move along the order the editor gives (which is empty while no page of fields is
// shown) without wrapping; past either end the field leaves edit mode and its face takes the
// keyboard focus back. Fields are named by their keys ("title", "year", …).
class InspectorEditing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("An editor makes its inspector editing.")
    Q_PROPERTY(QString current READ current NOTIFY changed)

public:
    using Order = std::function<QStringList()>;

    explicit InspectorEditing(Order order, QObject* parent = nullptr);

    // The field in edit mode, or "" for none.
    QString current() const { return current_; }
    QString refocus() const { return refocus_; }

    Q_INVOKABLE void begin(const QString& field);
    // Only for the current field; with `refocus` its face takes the focus back after.
    Q_INVOKABLE void end(const QString& field, bool refocus = false);
    // Ends any edit; the refocus field stays as it was.
    Q_INVOKABLE void close();
    Q_INVOKABLE void move(const QString& field, bool backwards);
    // True once, for the field whose face should take the focus back.
    Q_INVOKABLE bool takeRefocus(const QString& field);

Q_SIGNALS:
    void changed();

private:
    Order order_;
    QString current_;
    QString refocus_;
};

} // namespace app
