#pragma once

#include "app/ui/tag_sheet/tag_sheet_view_model.h"
#include "app/windows/second_windows.h"

#include <QObject>
#include <QQmlComponent>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ks {
class Clock;
}

namespace app {

// What the tag sheet's own window needs of the app, set once by the composition root, and the
// sheet that window shows now. As QML sees it, the singleton `TagSheetWindows`, whose `sheet`
// the window's content binds to. UI thread only.
class TagSheetWindows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(TagSheetViewModel* sheet READ sheet NOTIFY sheetChanged)

public:
    static TagSheetWindows& shared();
    static TagSheetWindows* create(QQmlEngine*, QJSEngine*);
    static QQmlComponent* makeContent(QQmlEngine& engine, QObject* parent);

    void setUp(SecondWindows* windows, QQmlComponent* content, ks::Clock& clock);
    // Whether second windows are on and the window's content is known.
    bool available() const;
    SecondWindows* windows() const { return windows_; }
    QQmlComponent* content() const { return content_; }
    ks::Clock* clock() const { return clock_; }

    TagSheetViewModel* sheet() const { return sheet_; }
    // The view the window shows; the one shown before goes once the window has let it go.
    void setSheet(TagSheetViewModel* sheet);

signals:
    void sheetChanged();

private:
    explicit TagSheetWindows(QObject* parent = nullptr) : QObject(parent) {}

    QPointer<SecondWindows> windows_;
    QPointer<QQmlComponent> content_;
    ks::Clock* clock_ = nullptr;
    QPointer<TagSheetViewModel> sheet_;
};

} // namespace app
