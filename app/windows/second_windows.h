#pragma once

#include "app/windows/second_window_owner.h"

#include "ks_core/base/clock.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QQmlEngine;

namespace app {

class SecondWindow;

// The open second windows as rows for the host that draws them: a window that stays keeps its
// row (and so its view) while others come and go.
class OpenSecondWindowsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { windowRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Removes the windows no longer listed and appends the new ones.
    void follow(const QList<SecondWindow*>& windows);

private:
    QList<SecondWindow*> rows_;
};

// Whether second windows are available in this process, and the windows open now. They are
// turned on once at start-up (`enable`), unless the environment variable KESTRAND_SECOND_WINDOWS
// is "off"; a failure to turn them on leaves them off for the life of the object. Every failure
// of the feature goes to the debug log and, when set, to the report hook. UI thread only.
class SecondWindows : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QAbstractListModel* openModel READ openModel CONSTANT)

public:
    using Reporter = std::function<void(const QString& what, std::exception_ptr error, const QStringList& stack)>;
    using OwnerMaker = std::function<std::unique_ptr<SecondWindowOwner>()>;

    static constexpr const char* switchVariable = "KESTRAND_SECOND_WINDOWS";

    // Windows made as QML Windows in the engine.
    explicit SecondWindows(QQmlEngine* engine, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    // Windows made by the owner that `makeOwner` gives when the feature is turned on.
    SecondWindows(OwnerMaker makeOwner, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~SecondWindows() override;

    // Turns second windows on once; whether they are on afterwards.
    QCoro::Task<bool> enable();
    bool enabled() const { return enabled_; }

    // The open windows, in the order they were opened. Every change replaces the list.
    const QList<std::shared_ptr<SecondWindow>>& open() const { return open_; }
    QAbstractListModel* openModel() { return &model_; }

    // Set by the composition root before `enable`.
    Reporter reporter;
    // Logs "Second windows: <what> failed: <error>" and calls the report hook.
    void report(const QString& what, std::exception_ptr error);

    ks::Clock& clock() const { return clock_; }
    SecondWindowOwner* owner() const { return owner_.get(); }

Q_SIGNALS:
    void enabledChanged();
    void openChanged();

private:
    friend class SecondWindow;
    void setOpen(QList<std::shared_ptr<SecondWindow>> windows);
    void add(std::shared_ptr<SecondWindow> window);
    void remove(const SecondWindow* window);

    OwnerMaker makeOwner_;
    ks::Clock& clock_;
    std::unique_ptr<SecondWindowOwner> owner_;
    bool enabled_ = false;
    QList<std::shared_ptr<SecondWindow>> open_;
    OpenSecondWindowsModel model_;
};

} // namespace app
