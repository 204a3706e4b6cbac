// Reading a settings file: the cost must follow the file's size whatever its
// shape. Each shape is run at 256 KB, 512 KB and 1 MB; the time per byte
// should stay flat across the three.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "platform/registry.h"

using namespace kelro;

namespace {

const QByteArray kHeader = "Windows Registry Editor Version 5.00\n\n";

QByteArray Repeat(const QByteArray& unit, qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
}

// The shapes, by the benchmark's first argument.
QByteArray Shape(int shape, qsizetype bytes)
{
    QByteArray out = kHeader;
    switch (shape) {
    case 0:  // an ordinary file: product key, printer key, calculator keys
        for (int i = 0; out.size() < bytes; ++i)
            out += "[HKEY_CURRENT_USER\\Software\\Wendmoor Software\\Kelvaro! v5.5\\Calculator " +
                   QByteArray::number(i) + "]\n\"Left\"=dword:00000048\n\"Top\"=dword:00000048\n"
                   "\"Annual &Rate? (%):\"=hex:00,00,00,00,00,00,20,40\n\"Preparer\"=\"Pat Doe\"\n";
        break;
    case 1:  // one key as deep as the file allows
        out += "[HKEY_CURRENT_USER\\" + Repeat("a\\", bytes).chopped(1) + "]\n\"v\"=dword:00000001\n";
        break;
    case 2:  // keys 2,000 levels deep, each spelled in full
        for (int i = 0; out.size() < bytes; ++i)
            out += "[HKEY_CURRENT_USER\\" + Repeat("b\\", 4000).chopped(1) + QByteArray::number(i) +
                   "]\n\"v\"=dword:00000002\n";
        break;
    case 3:  // one key holding every value
        out += "[HKEY_CURRENT_USER\\Many]\n";
        for (int i = 0; out.size() < bytes; ++i)
            out += "\"value " + QByteArray::number(i) + "\"=dword:00000001\n";
        break;
    case 4:  // sibling keys
        for (int i = 0; out.size() < bytes; ++i) out += "[HKEY_CURRENT_USER\\Wide\\k" + QByteArray::number(i) + "]\n";
        break;
    default:  // one binary value over continued lines
        out += "[HKEY_CURRENT_USER\\Bin]\n\"b\"=hex:" + Repeat("0f,\\\n  ", bytes) + "0f\n";
        break;
    }
    return out;
}

void BM_RegistryLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/registry.reg";
    const QByteArray bytes = Shape(int(state.range(0)), state.range(1));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the settings file");
            return;
        }
    }
    for (auto _ : state) {
        TRegistry registry(file);
        registry.Load();
        if (!registry.LoadProblem().isEmpty()) {
            state.SkipWithError(registry.LoadProblem().toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(registry.KeyExists("Wide"));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_RegistryLoad)
    ->ArgNames({"shape", "bytes"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {256 << 10, 512 << 10, 1 << 20}})
    ->Unit(benchmark::kMillisecond);

// Writing the whole tree back, as every change does.
void BM_RegistryText(benchmark::State& state)
{
    TRegistry registry;
    registry.FromText(QString::fromUtf8(Shape(int(state.range(0)), 1 << 20)));
    for (auto _ : state) benchmark::DoNotOptimize(registry.ToText());
}
BENCHMARK(BM_RegistryText)->ArgName("shape")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace
