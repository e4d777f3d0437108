// Every QML file of the program compiles in a real engine, and every QML module the program loads
// is there: the modules its files import, what those modules import and depend on in turn, and the
// implementation modules they load by themselves (Qt's own dialogs load theirs when the desktop
// offers none, and those import more modules). Each module must come from a package that
// deps/debian-packages.txt lists, so that a machine set up from that list runs every screen.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include "tests/support/app_qml_plugin.h"

#include <memory>
#include <optional>

namespace {

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The modules a QML text imports by name (a quoted import is a folder of the same module).
QStringList importsOf(const QString& text) {
    static const QRegularExpression line(QStringLiteral(R"(^\s*import\s+([A-Za-z_][\w.]*))"),
                                         QRegularExpression::MultilineOption);
    QStringList modules;
    for (auto match = line.globalMatch(text); match.hasNext();) modules.append(match.next().captured(1));
    return modules;
}

// The modules the program loads, found by following imports from its own QML files.
class ModuleWalk {
public:
    ModuleWalk(QQmlEngine& engine, QString style) : style_(std::move(style)) {
        for (QString path : engine.importPathList()) {
            if (path.startsWith(QStringLiteral("qrc:"))) path = path.mid(3);
            while (path.endsWith(u'/')) path.chop(1);
            paths_.append(path);
        }
    }

    void need(const QString& uri, const QString& by) {
        if (neededBy_.contains(uri)) return;
        neededBy_.insert(uri, by);
        pending_.append(uri);
    }
    void run() {
        while (!pending_.isEmpty()) visit(pending_.takeFirst());
    }

    const QMap<QString, QString>& neededBy() const { return neededBy_; }
    const QMap<QString, QString>& folders() const { return folders_; }

private:
    std::optional<QString> folderOf(const QString& uri) const {
        const QString relative = QString(uri).replace(u'.', u'/');
        for (const QString& path : paths_) {
            const QString folder = path + u'/' + relative;
            if (QFileInfo::exists(folder + QStringLiteral("/qmldir"))) return folder;
        }
        return std::nullopt;
    }

    void visit(const QString& uri) {
        const std::optional<QString> folder = folderOf(uri);
        if (!folder) return; // the engine's check below names it
        folders_.insert(uri, *folder);
        const QString qmldir = readText(*folder + QStringLiteral("/qmldir"));
        const QString by = QStringLiteral("%1 (%2/qmldir)").arg(uri, *folder);
        for (const QString& raw : qmldir.split(u'\n')) {
            const QStringList words = raw.simplified().split(u' ', Qt::SkipEmptyParts);
            if (words.size() < 2) continue;
            if (words[0] == QStringLiteral("import") || words[0] == QStringLiteral("depends")) {
                need(words[1], by);
            } else if (words[0] == QStringLiteral("optional") && words.size() > 2 && words[1] == QStringLiteral("import")) {
                // Of the optional styles, the one in use is loaded.
                if (words[2] == QStringLiteral("QtQuick.Controls.") + style_) need(words[2], by);
            } else if (words.last().endsWith(QStringLiteral(".qml"))) {
                const QString file = words.last();
                // A file for another style is never loaded.
                if (file.contains(u'+') && !file.contains(QStringLiteral("+") + style_ + u'/')) continue;
                for (const QString& module : importsOf(readText(*folder + u'/' + file)))
                    need(module, QStringLiteral("%1 (%2/%3)").arg(uri, *folder, file));
            }
        }
        // Implementation modules in the module's own folder, which it loads by itself.
        QDirIterator below(*folder, {QStringLiteral("qmldir")}, QDir::Files, QDirIterator::Subdirectories);
        while (below.hasNext()) {
            const QString found = below.next();
            const QString module = readText(found).section(u'\n', 0, 0).simplified().section(u' ', 1, 1);
            const QString part = module.mid(uri.size() + 1);
            if (module.startsWith(uri + u'.') && !part.contains(u'.') && part.endsWith(QStringLiteral("impl")))
                need(module, QStringLiteral("%1, which loads it").arg(uri));
        }
    }

    QString style_;
    QStringList paths_;
    QMap<QString, QString> neededBy_;
    QMap<QString, QString> folders_;
    QStringList pending_;
};

QSet<QString> listedPackages() {
    QSet<QString> listed;
    const QString text = readText(QStringLiteral(KS_TEST_DATA_DIR "/../../deps/debian-packages.txt"));
    for (const QString& line : text.split(u'\n')) {
        const QString name = line.section(u'#', 0, 0).trimmed();
        if (!name.isEmpty()) listed.insert(name);
    }
    return listed;
}

// The package that installed each file, from dpkg's records.
QMap<QString, QString> packagesOf(const QStringList& files) {
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + files);
    dpkg.waitForFinished(60'000);
    QMap<QString, QString> owners;
    for (const QString& line : QString::fromUtf8(dpkg.readAllStandardOutput()).split(u'\n')) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon < 0 || line.startsWith(QStringLiteral("diversion"))) continue;
        owners.insert(line.mid(colon + 2).trimmed(), line.left(colon).section(u':', 0, 0).section(u',', 0, 0).trimmed());
    }
    return owners;
}

} // namespace

TEST(QmlModules, everyFileOfTheProgramCompilesAndEveryModuleItLoadsIsInstalledFromTheListedPackages) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));

    // The style the stock controls load: it decides which of their files and styles are used.
    {
        QQmlComponent controls(&engine);
        controls.setData("import QtQuick.Controls\nControl {}\n", QUrl(QStringLiteral("controls.qml")));
        std::unique_ptr<QObject> made(controls.create());
        ASSERT_TRUE(made) << controls.errorString().toStdString();
    }
    const QString style = QQuickStyle::name().isEmpty() ? QStringLiteral("Basic") : QQuickStyle::name();

    ModuleWalk walk(engine, style);
    QStringList files;
    for (QDirIterator it(QStringLiteral(":/Kestrand"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files.append(it.next());
    ASSERT_GT(files.size(), 200) << "the program's QML files are not in the resources";
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        for (const QString& module : importsOf(readText(file))) walk.need(module, file);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file), QQmlComponent::PreferSynchronous);
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    }
    walk.run();
    ASSERT_TRUE(walk.neededBy().contains(QStringLiteral("QtQuick.Dialogs.quickimpl")));

    for (auto it = walk.neededBy().cbegin(); it != walk.neededBy().cend(); ++it) {
        QQmlComponent probe(&engine);
        probe.setData(QStringLiteral("import %1\nimport QtQml\nQtObject {}\n").arg(it.key()).toUtf8(), QUrl(QStringLiteral("probe.qml")));
        EXPECT_TRUE(probe.isReady()) << it.key().toStdString() << ", needed by " << it.value().toStdString() << ": "
                                     << probe.errorString().toStdString();
    }

    // Each module outside the program's own resources comes from a listed package.
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg")).isEmpty()) GTEST_SKIP() << "no dpkg here to say which package holds a module";
    QStringList qmldirs;
    for (const QString& folder : walk.folders())
        if (!folder.startsWith(u':')) qmldirs.append(QFileInfo(folder + QStringLiteral("/qmldir")).canonicalFilePath());
    const QMap<QString, QString> owners = packagesOf(qmldirs);
    const QSet<QString> listed = listedPackages();
    ASSERT_FALSE(listed.isEmpty());
    for (auto it = walk.folders().cbegin(); it != walk.folders().cend(); ++it) {
        if (it.value().startsWith(u':')) continue;
        const QString owner = owners.value(QFileInfo(it.value() + QStringLiteral("/qmldir")).canonicalFilePath());
        EXPECT_TRUE(listed.contains(owner)) << it.key().toStdString() << " (needed by " << walk.neededBy().value(it.key()).toStdString()
                                            << ") comes from " << (owner.isEmpty() ? "no package" : owner.toStdString())
                                            << ", which deps/debian-packages.txt does not list";
    }
}
