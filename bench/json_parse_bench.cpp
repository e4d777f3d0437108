// Reading JSON texts from outside with one object of many members: a Subsonic answer whose one
// object has 200,000 members (read as the source reads its answers on the UI thread and on its
// workers), the same object of 80,000 and 200,000 members through the bounded parser alone, and a
// shortcuts file of 40,000 keys as the import reads it. The figure is the time of one read.
#include "app/backends/subsonic/subsonic_request.h"
#include "app/commands/app_command.h"
#include "ks_core/base/bounded_json.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

namespace {

// `{"m0":0,"m1":1,…}` with `members` members.
QByteArray wideObject(int members) {
    QByteArray text = "{";
    for (int i = 0; i < members; ++i) {
        if (i > 0) text += ',';
        text += "\"m" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    return text + "}";
}

void BM_BoundedParseOfAWideObject(benchmark::State& state) {
    const QByteArray text = wideObject(int(state.range(0)));
    for (auto _ : state) {
        const nlohmann::ordered_json value = ks::BoundedJson::parse(text);
        if (value.size() != std::size_t(state.range(0))) state.SkipWithError("members were lost");
        benchmark::DoNotOptimize(value);
    }
    state.counters["members"] = double(state.range(0));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_BoundedParseOfAWideObject)->Arg(80'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SubsonicAnswerWith200000Members(benchmark::State& state) {
    const QByteArray body = R"({"subsonic-response":{"status":"ok","version":"1.16.1","wide":)" + wideObject(200'000) + "}}";
    for (auto _ : state) {
        const nlohmann::ordered_json envelope =
            app::subsonic::envelopeOf(app::subsonic::parseAnswer(body, "application/json"));
        if (envelope.at("wide").size() != 200'000) state.SkipWithError("members were lost");
        benchmark::DoNotOptimize(envelope);
    }
    state.counters["bytes"] = double(body.size());
}
BENCHMARK(BM_SubsonicAnswerWith200000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShortcutsFileOf40000Keys(benchmark::State& state) {
    QByteArray text = R"({"format":"kestrand-commands","schema":1,"app":"Kestrand","keys":{)";
    for (int i = 0; i < 40'000; ++i) {
        if (i > 0) text += ',';
        text += "\"command.unknown" + QByteArray::number(i) + "\":[\"Ctrl+K\"]";
    }
    text += "}}";
    const QString file = QString::fromUtf8(text);
    for (auto _ : state) {
        const std::optional<app::Keymap> keymap = app::decodeCommandsFile(file);
        if (!keymap) state.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(keymap);
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ShortcutsFileOf40000Keys)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
