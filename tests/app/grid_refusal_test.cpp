// A refused entry in a window's grid (cash flows, inflation rates, a
// business item list) is said in the window's status bar, as a refused
// field's is, in every calculator window opened from the main window that
// has a grid, and stays there until the user's next click or key.
#include <gtest/gtest.h>

#include <QStatusBar>
#include <QTest>

#include "platform/table_grid.h"
#include "registered_calculators.h"

namespace kelro {
namespace {

class GridRefusal : public RegisteredCalculators, public ::testing::WithParamInterface<TCalculatorId> {};

TEST_P(GridRefusal, IsSaidInTheStatusBarUntilTheNextClick)
{
    TCalcFrame* frame = OpenFromMainWindow(GetParam());
    ASSERT_NE(frame, nullptr);
    const QList<TTableGrid*> grids = frame->findChildren<TTableGrid*>();
    if (grids.isEmpty())
        GTEST_SKIP() << "no grid in this window";
    for (TTableGrid* grid : grids) {
        const QString why = "The entry " + grid->objectName() + " was given is not a number.";
        emit grid->invalidEntry(why);
        EXPECT_EQ(frame->StatusBar1->currentMessage().toStdString(), why.toStdString()) << grid->objectName().toStdString();
        wintest::Settle();
        QTest::mouseClick(frame->StatusBar1, Qt::LeftButton);
        wintest::Settle();
        EXPECT_TRUE(frame->StatusBar1->currentMessage().isEmpty())
            << frame->StatusBar1->currentMessage().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, GridRefusal, ::testing::ValuesIn(AllCalculatorIds()),
                         [](const ::testing::TestParamInfo<TCalculatorId>& info) {
                             return std::string(LaunchRowFor(info.param).Module);
                         });

} // namespace
} // namespace kelro
