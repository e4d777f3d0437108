// A child process for the secret store tests: runs operations of the desktop secret store, in
// order, in the environment it was given (a private session bus) and prints what happened:
//   secret_store_probe <support folder> [read <key> | write <key> <value> | remove <key> | churn <key> <count>]...
// "churn" writes the key <count> times with the values "1", "2", ... and a line "ok" at the end
// (a test kills it on the way).
// Lines: "value <text>" or "none" for a read, "ok" for a write or removal, "notice <text>" when
// the store says one, "error <message>" when an operation fails (the rest are not run), and
// last "service yes|no".
#include "platform/linux/desktop_secret_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// As for the test executables, plus the Secret Service client libraries, which keep their
// connections and types to the end of the process by design.
extern "C" const char* __asan_default_options() {
    return "halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libgio-2.0\n"
           "leak:libsecret-1\n"
           "leak:libqt6keychain\n"
           "leak:QtDBus\n";
}
#endif

namespace {

QTextStream out(stdout);

QCoro::Task<int> run(platform::DesktopSecretStore& store, QStringList arguments) {
    for (qsizetype at = 2; at < arguments.size();) {
        const QString operation = arguments[at], key = arguments.value(at + 1);
        try {
            if (operation == QStringLiteral("read")) {
                const std::optional<QString> value = co_await store.read(key);
                out << (value ? QStringLiteral("value ") + *value : QStringLiteral("none")) << '\n';
                at += 2;
            } else if (operation == QStringLiteral("write")) {
                co_await store.write(key, arguments.value(at + 2));
                out << "ok\n";
                at += 3;
            } else if (operation == QStringLiteral("churn")) {
                const int count = arguments.value(at + 2).toInt();
                for (int n = 1; n <= count; ++n) co_await store.write(key, QString::number(n));
                out << "ok\n";
                at += 3;
            } else if (operation == QStringLiteral("remove")) {
                co_await store.remove(key);
                out << "ok\n";
                at += 2;
            } else {
                out << "error unknown operation " << operation << '\n';
                co_return 2;
            }
        } catch (const platform::SecretStoreError& failure) {
            out << "error " << failure.message() << '\n';
            co_return 1;
        }
    }
    out << "service " << (store.usesSecretService().value_or(false) ? "yes" : "no") << '\n';
    co_return 0;
}

QCoro::Task<void> drive(platform::DesktopSecretStore& store, QStringList arguments, int& code, bool& done, QEventLoop& loop) {
    code = co_await run(store, arguments);
    done = true;
    loop.quit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fputs("usage: secret_store_probe <support folder> [read|write|remove <key> [value]]...\n", stderr);
        return 2;
    }
    platform::DesktopSecretStore store(QStringLiteral("Kestrand"), QDir(arguments[1]).filePath(QStringLiteral("secrets.json")),
                                       [](const QString& line) { QTextStream(stderr) << line << '\n'; });
    QObject::connect(&store, &platform::SecretStore::unprotected, [](const QString& notice) { out << "notice " << notice << '\n'; });
    int code = 3;
    bool done = false;
    QEventLoop loop;
    auto task = drive(store, arguments, code, done, loop);
    if (!done) {
        QTimer::singleShot(90000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) out << "error the operation did not end within 90 s\n";
    out.flush();
    return code;
}
