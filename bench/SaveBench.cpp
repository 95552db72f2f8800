// The cost of the save data on the frame thread: a checked read (the checksum's 34 keys) and a coin
// write (the balance, its signature and one atomic write of the store, flushed to the disk), as a
// round makes per kill.
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh save in a temporary home for the life of the object.
class TemporarySave {
public:
    TemporarySave() {
        std::string pattern = (fs::temp_directory_path() / "kovra-savebench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            _home = pattern;
        }
        ::setenv("KOVRA_HOME", _home.c_str(), 1);
        kovra::UserDefault::destroyInstance();
        kovra::FileUtils::destroyInstance();
        app.checkSaveOnRead = true;
        app.initialiseSaveFile();
    }
    ~TemporarySave() {
        kovra::UserDefault::destroyInstance();
        kovra::FileUtils::destroyInstance();
        fs::remove_all(_home);
    }

    AppDelegate app;

private:
    std::string _home;
};

void BM_CheckedRead(benchmark::State& state) {
    TemporarySave save;
    for (auto _ : state) {
        benchmark::DoNotOptimize(save.app.checkIntegrity(false));
    }
}
BENCHMARK(BM_CheckedRead);

void BM_AddCoins(benchmark::State& state) {
    TemporarySave save;
    for (auto _ : state) {
        benchmark::DoNotOptimize(save.app.addToCoins(1, true));
    }
}
BENCHMARK(BM_AddCoins)->Unit(benchmark::kMicrosecond);

} // namespace
