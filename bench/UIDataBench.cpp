// CUIData's SetData, GetDataString and GetDataShared next to the same
// operations on SharedMapBag (bench/SharedMapBag.h: the same data model, a
// map behind a shared pointer in a library of its own; the floor), and on a
// plain std::map keyed by std::string in the bench itself. Every iteration
// works on the next of a request's 16 keys, the values a mix of short and
// long strings. GetDataShared's plain-map counterpart hands out a shared_ptr
// stored under the key, since sharing, not copying, is what it does. The
// shared-map floor runs a second time as its A/A copy, on the library's second
// copy of the bag (bench/Benchmarks.h).

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/Benchmarks.h"
#include "bench/SharedMapBag.h"
#include "norvane_base/UIData.h"

namespace {

struct Entry {
    const char* key;
    const char* value;
};

const Entry kEntries[] = {
    {"_CALL_METHOD", "method-process-request"},
    {"_SPECIFY_PLUGIN", "uidata_plugin_quote_panel_07"},
    {"_CALL_ADDPARAM", "{\"code\":\"600000\",\"market\":1}"},
    {"_CALL_MODULE", "quote"},
    {"module_name", "FrameTunnel"},
    {"request_id", "1042"},
    {"instrument", "600000.SH"},
    {"exchange", "SSE"},
    {"price", "10.235"},
    {"volume", "1200"},
    {"side", "buy"},
    {"account", "A0000123456"},
    {"panel", "uidata_plugin_order_panel"},
    {"timestamp", "2026-12-22T18:00:00.000"},
    {"status", "ok"},
    {"window_title", "Level 2 quote, 600000"},
};
constexpr size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];
const char* const kSharedKeys[] = {"_TASKITEM_DATA", "_HANDLE_RESULT", "_RESULT_PARAM_TASKITEM", "panel_state"};
constexpr size_t kSharedCount = sizeof kSharedKeys / sizeof kSharedKeys[0];

struct Strings {
    std::vector<std::string> keys, values, sharedKeys;
    Strings() {
        for (const Entry& entry : kEntries) {
            keys.push_back(entry.key);
            values.push_back(entry.value);
        }
        sharedKeys.assign(std::begin(kSharedKeys), std::end(kSharedKeys));
    }
};

const Strings& Data() {
    static const Strings strings;
    return strings;
}

// A bag (CUIData or SharedMapBag) with the request's entries and four nested
// bags; FilledMap below holds the same strings.
template <typename Bag>
struct FilledBag {
    Bag bag;
    Bag nested[kSharedCount];
    FilledBag() {
        for (size_t i = 0; i < kEntryCount; ++i) bag.SetData(Data().keys[i], Data().values[i]);
        for (size_t i = 0; i < kSharedCount; ++i) bag.SetDataShared(Data().sharedKeys[i], nested[i]);
    }
};

using PlainMap = std::map<std::string, std::string>;
using SharedMap = std::map<std::string, std::shared_ptr<PlainMap>>;

PlainMap FilledMap() {
    PlainMap map;
    for (size_t i = 0; i < kEntryCount; ++i) map[Data().keys[i]] = Data().values[i];
    return map;
}

template <typename Bag>
void SetDataBag(benchmark::State& state) {
    FilledBag<Bag> filled;
    size_t i = 0;
    for (auto _ : state) {
        filled.bag.SetData(Data().keys[i], Data().values[i]);
        i = (i + 1) % kEntryCount;
    }
}

void SetDataMap(benchmark::State& state) {
    PlainMap map = FilledMap();
    size_t i = 0;
    for (auto _ : state) {
        map[Data().keys[i]] = Data().values[i];
        i = (i + 1) % kEntryCount;
    }
    benchmark::DoNotOptimize(map);
}

template <typename Bag>
void GetDataStringBag(benchmark::State& state) {
    const FilledBag<Bag> filled;
    size_t i = 0;
    for (auto _ : state) {
        std::string value = filled.bag.GetDataString(Data().keys[i]);
        benchmark::DoNotOptimize(value);
        i = (i + 1) % kEntryCount;
    }
}

void GetDataStringMap(benchmark::State& state) {
    const PlainMap map = FilledMap();
    size_t i = 0;
    for (auto _ : state) {
        const auto found = map.find(Data().keys[i]);
        std::string value = found != map.end() ? found->second : std::string();
        benchmark::DoNotOptimize(value);
        i = (i + 1) % kEntryCount;
    }
}

template <typename Bag>
void GetDataSharedBag(benchmark::State& state) {
    const FilledBag<Bag> filled;
    Bag out;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filled.bag.GetDataShared(Data().sharedKeys[i], out));
        i = (i + 1) % kSharedCount;
    }
}

void GetDataSharedMap(benchmark::State& state) {
    SharedMap map;
    for (size_t i = 0; i < kEntryCount; ++i) map[Data().keys[i]];
    for (const std::string& key : Data().sharedKeys) map[key] = std::make_shared<PlainMap>();
    std::shared_ptr<PlainMap> out;
    size_t i = 0;
    for (auto _ : state) {
        const auto found = map.find(Data().sharedKeys[i]);
        if (found != map.end()) out = found->second;
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kSharedCount;
    }
}

}  // namespace

namespace bench {

void RegisterUIDataBenchmarks() {
    using SharedMapBagOfCopy = SharedMapBagCopy<kControl>;
    benchmark::RegisterBenchmark("uidata/SetData/ours", &SetDataBag<CUIData>);
    benchmark::RegisterBenchmark("uidata/SetData/floor-shared", &SetDataBag<SharedMapBag>);
    benchmark::RegisterBenchmark("uidata/SetData/floor-map", &SetDataMap);
    benchmark::RegisterBenchmark("uidata/SetData/floor-shared-copy", &SetDataBag<SharedMapBagOfCopy>);
    benchmark::RegisterBenchmark("uidata/GetDataString/ours", &GetDataStringBag<CUIData>);
    benchmark::RegisterBenchmark("uidata/GetDataString/floor-shared", &GetDataStringBag<SharedMapBag>);
    benchmark::RegisterBenchmark("uidata/GetDataString/floor-map", &GetDataStringMap);
    benchmark::RegisterBenchmark("uidata/GetDataString/floor-shared-copy", &GetDataStringBag<SharedMapBagOfCopy>);
    benchmark::RegisterBenchmark("uidata/GetDataShared/ours", &GetDataSharedBag<CUIData>);
    benchmark::RegisterBenchmark("uidata/GetDataShared/floor-shared", &GetDataSharedBag<SharedMapBag>);
    benchmark::RegisterBenchmark("uidata/GetDataShared/floor-map", &GetDataSharedMap);
    benchmark::RegisterBenchmark("uidata/GetDataShared/floor-shared-copy", &GetDataSharedBag<SharedMapBagOfCopy>);
}

}  // namespace bench
