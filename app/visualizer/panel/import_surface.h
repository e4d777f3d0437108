#pragma once

#include "app/visualizer/milkdrop/milkdrop_preset.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class MilkdropPresets;

// What an import's report says: its title, its text, and whether anything was saved (a check
// mark) or not (an information mark).
struct ImportReport {
    QString title;
    QString text;
    bool saved = false;

    static ImportReport of(const MilkdropImport& result);
    // An import that failed as a whole: its sentence is the report's text.
    static ImportReport failed(const QString& error);
    friend bool operator==(const ImportReport&, const ImportReport&) = default;
};

// The card's drop area for adding presets: it hands the dropped files and folders to the
// library's import, shows its progress, then its report. It takes drops only while no import
// runs. UI thread only.
class ImportSurfaceState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* presets READ presets WRITE setPresets NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    Q_PROPERTY(QString reportTitle READ reportTitle NOTIFY changed)
    Q_PROPERTY(QString reportText READ reportText NOTIFY changed)
    Q_PROPERTY(bool reportSaved READ reportSaved NOTIFY changed)

public:
    explicit ImportSurfaceState(QObject* parent = nullptr);
    ~ImportSurfaceState() override;

    QObject* presets() const;
    void setPresets(QObject* presets);
    bool hovering() const { return hovering_; }
    void setHovering(bool on);
    bool saving() const { return saving_; }
    // "<done> of <total>" once the import knows its total, else nothing.
    QString progressText() const;
    bool hasReport() const { return report_.has_value(); }
    QString reportTitle() const { return report_ ? report_->title : QString(); }
    QString reportText() const { return report_ ? report_->text : QString(); }
    bool reportSaved() const { return report_ && report_->saved; }

    // Dropped files and folders, in the order the platform gives them; ignored while saving.
    Q_INVOKABLE void drop(const QList<QUrl>& urls);
    void import(const QStringList& paths);
    // "Add more": the drop prompt again.
    Q_INVOKABLE void addMore();

    // What runs an import: the library's own unless a test gives another.
    using Importer = std::function<QCoro::Task<MilkdropImport>(QStringList paths, std::function<void(int, int)> progress)>;
    void useImporter(Importer importer) { importer_ = std::move(importer); }

Q_SIGNALS:
    void changed();

private:
    QPointer<MilkdropPresets> presets_;
    bool hovering_ = false;
    bool saving_ = false;
    int done_ = 0;
    int total_ = 0;
    std::optional<ImportReport> report_;
    Importer importer_;
    // Still there after this object goes, for an import that ends later.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
