#pragma once

#include "app/eq/eq_correction.h"
#include "app/eq/eq_headphones.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

class EqController;
class EqPanelState;

// The lines of the headphone search: the models that match the query and the form filter, pinned
// ones first, the open model's measurements under it. The database loads once per process off the
// UI thread; until it arrives the lines are empty and the query and filter already count. Every
// change goes to the controller of the panel: a pick becomes the edited profile's correction and
// closes the menu, a pin becomes its pinned list. UI thread only.
class EqHeadphoneSearchState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/eq/ui/panel/eq_panel.h")
    Q_PROPERTY(app::EqPanelState* panelState READ panelState WRITE setPanelState NOTIFY panelStateChanged)
    // The database file; the shipped one unless set before the panel.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY panelStateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString form READ form NOTIFY changed) // "" for no filter
    // [{ form, label }] in their fixed order.
    Q_PROPERTY(QVariantList chips READ chips CONSTANT)
    // The note of the list area; "" while the lines show or while loading.
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY changed)

public:
    enum class Kind { divider, model, measurement };
    static constexpr double dividerHeight = 9;
    static constexpr double modelHeight = 44;
    static constexpr double measurementHeight = 32;
    static const QStringList& forms();

    enum Role {
        KindRole = Qt::UserRole + 1, // "divider", "model", "measurement"
        NameRole,
        FormRole,
        FormLabelRole,
        SourceRole,
        DetailRole, // a model row's second line
        LabelRole,  // what assistive technology reads
        CurrentRole,
        PinnedRole,
        ExpandableRole,
        ExpandedRole,
        HeightRole,
    };

    explicit EqHeadphoneSearchState(QObject* parent = nullptr);
    ~EqHeadphoneSearchState() override;

    EqPanelState* panelState() const { return panel_; }
    void setPanelState(EqPanelState* panel);
    QString path() const { return path_; }
    void setPath(const QString& path);

    // Starts reading the database, once; the view calls it when it is first shown.
    Q_INVOKABLE void open();
    // For a database at hand (a test, a benchmark); the panel is then optional.
    void setDatabase(std::shared_ptr<const EqHeadphones> database);
    void setPinned(const QStringList& pinned);
    void setCorrection(std::optional<EqCorrection> correction);

    bool loaded() const { return database_ != nullptr; }
    bool failed() const { return failed_; }
    QString hint() const;
    QString query() const { return query_; }
    QString form() const { return form_; }
    QVariantList chips() const;
    QString note() const;
    double contentHeight() const;

    // The offset that puts the current model's row in the middle of a viewport of this height,
    // within 0 … maxOffset; -1 when nothing is current or a pinned model heads the list.
    Q_INVOKABLE double centredOffset(double viewportHeight, double maxOffset) const;

    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void showForm(const QString& form);
    Q_INVOKABLE void toggleExpanded(const QString& model);
    // The line's model and measurement as a correction of the edited profile; then the menu closes.
    Q_INVOKABLE void pick(int line);
    // Enter in the field: the first model row with the first of its measurements under the filter.
    Q_INVOKABLE void pickFirst();
    Q_INVOKABLE void pin(const QString& model, bool pinned);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    struct Line {
        Kind kind = Kind::divider;
        const EqHeadphone* model = nullptr;
        const EqMeasurement* measurement = nullptr;
    };
    const QList<Line>& lines() const { return lines_; }

signals:
    void panelStateChanged();
    void changed();
    // The list goes back to its top: a new query or filter.
    void scrollToTop();
    // The database arrived with a current model to show; the view centres it one frame later.
    void centreCurrent();
    void picked(const app::EqCorrection& correction);

private:
    QCoro::Task<void> load();
    void followPanel();
    void arrived(std::shared_ptr<const EqHeadphones> database);
    void refresh();
    QList<const EqMeasurement*> measurementsOf(const EqHeadphone& model) const;
    const EqMeasurement* rowMeasurement(const EqHeadphone& model) const;
    bool isCurrent(const EqHeadphone& model, const EqMeasurement* measurement) const;
    void pickPair(const EqHeadphone& model, const EqMeasurement& measurement);
    EqController* eq() const;

    QPointer<EqPanelState> panel_;
    QString path_;
    bool loading_ = false;
    std::shared_ptr<const EqHeadphones> database_;
    bool failed_ = false;
    QString query_;
    QString form_;
    QStringList pinned_;
    std::optional<EqCorrection> correction_;
    const EqHeadphone* current_ = nullptr;
    const EqMeasurement* currentMeasurement_ = nullptr;
    QList<const EqHeadphone*> results_;
    QHash<QString, int> formCounts_;
    QString expanded_;
    QList<Line> lines_;
};

} // namespace app
