/*
 * Checks the calculator launcher against a test calculator module. Each launch of a calculator
 * fills one of its launch-table row's two cells, titles the window with a number and adds an item
 * for it to a Windows menu. A third launch of the same calculator is refused with an information
 * box. The fixture owns the parent widget, the menu, the launcher and a message recorder, and its
 * teardown closes every window through the launcher before running deferred deletions. The last
 * tests check which preference flags reach a calculator and that the launch table is ordered with
 * distinct names.
 */
#include "shell/launcher.h"
#include "support/window_test.h"

#include "platform/message_box.h"
#include "test_calculator_module.h"

#include <QCoreApplication>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace kelro {
namespace {

// Runs deferred deletions so closed windows are gone, as after the event loop.
using wintest::Settle;

// Collects the menu's item texts in menu order, so a test can compare the whole Windows menu with
// one list.
QStringList MenuCaptions(const QMenu& menu)
{
    QStringList out;
    for (QAction* a : menu.actions()) out << a->text();
    return out;
}

class Launcher : public ::testing::Test {
protected:
    QWidget owner;
    QMenu windows;
    // Declared after owner and windows so both exist when the launcher is built; members are
    // destroyed in reverse order, so the launcher goes before them.
    TCalculatorLauncher launcher{&owner, &windows};
    // Only NetPV gets a test module in the fixture, so launching any other id without its own
    // ScopedModule finds no module.
    test_calc::ScopedModule module{TCalculatorId::NetPV};
    ScopedMessageRecorder boxes;

    void TearDown() override
    {
        // Closes whatever a test left open while the owner and the menu still exist; Settle then
        // runs the deletions those closes deferred.
        launcher.CloseAll();
        Settle();
    }
};

TEST_F(Launcher, ThirdLaunchShowsTheLimitMessage)
{
    QWidget* w1 = launcher.Launch(TCalculatorId::NetPV, {});
    QWidget* w2 = launcher.Launch(TCalculatorId::NetPV, {});
    ASSERT_NE(w1, nullptr);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(w1->windowTitle(), "Test Calculator 1");
    EXPECT_EQ(w2->windowTitle(), "Test Calculator 2");
    // Net Present Value is row 5 of the launch table: cells 9 and 10.
    EXPECT_EQ(launcher.Cell(9).data(), w1);
    // Row r owns cells 2r - 1 and 2r, so row 5 gives 9 for the first window and 10 for the second.
    EXPECT_EQ(launcher.Cell(10).data(), w2);
    // The window keeps the owner as its parent widget and is still a top-level window of its own.
    EXPECT_EQ(w1->parentWidget(), &owner);
    EXPECT_TRUE(w1->isWindow());

    // Both cells of the row are taken, so the third launch returns nullptr, shows exactly one box
    // and creates nothing: the module still logs 2 creates.
    EXPECT_EQ(launcher.Launch(TCalculatorId::NetPV, {}), nullptr);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Text, "Maximum number of this calculator displayed.");
    // Titled as every other box of the program.
    EXPECT_EQ(boxes.Messages()[0].Caption, "Kelvaro!, The Financial Calculator");
    EXPECT_EQ(boxes.Messages()[0].Icon, MsgIcon::Information);
    EXPECT_EQ(boxes.Messages()[0].Buttons, MsgButtons::Ok);
    EXPECT_EQ(test_calc::Log().Creates, 2);
    EXPECT_EQ(MenuCaptions(windows), (QStringList{"Test Calculator 1", "Test Calculator 2"}));
}

TEST_F(Launcher, ClosingWindowOneFreesItsNumberForTheNextLaunch)
{
    QWidget* w1 = launcher.Launch(TCalculatorId::NetPV, {});
    launcher.Launch(TCalculatorId::NetPV, {});
    w1->close();
    Settle();
    // The cell is cleared only once the close and its deferred deletion have run, which is why
    // Settle comes before this check.
    EXPECT_TRUE(launcher.Cell(9).isNull());
    EXPECT_EQ(MenuCaptions(windows), QStringList{"Test Calculator 2"});

    // The lowest free number is reused: cell 9 is empty again, so the new window takes it and
    // title 1 while window 2 stays open.
    QWidget* again = launcher.Launch(TCalculatorId::NetPV, {});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle(), "Test Calculator 1");
    EXPECT_EQ(launcher.Cell(9).data(), again);
    // Items are appended in creation order.
    EXPECT_EQ(MenuCaptions(windows), (QStringList{"Test Calculator 2", "Test Calculator 1"}));
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(Launcher, WindowDestroyedWithoutItsCloseHandlingLeavesNoStaleCell)
{
    QWidget* w1 = launcher.Launch(TCalculatorId::NetPV, {});
    // Deleted directly, with no close event, the window must still leave its cell empty.
    delete w1;
    EXPECT_TRUE(launcher.Cell(9).isNull());
    EXPECT_EQ(launcher.Launch(TCalculatorId::NetPV, {})->windowTitle(), "Test Calculator 1");
}

