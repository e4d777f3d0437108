#include "app/eq/ui/correction/eq_correction_menu_state.h"

#include "app/crash/text_scrubber.h"
#include "app/eq/eq_controller.h"
#include "app/eq/eq_correction_file.h"
#include "app/eq/ui/correction/eq_correction_site.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/picked_file.h"
#include "ks_core/base/signal_wait.h"
#include "platform/url_opener.h"

#include <QFutureWatcher>
#include <QStringList>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrent>

#include <chrono>

namespace app {
namespace {

const QString yoursSource = QStringLiteral("Yours");
const QString autoEqSource = QStringLiteral("AutoEq \u00B7 ");
const QString unreadable = QStringLiteral("That file could not be read.");

// What reading a chosen file gave, carried back from the reading thread.
struct FileOutcome {
    std::optional<EqFileRead> read;
    QString why; // told after "That file could not be read." when it says more than the log
    QString failure;
};

FileOutcome readOffThread(const QString& path) {
    try {
        return FileOutcome{readCorrectionFile(path), {}, {}};
    } catch (const EqFileTooLarge& error) {
        return FileOutcome{std::nullopt, QStringLiteral(" It is larger than 1 MiB, and a correction file is a few KB."),
                           error.message()};
    } catch (const ks::NotARegularFile& error) {
        return FileOutcome{std::nullopt, QStringLiteral(" It is %1, not a file.").arg(error.kind()), error.message()};
    } catch (...) {
        return FileOutcome{std::nullopt, {}, ks::messageOf(std::current_exception())};
    }
}

QString filterCount(qsizetype n) {
    return QString::number(n) + (n == 1 ? QStringLiteral(" filter") : QStringLiteral(" filters"));
}

// The system's file dialog in the anchor's window: open one correction file, or save one under
// the suggested name.
QCoro::Task<std::optional<QString>> pickInWindow(QPointer<QQuickItem> anchor, bool saving, QString suggested) {
    if (!anchor) co_return std::nullopt;
    QuickLibraryDialogs dialogs(anchor);
    QVariantMap properties;
    properties.insert(QStringLiteral("saving"), saving);
    properties.insert(QStringLiteral("suggested"), suggested);
    const QVariant value =
        co_await dialogs.show(QStringLiteral("qrc:/Kestrand/eq/ui/correction/EqCorrectionFileDialog.qml"), properties);
    const QUrl url = value.toUrl();
    if (!url.isValid() || !url.isLocalFile()) co_return std::nullopt;
    co_return url.toLocalFile();
}

} // namespace

EqCorrectionMenuState::EqCorrectionMenuState(QObject* parent) : QObject(parent) {
    pickFile = [this] { return pickInWindow(anchor_, false, QString()); };
    pickSavePath = [this](QString suggested) { return pickInWindow(anchor_, true, std::move(suggested)); };
}

EqCorrectionMenuState::~EqCorrectionMenuState() = default;

void EqCorrectionMenuState::setPanelState(EqPanelState* panel) {
    if (panel_ == panel) return;
    if (panel_) disconnect(panel_, nullptr, this, nullptr);
    panel_ = panel;
    if (panel_) {
        connect(panel_, &EqPanelState::changed, this, &EqCorrectionMenuState::changed);
        // As the menu opens: the user's own correction shows among "Yours", any other in "All".
        const EqController* controller = eq();
        tab_ = controller && controller->isUserCorrection(correction()) ? QStringLiteral("yours") : QStringLiteral("all");
    }
    Q_EMIT panelStateChanged();
    Q_EMIT changed();
}

void EqCorrectionMenuState::setAnchor(QQuickItem* anchor) {
    if (anchor_ == anchor) return;
    anchor_ = anchor;
    Q_EMIT panelStateChanged();
}

EqController* EqCorrectionMenuState::eq() const { return panel_ ? panel_->eq() : nullptr; }

std::optional<EqCorrection> EqCorrectionMenuState::correction() const {
    const EqController* controller = eq();
    return controller ? controller->editedProfile().correction() : std::nullopt;
}

void EqCorrectionMenuState::chooseTab(const QString& tab) {
    if (tab_ == tab || !QStringList{QStringLiteral("yours"), QStringLiteral("all"), QStringLiteral("import")}.contains(tab))
        return;
    tab_ = tab;
    Q_EMIT changed();
}

// The card -------------------------------------------------------------------------------------

bool EqCorrectionMenuState::correctionOn() const {
    const std::optional<EqCorrection> now = correction();
    return now && now->on;
}

QString EqCorrectionMenuState::model() const {
    const std::optional<EqCorrection> now = correction();
    return now ? now->model : QString();
}

QString EqCorrectionMenuState::source() const {
    const std::optional<EqCorrection> now = correction();
    return now ? now->source : QString();
}

QString EqCorrectionMenuState::cardLabel() const {
    const std::optional<EqCorrection> now = correction();
    if (!now) return {};
    return now->model + (now->on ? QStringLiteral(", In use, ") : QStringLiteral(", Off, ")) + now->source;
}

QString EqCorrectionMenuState::exportNote() const { return exportNote_.value_or(QString()); }

// The "Yours" tab ------------------------------------------------------------------------------

QVariantList EqCorrectionMenuState::yours() const {
    const EqController* controller = eq();
    if (!controller) return {};
    const std::optional<EqCorrection> now = correction();
    const bool own = controller->isUserCorrection(now);
    QVariantList rows;
    for (const EqCorrection& kept : controller->userCorrections()) {
        rows.append(QVariantMap{
            {QStringLiteral("name"), kept.model},
            {QStringLiteral("count"), filterCount(kept.bands.size())},
            {QStringLiteral("current"), own && now->model == kept.model},
            {QStringLiteral("saved"), savedCorrection_ && *savedCorrection_ == kept.model},
        });
    }
    return rows;
}

bool EqCorrectionMenuState::emptyNoteShown() const {
    const EqController* controller = eq();
    return controller && controller->userCorrections().isEmpty() && !namingCorrection_;
}

QString EqCorrectionMenuState::deletedNote() const {
    return deleted_ ? QStringLiteral("Deleted \u201C") + deleted_->correction.model + QStringLiteral("\u201D") : QString();
}

QString EqCorrectionMenuState::newCorrectionName(const EqController& eq, const EqCorrection& correction) {
    const QString base = correction.source == yoursSource ? correction.model : correction.model + QStringLiteral(" (edited)");
    QStringList taken;
    for (const EqCorrection& kept : eq.userCorrections()) taken << kept.model;
    if (!taken.contains(base)) return base;
    for (int n = 2;; ++n) {
        const QString name = base + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(name)) return name;
    }
}

