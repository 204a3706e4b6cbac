// A refusal said beside its field in a window as crowded as the largest
// calculator page: 40 labelled money fields in two columns, a row of twelve
// buttons and a status bar. Each round a field takes text it refuses and the
// reason is placed where it covers no control.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <vector>

#include "platform/entry_fields.h"
#include "platform/refusal_note.h"

using namespace kelro;

namespace {

struct CrowdedWindow {
    QWidget window;
    std::vector<TEntryField*> fields;

    CrowdedWindow()
    {
        auto* top = new QVBoxLayout(&window);
        auto* grid = new QGridLayout;
        top->addLayout(grid);
        for (int k = 0; k < 40; ++k) {
            auto* field = new TNumericField(QString("oedAmount%1").arg(k), FieldType::Double, "$###,###,###.##",
                                            &window);
            auto* label = new QLabel(QString("Amount number %1?:").arg(k + 1), &window);
            label->setBuddy(field);
            grid->addWidget(label, k % 20, (k / 20) * 2);
            grid->addWidget(field, k % 20, (k / 20) * 2 + 1);
            fields.push_back(field);
        }
        auto* buttons = new QHBoxLayout;
        top->addLayout(buttons);
        for (int k = 0; k < 12; ++k)
            buttons->addWidget(new QPushButton(QString("Button %1").arg(k + 1), &window));
        top->addWidget(new QStatusBar(&window));
        window.show();
        QApplication::processEvents();
    }
};

void BM_RefusalSaidInACrowdedWindow(benchmark::State& state)
{
    CrowdedWindow w;
    TEntryField* field = w.fields[25];
    for (auto _ : state) {
        field->setText("12x");
        field->setModified(true);
        benchmark::DoNotOptimize(field->Commit());
        benchmark::DoNotOptimize(ShownRefusal(&w.window));
    }
}
BENCHMARK(BM_RefusalSaidInACrowdedWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
