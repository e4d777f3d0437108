#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace app {

class LyricsService;

// Lends the library shell's lyrics service to what opens over the shell: placed in the shell,
// it holds a function that gives the service (made on first use). `maybeOf` finds the nearest
// scope of a view: among the view's ancestors, or, for a dialog in its window's overlay, the one
// of the window.
class LyricsScope : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // A function that returns the LyricsService.
    Q_PROPERTY(QJSValue service READ service WRITE setService NOTIFY serviceChanged)

public:
    using ServiceGetter = std::function<LyricsService*()>;

    explicit LyricsScope(QObject* parent = nullptr);
    ~LyricsScope() override;

    QJSValue service() const { return service_; }
    void setService(const QJSValue& service);
    // The service the scope gives now, or none.
    LyricsService* serviceNow() const;

    static ServiceGetter maybeOf(const QQuickItem* context);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void serviceChanged();

private:
    void placeInWindow();

    QJSValue service_;
    QPointer<QQuickItem> host_;
    QPointer<QQuickWindow> window_;
};

} // namespace app
