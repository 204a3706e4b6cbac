#pragma once
// A trivial calculator module for tests of the launcher and the main window:
// its window follows the launch protocol and nothing else.
#include "shell/calculator_module.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QWidget>

namespace kelro::test_calc {

struct Record {
    int Creates = 0;
    int Closes = 0;
    TCalculatorFlags LastFlags;
    QWidget* LastOwner = nullptr;
};
inline Record& Log()
{
    static Record r;
    return r;
}

class TestWindow : public QWidget {
public:
    explicit TestWindow(QWidget* owner) : QWidget(owner, Qt::Window) { setAttribute(Qt::WA_DeleteOnClose); }
    int Number = 0;
    TCalcWindowCell* Cell = nullptr;
    QAction* Item = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++Log().Closes;
        if (Cell) *Cell = nullptr;
        delete Item;
        Item = nullptr;
        e->accept();
    }
};

inline QWidget* Create(QWidget* owner)
{
    ++Log().Creates;
    Log().LastOwner = owner;
    return new TestWindow(owner);
}

inline void Show(QWidget* window, int number, TCalcWindowCell* cell, const TCalculatorFlags& flags)
{
    auto* w = static_cast<TestWindow*>(window);
    w->Number = number;
    w->Cell = cell;
    Log().LastFlags = flags;
    w->setWindowTitle(QString("Test Calculator %1").arg(number));
    w->show();
}

inline void Activate(QWidget* window) { ActivateWindow(window); }

inline void AddItem(QWidget* window, QMenu* menu)
{
    static_cast<TestWindow*>(window)->Item = AddWindowMenuItem(window, menu, &Activate);
}

inline TCalculatorModule Module()
{
    TCalculatorModule m;
    m.CreateCalculatorWindow = &Create;
    m.ShowCalculatorWindow = &Show;
    m.AddCalculatorMenuItem = &AddItem;
    m.ActivateCalculatorWindow = &Activate;
    return m;
}

// Registers the module under id for the life of the object.
class ScopedModule {
public:
    explicit ScopedModule(TCalculatorId id) : id_(id)
    {
        Log() = Record{};
        RegisterCalculatorModule(id, Module());
    }
    ~ScopedModule() { UnregisterCalculatorModule(id_); }

private:
    TCalculatorId id_;
};

} // namespace kelro::test_calc