TEST_F(Launcher, CalculatorWithoutModuleOpensNothing)
{
    // Loan has no module here, so the launch fails quietly: no box, no menu item and no open
    // window.
    EXPECT_EQ(launcher.Launch(TCalculatorId::Loan, {}), nullptr);
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_TRUE(windows.actions().isEmpty());
    EXPECT_TRUE(launcher.OpenWindows().isEmpty());
}

TEST_F(Launcher, MenuItemActivatesItsWindow)
{
    QWidget* w1 = launcher.Launch(TCalculatorId::NetPV, {});
    w1->showMinimized();
    // The menu item restores a minimized window as well as raising it.
    windows.actions().at(0)->trigger();
    EXPECT_FALSE(w1->isMinimized());
    EXPECT_TRUE(w1->isVisible());
}

TEST_F(Launcher, CloseAllGoesThroughEachWindowsCloseHandling)
{
    launcher.Launch(TCalculatorId::NetPV, {});
    launcher.Launch(TCalculatorId::NetPV, {});
    // CloseAll returns true here with both windows closed; the module's close count shows each
    // went through its own close handling.
    EXPECT_TRUE(launcher.CloseAll());
    Settle();
    EXPECT_EQ(test_calc::Log().Closes, 2);
    EXPECT_TRUE(launcher.OpenWindows().isEmpty());
    EXPECT_TRUE(windows.actions().isEmpty());
}

// Three-flag calculators receive only Save Positions, Restore Positions and
// Show Button Hints; five-flag ones also Show Hints and Show Toolbar Hints.
struct FlagCase {
    TCalculatorId id;
    // True where the calculator takes the five-flag set, so Show Hints and Show Toolbar Hints must
    // arrive as given.
    bool hintsPassed;
};
class LauncherFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(LauncherFlags, PassesTheFlagsTheCalculatorTakes)
{
    QWidget owner;
    QMenu windows;
    TCalculatorLauncher launcher(&owner, &windows);
    test_calc::ScopedModule module(GetParam().id);
    // Both hint flags are given true, so a three-flag calculator is seen receiving false for them.
    TCalculatorFlags flags{false, true, false, true, true};
    ASSERT_NE(launcher.Launch(GetParam().id, flags), nullptr);
    const auto& got = test_calc::Log().LastFlags;
    EXPECT_FALSE(got.SavePositions);
    EXPECT_TRUE(got.RestorePositions);
    EXPECT_FALSE(got.ShowButtonHints);
    EXPECT_EQ(got.ShowHints, GetParam().hintsPassed);
    EXPECT_EQ(got.ShowToolbarHints, GetParam().hintsPassed);
    launcher.CloseAll();
    Settle();
}

INSTANTIATE_TEST_SUITE_P(Calculators, LauncherFlags,
                         ::testing::Values(FlagCase{TCalculatorId::Interest, false},
                                           FlagCase{TCalculatorId::Amort, true},
                                           FlagCase{TCalculatorId::NetWorth, true},
                                           FlagCase{TCalculatorId::RentalAnalysis, true},
                                           FlagCase{TCalculatorId::LoanComp, false}));

TEST(LaunchTable, RowsAreInIdOrderWithDistinctNames)
{
    QSet<QString> buttons, titles;
    for (size_t i = 0; i < LaunchTable.size(); ++i) {
        // Ids start at 1, so row i must hold id i + 1; a gap or a swapped row fails here.
        EXPECT_EQ(static_cast<int>(LaunchTable[i].Id), int(i) + 1);
        buttons.insert(LaunchTable[i].ButtonName);
        titles.insert(LaunchTable[i].BaseTitle);
    }
    // 33 distinct names and titles: no two rows share either.
    EXPECT_EQ(buttons.size(), 33);
    EXPECT_EQ(titles.size(), 33);
    EXPECT_EQ(QString(LaunchRowFor(TCalculatorId::Amort).BaseTitle), "Amortization Schedule");
}

} // namespace
} // namespace kelro
