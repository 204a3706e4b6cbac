// The program's calculator registration against the main window: every
// calculator of the launch table either has a module registered by its
// folder's list or is knowingly absent, the main window enables exactly the
// registered ones, and each registered module opens its own calculator.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <set>

#include "registered_calculators.h"
#include "shell/calc_frame.h"
#include "shell/kelro55_main.h"

namespace kelro {
namespace {

using Id = TCalculatorId;

// The calculators whose windows are not built yet. Building one means one
// line in its folder's <folder>_modules.cpp and its removal from here.
const std::set<Id> kKnowinglyAbsent = {
};

using wintest::Settle;

class Registration : public RegisteredCalculators {
protected:
    static bool Registered(Id id) { return FindCalculatorModule(id) != nullptr; }
};

TEST_F(Registration, EveryCalculatorHasAModuleOrIsKnowinglyAbsent)
{
    for (const TLaunchRow& row : LaunchTable) {
        const bool absent = kKnowinglyAbsent.count(row.Id) > 0;
        if (Registered(row.Id))
            EXPECT_FALSE(absent) << row.BaseTitle << " (" << row.Module
                                 << ") is registered: take it off the list of absent calculators";
        else
            EXPECT_TRUE(absent) << row.BaseTitle << " (" << row.Module
                                << ") has no module: register it in its folder's list or list it as absent";
    }
}

TEST_F(Registration, MainWindowEnablesExactlyTheRegisteredCalculators)
{
    TfrmKelroMain w;
    for (const TLaunchRow& row : LaunchTable) {
        const bool registered = Registered(row.Id);
        EXPECT_EQ(w.Button(row.Id)->isEnabled(), registered) << row.ButtonName;
        EXPECT_EQ(w.MenuItem(row.Id)->isEnabled(), registered) << row.MenuName;
    }
}

// A module registered under another calculator's id would open the wrong
// window from the right button.
TEST_F(Registration, EachRegisteredButtonOpensItsOwnCalculator)
{
    TfrmKelroMain w;
    for (const TLaunchRow& row : LaunchTable) {
        if (!Registered(row.Id))
            continue;
        w.Button(row.Id)->click();
        auto* frame = qobject_cast<TCalcFrame*>(w.Launcher().Cell(2 * static_cast<int>(row.Id) - 1).data());
        ASSERT_NE(frame, nullptr) << row.ButtonName << " opened no calculator window";
        EXPECT_EQ(frame->BaseTitle().toStdString(), row.BaseTitle) << row.ButtonName;
        EXPECT_EQ(frame->windowTitle().toStdString(), std::string(row.BaseTitle) + " 1") << row.ButtonName;
        frame->close();
        Settle();
    }
}

} // namespace
} // namespace kelro
