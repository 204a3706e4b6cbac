// Start-up: from starting the program until its main window is first
// painted, beside a plain Qt program that shows a window of the same make (a
// menu bar, 33 buttons in five panels, a status bar) and does nothing else.
// Each start is a process of its own (this program started again in the
// role of the one or the other), offscreen; a first start has a home folder
// of its own, empty, a warm start the folder an earlier start left. Every
// iteration starts both programs one after the other; the counters give the
// medians of each side's wall and processor time (the children's, from the
// kernel) and the ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "amortization/loan_db/loan_db_hooks.h"
#include "app/calculator_modules.h"
#include "bench/loop_ratio.h"
#include "shell/kelro55_main.h"
#include "shell/main_true.h"
#include "shell/shell_dialog_hooks.h"

extern char** environ;

using namespace kelro;

namespace {

// Ends the process the moment the window it watches is first painted; or,
// orderly, ends the event loop there.
class ExitOnFirstPaint : public QObject {
public:
    explicit ExitOnFirstPaint(bool orderly) : orderly_(orderly) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (!orderly_)
                std::_Exit(0);
            QCoreApplication::quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool orderly_;
};

// The program's own start, as its main() goes, up to the first paint. An
// orderly end also counts the run, as quitting the program does, so that
// the next start is not a first one.
int RunProgram(int argc, char** argv, bool orderly)
{
    TApplication app(argc, argv);
    SetApplicationNames();
    RegisterShellDialogs();
    RegisterLoanDatabaseHooks();
    TGlobalClasses globals;
    RegisterBuiltCalculatorModules();
    ShowLowResolutionNotice(SettingsStore(), QGuiApplication::primaryScreen()->geometry().width());
    int code = 0;
    {
        TfrmKelroMain main;
        ExitOnFirstPaint exit(orderly);
        main.installEventFilter(&exit);
        main.show();
        code = QApplication::exec();
    }
    globals.Finish();
    return code;
}

// The plain program: a window of the same make and nothing behind it.
int RunPlain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* menu : {"&File", "&Calculators", "&Schedules", "&Advisors", "&Preferences", "&Windows", "&Help"})
        window.menuBar()->addMenu(menu)->addAction("Item");
    auto* central = new QWidget(&window);
    auto* grid = new QGridLayout(central);
    const int perPanel[] = {7, 6, 7, 5, 8};
    for (int panel = 0; panel < 5; ++panel) {
        auto* box = new QWidget(central);
        auto* column = new QVBoxLayout(box);
        column->addWidget(new QLabel(QString("Panel %1").arg(panel), box));
        for (int k = 0; k < perPanel[panel]; ++k)
            column->addWidget(new QPushButton(QString("Button %1").arg(k), box));
        grid->addWidget(box, panel / 3, panel % 3);
    }
    window.setCentralWidget(central);
    for (int k = 0; k < 3; ++k)
        window.statusBar()->addWidget(new QLabel(QString("Panel %1").arg(k)));
    ExitOnFirstPaint exit(false);
    window.installEventFilter(&exit);
    window.show();
    return QApplication::exec();
}

struct Start {
    double wallMs = 0, cpuMs = 0;
};

// Starts this program in a role with `home` as the home folder and waits
// for it; its wall time and the processor time the kernel counts for it.
Start StartChild(const char* role, const QString& home)
{
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.rfind("HOME=", 0) != 0 && v.rfind("XDG_", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(v);
    }
    const std::string h = home.toStdString();
    env.push_back("HOME=" + h);
    env.push_back("XDG_CONFIG_HOME=" + h + "/.config");
    env.push_back("XDG_DATA_HOME=" + h + "/.local/share");
    env.push_back("XDG_CACHE_HOME=" + h + "/.cache");
    env.push_back("XDG_RUNTIME_DIR=" + h + "/run");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string arg0 = self, arg1 = role;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    Start s;
    s.wallMs = std::chrono::duration<double, std::milli>(end - begin).count();
    s.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        s.wallMs = -1;
    return s;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void CompareStarts(benchmark::State& state, bool first)
{
    QTemporaryDir warm;
    const QString home = warm.path();
    if (!first)
        StartChild("--program-and-quit", home); // the first run, ended orderly, before timing
    std::vector<double> wall, cpu, plainWall, plainCpu;
    for (auto _ : state) {
        QTemporaryDir fresh;
        const Start program = StartChild("--program", first ? fresh.path() : home);
        QTemporaryDir plainHome;
        const Start plain = StartChild("--plain", plainHome.path());
        if (program.wallMs < 0 || plain.wallMs < 0) {
            state.SkipWithError("a start did not end at its first paint");
            return;
        }
        state.SetIterationTime(program.wallMs / 1e3);
        wall.push_back(program.wallMs);
        cpu.push_back(program.cpuMs);
        plainWall.push_back(plain.wallMs);
        plainCpu.push_back(plain.cpuMs);
    }
    state.counters["ms"] = Median(wall);
    state.counters["plain_ms"] = Median(plainWall);
    state.counters["ratio"] = Median(wall) / Median(plainWall);
    state.counters["cpu_ms"] = Median(cpu);
    state.counters["plain_cpu_ms"] = Median(plainCpu);
    state.counters["cpu_ratio"] = Median(cpu) / Median(plainCpu);
}

void BM_FirstStart(benchmark::State& state) { CompareStarts(state, true); }
void BM_WarmStart(benchmark::State& state) { CompareStarts(state, false); }

} // namespace

BENCHMARK(BM_FirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_WarmStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--program") == 0)
        return RunProgram(argc, argv, false);
    if (argc > 1 && std::strcmp(argv[1], "--program-and-quit") == 0)
        return RunProgram(argc, argv, true);
    if (argc > 1 && std::strcmp(argv[1], "--plain") == 0)
        return RunPlain(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    return kelro::bench::RunWithLoopRatios(argc, argv);
}