// The "Import a file" tab ----------------------------------------------------------------------

void EqCorrectionMenuState::setDropHover(bool hover) {
    if (dropHover_ == hover) return;
    dropHover_ = hover;
    Q_EMIT changed();
}

QString EqCorrectionMenuState::siteHost() { return correctionSiteHost(); }

QVariantList EqCorrectionMenuState::sourcesFor(const QString& host) {
    const QString tip = host.isEmpty() ? QString() : QStringLiteral("Get one for your headphones at ") + host;
    return {
        QVariantMap{
            {QStringLiteral("name"), QStringLiteral("AutoEq")},
            {QStringLiteral("files"), QStringList{QStringLiteral("ParametricEQ.txt"), QStringLiteral("FixedBandEQ.txt")}},
            {QStringLiteral("site"), host},
            {QStringLiteral("linkLabel"),
             host.isEmpty() ? QString() : QStringLiteral("AutoEq: get one for your headphones at ") + host},
            {QStringLiteral("linkTip"), tip},
        },
        QVariantMap{
            {QStringLiteral("name"), QStringLiteral("Equalizer APO")},
            {QStringLiteral("files"), QStringList{QStringLiteral("config.txt")}},
            {QStringLiteral("site"), QString()},
            {QStringLiteral("linkLabel"), QString()},
            {QStringLiteral("linkTip"), QString()},
        },
    };
}

// The footer -----------------------------------------------------------------------------------

bool EqCorrectionMenuState::canRevert() const {
    const std::optional<EqCorrection> now = correction();
    return now && now->modified();
}

bool EqCorrectionMenuState::canSave() const {
    const EqController* controller = eq();
    const std::optional<EqCorrection> now = correction();
    return controller && controller->isUserCorrection(now) && now->modified();
}

QString EqCorrectionMenuState::saveTip() const {
    if (!source().startsWith(autoEqSource)) return {};
    return QStringLiteral("Corrections that came with the app can't be saved over. Save as new keeps your changes.");
}

// Actions --------------------------------------------------------------------------------------

void EqCorrectionMenuState::setOn(bool on) {
    if (EqController* controller = eq()) controller->setCorrectionOn(on);
}

void EqCorrectionMenuState::clear() {
    EqController* controller = eq();
    if (!controller) return;
    controller->setCorrection(std::nullopt);
    panel_->closeMenu();
}

void EqCorrectionMenuState::pick(const QString& name) {
    EqController* controller = eq();
    if (!controller) return;
    controller->pickCorrection(name);
    panel_->closeMenu();
}

void EqCorrectionMenuState::remove(const QString& name) {
    EqController* controller = eq();
    if (!controller) return;
    const QList<EqCorrection> kept = controller->userCorrections();
    for (int place = 0; place < kept.size(); ++place) {
        if (kept[place].model != name) continue;
        deleted_ = Deleted{kept[place], place};
        if (savedCorrection_ && *savedCorrection_ == name) savedCorrection_.reset();
        controller->deleteCorrection(name);
        Q_EMIT changed();
        return;
    }
}

void EqCorrectionMenuState::undoDelete() {
    if (!deleted_) return;
    const Deleted gone = *std::exchange(deleted_, std::nullopt);
    if (EqController* controller = eq()) controller->restoreCorrection(gone.correction, gone.place);
    Q_EMIT changed();
}

void EqCorrectionMenuState::revert() {
    if (EqController* controller = eq(); controller && canRevert()) controller->revertCorrection();
}

void EqCorrectionMenuState::save() {
    EqController* controller = eq();
    if (!controller || !canSave()) return;
    const QString name = model();
    controller->saveCorrection();
    tab_ = QStringLiteral("yours");
    markSaved(name);
}

void EqCorrectionMenuState::startNew() {
    const EqController* controller = eq();
    const std::optional<EqCorrection> now = correction();
    if (!controller || !now) return;
    tab_ = QStringLiteral("yours");
    namingCorrection_ = newCorrectionName(*controller, *now);
    Q_EMIT changed();
}

void EqCorrectionMenuState::saveNamed(const QString& given) {
    EqController* controller = eq();
    const QString name = given.trimmed();
    if (!controller || name.isEmpty()) {
        cancelNew();
        return;
    }
    controller->saveCorrectionAs(name);
    namingCorrection_.reset();
    markSaved(name);
}

void EqCorrectionMenuState::markSaved(const QString& name) {
    savedCorrection_ = name;
    ++saveCount_;
    savedFresh_ = true;
    if (!savedTimer_) {
        savedTimer_ = panel_->clock().makeTimer();
        savedTimer_->onTimeout = [this] {
            savedFresh_ = false;
            Q_EMIT changed();
        };
    }
    savedTimer_->start(savedMarkMs);
    Q_EMIT changed();
}

void EqCorrectionMenuState::cancelNew() {
    if (!namingCorrection_) return;
    namingCorrection_.reset();
    Q_EMIT changed();
}

void EqCorrectionMenuState::importPath(const QString& path) {
    ks::runDetached(importFile(path.isEmpty() ? std::nullopt : std::optional<QString>(path)),
                    QStringLiteral("the correction could not be imported: "));
}

void EqCorrectionMenuState::drop(const QList<QUrl>& urls) {
    setDropHover(false);
    if (urls.isEmpty()) return;
    // Only the first item counts. Whatever it is named, it is read; a non-local item fails to read.
    const QUrl& first = urls.first();
    ks::runDetached(importFile(first.isLocalFile() ? first.toLocalFile() : first.toString()),
                    QStringLiteral("the correction could not be imported: "));
}

void EqCorrectionMenuState::exportNow() {
    ks::runDetached(exportCorrection(), QStringLiteral("the correction could not be written: "));
}

void EqCorrectionMenuState::openSite() {
    if (site.isEmpty()) return;
    const QUrl address(QStringLiteral("https://") + site);
    platform::UrlOpener& browser = opener ? *opener : platform::UrlOpener::system();
    // Nothing waits for the browser. A refusal is only logged, and as the build's host may carry
    // a secret in a user part or a query, the address goes through the scrubber first.
    if (!browser.open(address))
        ks::debugLog(QStringLiteral("the correction site could not be opened: ") + scrub(address.toString()));
}

QCoro::Task<void> EqCorrectionMenuState::importFile(std::optional<QString> path) {
    // Everything this needs after a wait is held here: the menu may close, and the panel with it.
    QPointer<EqCorrectionMenuState> self(this);
    QPointer<EqPanelState> panel = panel_;
    QPointer<EqController> controller = eq();
    if (!panel || !controller) co_return;
    // The file lands on the profile edited when the import began, and only the newest import of
    // the panel lands at all.
    const QString outputId = controller->editing().id;
    const quint64 ticket = panel->startImport();
    const auto current = [&] { return panel && panel->open() && panel->isNewestImport(ticket) && controller; };

    if (!path) {
        std::function<QCoro::Task<std::optional<QString>>()> picker = pickFile;
        path = co_await picker();
        if (!path || !current()) co_return;
    }

    const QString chosen = *path;
    QFuture<FileOutcome> reading = QtConcurrent::run([chosen] { return readOffThread(chosen); });
    QFutureWatcher<FileOutcome> watcher;
    watcher.setFuture(reading);
    if (!reading.isFinished())
        co_await ks::nextSignal(&watcher, &QFutureWatcherBase::finished, std::chrono::milliseconds(readWaitMs));
    if (!current()) co_return;

    FileOutcome outcome;
    if (reading.isFinished()) outcome = reading.result();
    else outcome.failure = QStringLiteral("Reading the file took longer than 10 seconds.");
    QString note;
    if (outcome.read) {
        if (std::optional<EqCorrection> read = outcome.read->correction())
            controller->setCorrectionOf(outputId, std::move(*read));
        note = outcome.read->message();
    } else {
        ks::debugLog(QStringLiteral("the correction file could not be read: ") + scrub(outcome.failure));
        note = unreadable + outcome.why;
    }
    if (!self) co_return;
    self->importNote_ = note;
    Q_EMIT self->changed();
}

QCoro::Task<void> EqCorrectionMenuState::exportCorrection() {
    QPointer<EqCorrectionMenuState> self(this);
    const std::optional<EqCorrection> now = correction();
    if (!now) co_return;
    std::function<QCoro::Task<std::optional<QString>>(QString)> picker = pickSavePath;
    const std::optional<QString> path = co_await picker(exportFileName(*now));
    if (!path) co_return;
    std::optional<QString> failure;
    try {
        writeCorrectionFile(*path, *now);
    } catch (...) {
        failure = ks::messageOf(std::current_exception());
        ks::debugLog(QStringLiteral("the correction could not be written: ") + scrub(*failure));
    }
    if (!self) co_return;
    // A failed write is told in the menu, not only in the log: the user would think it saved.
    self->exportNote_ = failure ? std::optional<QString>(QStringLiteral("The correction could not be written: ") + *failure)
                                : std::nullopt;
    Q_EMIT self->changed();
}

} // namespace app
