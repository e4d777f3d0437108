/*
 * Holds the one object through which C++ and QML share the tag sheet window's content, its clock
 * and the sheet on show; `available` stays false until `setUp` has supplied the parts.
 */
#include "app/ui/tag_sheet/tag_sheet_windows.h"

#include "app/ui/tag_sheet/tag_sheet_view_model.h"
#include "app/windows/second_windows.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace app {

TagSheetWindows& TagSheetWindows::shared() {
    static auto* windows = new TagSheetWindows;
    return *windows;
}

TagSheetWindows* TagSheetWindows::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine could take the returned object for its own and delete it while
    // C++ still uses it.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

QQmlComponent* TagSheetWindows::makeContent(QQmlEngine& engine, QObject* parent) {
    auto* content = new QQmlComponent(&engine, QUrl(QStringLiteral("qrc:/Kestrand/ui/tag_sheet/TagSheetWindowRoot.qml")),
                                      QQmlComponent::PreferSynchronous, parent);
    if (content->isError()) qWarning().noquote() << "Tag sheet window: its content failed:" << content->errorString();
    return content;
}

void TagSheetWindows::setUp(SecondWindows* windows, QQmlComponent* content, ks::Clock& clock) {
    windows_ = windows;
    content_ = content;
    clock_ = &clock;
}

bool TagSheetWindows::available() const { return windows_ && windows_->enabled() && content_ && clock_; }

void TagSheetWindows::setSheet(TagSheetViewModel* sheet) {
    if (sheet == sheet_) return;
    TagSheetViewModel* old = sheet_;
    sheet_ = sheet;
    emit sheetChanged();
    // Deleted from the event loop, after `sheetChanged` has let bindings move to the new sheet, so
    // they don't read a dead one.
    if (old) old->deleteLater();
}

} // namespace app
