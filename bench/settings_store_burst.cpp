// A burst of settings changes, as a window's close makes (some fifty values
// of options, last calculation and position), on a settings file of ordinary
// size (about 40 KB: many calculator keys). The first argument is the number
// of values set; the second says how they are saved: 0 each change at once
// (what happens without an application object), 1 one save when control
// returns to the event loop.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "platform/registry.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"

using namespace kelro;

namespace {

QByteArray OrdinaryFile()
{
    QByteArray out = "Windows Registry Editor Version 5.00\n\n";
    for (int i = 0; out.size() < 40 * 1024; ++i)
        out += "[HKEY_CURRENT_USER\\Software\\Wendmoor Software\\Kelvaro! v5.5\\Calculator " + QByteArray::number(i) +
               "]\n\"Left\"=dword:00000048\n\"Top\"=dword:00000048\n\"&Amount?:\"=hex:00,00,00,00,00,00,f0,3f\n";
    return out;
}

void BM_SetBurst(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    const bool batched = state.range(1) != 0;
    std::unique_ptr<QCoreApplication> app;
    if (batched) app = std::make_unique<QCoreApplication>(argc, argv);

    QTemporaryDir dir;
    const QString file = dir.path() + "/registry.reg";
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(OrdinaryFile()) < 0) {
            state.SkipWithError("cannot write the settings file");
            return;
        }
    }
    TRegistry registry(file);
    registry.Load();
    TStRegIni ini(registry);
    ini.SetCurSubKey(ProductKey + "\\Bond Calculator 1");
    const int values = int(state.range(0));
    uint32_t round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < values; ++i) ini.WriteInteger("Value " + QString::number(i), int32_t(round + i));
        if (batched) QCoreApplication::processEvents();
    }
    state.counters["saves"] = benchmark::Counter(registry.SaveCount(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SetBurst)->ArgNames({"values", "batched"})->ArgsProduct({{50}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
