// Opening the settings store at start-up on a large settings file: read the
// file, run the first-run defaults (each one saves the whole file) and read
// every value. The argument is the shape: 0 an ordinary file of many
// calculator keys, 1 one key as deep as the file allows, 2 one key with every
// value.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "platform/registry.h"
#include "shell/settings_store.h"

using namespace kelro;

namespace {

QByteArray Shape(int shape, qsizetype bytes)
{
    QByteArray out = "Windows Registry Editor Version 5.00\n\n";
    switch (shape) {
    case 0:
        for (int i = 0; out.size() < bytes; ++i)
            out += "[HKEY_CURRENT_USER\\Software\\Wendmoor Software\\Kelvaro! v5.5\\Calculator " +
                   QByteArray::number(i) + "]\n\"Left\"=dword:00000048\n\"Top\"=dword:00000048\n";
        break;
    case 1:
        out += "[HKEY_CURRENT_USER\\";
        while (out.size() < bytes) out += "a\\";
        out += "a]\n";
        break;
    default:
        out += "[HKEY_CURRENT_USER\\Software\\Wendmoor Software\\Kelvaro! v5.5]\n";
        for (int i = 0; out.size() < bytes; ++i) out += "\"value " + QByteArray::number(i) + "\"=dword:00000001\n";
        break;
    }
    return out;
}

void BM_OpenSettingsStore(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/registry.reg";
    const QByteArray bytes = Shape(int(state.range(0)), 1 << 20);
    TStoreEnvironment env;
    env.DocumentsFolder = dir.path() + "/Documents";
    env.AppDataFolder = dir.path() + "/AppData";
    env.RegisteredOwner = [] { return QString("Pat Doe"); };
    env.RegisteredOrganization = [] { return QString(); };
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file + ".bak");
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the settings file");
            break;
        }
        f.close();
        state.ResumeTiming();
        TRegistry registry(file);
        registry.Load();
        TStRegIniEx store(registry, env);
        benchmark::DoNotOptimize(store.Preparer());
    }
}
BENCHMARK(BM_OpenSettingsStore)->ArgName("shape")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
