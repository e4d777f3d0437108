// One keystroke in the headphone search over 5,000 models: the search, the split into pinned and
// other models and the lines, and the roles of the rows a 300-high list shows.
// Target: under 5 ms per keystroke.
#include "app/eq/ui/correction/eq_headphone_search_state.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "tests/support/gzipped.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// 5,000 models of 50 makers, one to three measurements each, with ten bells apiece.
std::shared_ptr<const app::EqHeadphones> fiveThousand() {
    static const char* const forms[] = {"over-ear", "in-ear", "earbud"};
    static const char* const labs[] = {"Lab", "Rig", "Desk"};
    Json models = Json::array();
    for (int i = 0; i < 5000; ++i) {
        Json measurements = Json::array();
        for (int m = 0; m <= i % 3; ++m) {
            Json filters = Json::array();
            for (int f = 0; f < 10; ++f) filters.insert(filters.end(), {"PK", 60 * (f + 1), 1.5, 1});
            measurements.push_back(Json::array({labs[m], nullptr, forms[(i + m) % 3], filters}));
        }
        const std::string name = "Maker " + std::to_string(i % 50) + " Model HD " + std::to_string(i);
        models.push_back(Json::array({name, measurements}));
    }
    return std::make_shared<const app::EqHeadphones>(app::EqHeadphones::parse(kstest::gzipped(Json{{"headphones", models}}.dump())));
}

void eq_headphone_keystroke(benchmark::State& state) {
    app::EqHeadphoneSearchState search;
    search.setDatabase(fiveThousand());
    search.setPinned({QStringLiteral("Maker 7 Model HD 7"), QStringLiteral("Maker 3 Model HD 4003")});
    const QString query = QStringLiteral("maker 3 hd 4");
    qsizetype typed = 0;
    for (auto _ : state) {
        typed = typed % query.size() + 1;
        search.search(query.left(typed));
        for (int row = 0; row < std::min(search.rowCount(), 8); ++row)
            for (int role = app::EqHeadphoneSearchState::KindRole; role <= app::EqHeadphoneSearchState::HeightRole; ++role)
                benchmark::DoNotOptimize(search.data(search.index(row), role));
    }
    state.counters["target_ms"] = 5;
}
BENCHMARK(eq_headphone_keystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
