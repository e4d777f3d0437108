#pragma once

// A library page's scene that ends as the shell ends a page: the page (the item named "page")
// goes first and the window draws once more, so the pictures' textures go with it while the
// window still has its renderer (the software renderer keeps those of pictures that outlive the
// window).

#include "tests/support/qml_scene.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>

#include <memory>

namespace kstest {

struct PageSceneEnd {
    void operator()(QmlScene* scene) const {
        delete scene->item(QStringLiteral("page"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scene->waitForFrame();
        delete scene;
    }
};
using PageScene = std::unique_ptr<QmlScene, PageSceneEnd>;

} // namespace kstest
