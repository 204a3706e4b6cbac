#include "shell/calculator_module.h"

#include <QAction>
#include <QMenu>

namespace kelro {

namespace {
std::array<TCalculatorModule, CalculatorCount>& Modules()
{
    static std::array<TCalculatorModule, CalculatorCount> modules{};
    return modules;
}

int Slot(TCalculatorId id) { return static_cast<int>(id) - 1; }
bool InRange(TCalculatorId id) { return Slot(id) >= 0 && Slot(id) < CalculatorCount; }
} // namespace

void RegisterCalculatorModule(TCalculatorId id, const TCalculatorModule& module)
{
    if (InRange(id)) Modules()[Slot(id)] = module;
}

void UnregisterCalculatorModule(TCalculatorId id)
{
    if (InRange(id)) Modules()[Slot(id)] = TCalculatorModule{};
}

const TCalculatorModule* FindCalculatorModule(TCalculatorId id)
{
    if (!InRange(id)) return nullptr;
    const TCalculatorModule& m = Modules()[Slot(id)];
    return m.IsComplete() ? &m : nullptr;
}

QAction* AddWindowMenuItem(QWidget* window, QMenu* windowsMenu, void (*activate)(QWidget*))
{
    auto* item = new QAction(window->windowTitle(), window);
    QObject::connect(item, &QAction::triggered, window, [window, activate] {
        if (activate) activate(window);
    });
    if (windowsMenu) windowsMenu->addAction(item);
    return item;
}

void ActivateWindow(QWidget* window)
{
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus();
}

} // namespace kelro
