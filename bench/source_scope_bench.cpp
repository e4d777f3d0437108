// The picture of the source scope that the switcher and the source menu rebuild on every change:
// 20 connected servers of 50 libraries each (1,000 library rows), two more servers offline with
// their failures and addresses, and a selection of half the libraries. The target is at most 1 ms.
#include "app/sources/server_source.h"
#include "app/ui/shell/scope/scope_model.h"
#include "bench/bench_watch.h"
#include "tests/support/fake_backend.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int serverCount = 20;
constexpr int librariesPerServer = 50;

struct Scope {
    std::vector<std::unique_ptr<app::ServerSource>> servers;
    app::ScopeInput input;

    Scope() {
        ksbench::application("bench_source_scope");
        app::TextSet selected;
        for (int s = 0; s < serverCount + 2; ++s) {
            app::SavedServer saved;
            saved.tag = app::SavedServer::tagFor(s + 1);
            saved.id = QStringLiteral("jellyfin:") + saved.tag;
            saved.kind = s % 3 == 0 ? QStringLiteral("plex") : QStringLiteral("jellyfin");
            saved.name = QStringLiteral("Server %1").arg(s);
            saved.url = QStringLiteral("https://user:pw@server%1.example:8096/path?api_key=k").arg(s);
            auto source = std::make_unique<app::ServerSource>(saved);
            if (s >= serverCount) {
                source->setBackend(app::OwnedBackend(), QDateTime::currentDateTime());
                source->setError(QStringLiteral("Could not connect: Connection refused (errno = 1225)"));
            } else {
                source->setBackend(app::OwnedBackend(new kstest::FakeBackend(saved.id, saved.name)));
                for (int l = 0; l < librariesPerServer; ++l) {
                    const QString id = saved.tag + QStringLiteral("~%1").arg(l);
                    input.libraries.append({id, QStringLiteral("Library %1 of %2").arg(l).arg(s)});
                    if (l % 2 == 0) selected.insert(id);
                }
            }
            input.servers.append(source.get());
            servers.push_back(std::move(source));
        }
        input.selection = selected;
        input.displayName = QStringLiteral("Server 0");
        input.reading = [](const QString& tag) { return tag == QLatin1String("s3"); };
    }
};

void scopeModelOf(benchmark::State& state) {
    static Scope scope;
    for (auto _ : state) {
        app::ScopeModel model = app::ScopeModel::of(scope.input);
        benchmark::DoNotOptimize(model);
    }
    state.counters["rows"] = double(app::ScopeModel::of(scope.input).sources.size());
}
BENCHMARK(scopeModelOf)->Unit(benchmark::kMicrosecond);

// What one rebuild of the long menu and the switcher costs on top: the summary and the groups.
void scopeSummaryAndGroups(benchmark::State& state) {
    static Scope scope;
    const app::ScopeModel model = app::ScopeModel::of(scope.input);
    const QSet<QString> open = app::defaultExpanded(model.servers, model.sources);
    for (auto _ : state) {
        app::TriggerSummary summary = model.summary();
        QList<app::GroupView> groups = app::buildGroups(model.servers, model.sources, open, QString());
        benchmark::DoNotOptimize(summary);
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(scopeSummaryAndGroups)->Unit(benchmark::kMicrosecond);

} // namespace
