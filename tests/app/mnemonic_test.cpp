// Alt and a letter in every calculator window opened from the main window:
// on each page no two things a user can reach share the letter. Qt takes a
// shared letter as ambiguous and goes to each owner in turn, so Alt+A from
// another field highlighted the schedule windows' Adjust menu, disabled on
// the Calculator page, instead of moving to the amount field. Each page is
// looked at as it opens, and the Options page once more with the local
// defaults open to typing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "registered_calculators.h"
#include "shell/calc_frame.h"

namespace kelro {
namespace {

using Id = TCalculatorId;
using wintest::Settle;

// The owners of each Alt+letter on the page showing: the titles of the
// window's menu bar (a disabled menu's title still takes its letter), and
// the visible, enabled labels with a field to go to, buttons, check boxes,
// group boxes and tabs.
std::map<QChar, std::vector<std::string>> MnemonicOwners(QWidget* window)
{
    std::map<QChar, std::vector<std::string>> owners;
    auto add = [&owners](const QString& text, const std::string& owner) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key.toString().back().toUpper()].push_back(owner + " \"" + text.toStdString() + "\"");
    };
    auto reachable = [](const QWidget* w) { return w->isVisible() && w->isEnabled(); };
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->isVisible())
            for (const QAction* a : bar->actions())
                if (a->isVisible())
                    add(a->text(), "menu");
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy() && reachable(l))
            add(l->text(), "label " + l->objectName().toStdString());
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (reachable(b))
            add(b->text(), "button " + b->objectName().toStdString());
    for (const QGroupBox* g : window->findChildren<QGroupBox*>())
        if (reachable(g))
            add(g->title(), "group " + g->objectName().toStdString());
    for (const QTabBar* t : window->findChildren<QTabBar*>())
        if (reachable(t))
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabEnabled(i) && t->isTabVisible(i))
                    add(t->tabText(i), "tab");
    return owners;
}

// Letters still shared, each on one or more pages of its window; a letter
// left here fails the test once it is no longer shared, so the list follows
// the mends.
struct SharedLetter {
    Id Window;
    char Letter;
    const char* Owners;
};
const SharedLetter kSharedLetters[] = {
    // The local defaults' "Compounding Perio&d?:" (or another D) beside the
    // " &Defaults are : " group.
    {Id::Interest, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::EquivalentRate, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::PmtReq, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::MACRS, 'D', "&Depreciation Method, &Defaults are"},
    {Id::AccPmt, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::BallPmt, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::Loan, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::RemBal, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::Amort, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::Annuity, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::PVSeries, 'D', "Compounding Perio&d, &Defaults are"},
    {Id::Refinance, 'D', "&Discount Rate, &Defaults are"},
    {Id::LoanComp, 'D', "Compounding Perio&d, &Defaults are"},
    // Other labels beside buttons, groups and labels.
    {Id::BallPmt, 'Y', "Periodic Pa&yment, Cop&y"},
    {Id::FVSchd, 'I', "&Inflation Rate, &Inputs..."},
    {Id::FVSchd, 'S', "Use for &Starting Date, &Save"},
    {Id::FVSchd, 'U', "&Use which defaults, &Undo"},
    {Id::FixedIncome, 'R', "Cu&rrent Price, Annual &Rate"},
    {Id::PurPwr, 'A', "Last Ye&ar, &Actual Value of Initial Amount"},
    {Id::Refinance, 'A', "Current P&ayment Period, Points &are"},
    {Id::LeaseBuy, 'L', "Deduct &lease's acquisition costs when, &Local Defaults"},
    {Id::LoanComp, 'W', "Points Paid Ho&w, &When calculator opens use"},
    // Menu titles beside menus, buttons and labels.
    {Id::Amort, 'E', "the &Edit and R&eports menus"},
    {Id::Budget, 'E', "the &Edit menu, R&eset"},
    {Id::NetWorth, 'E', "the &Edit menu, R&eset"},
    {Id::BreakEven, 'H', "the &Help menu, &Help"},
    {Id::Refinance, 'H', "the &Help menu, &Help"},
    {Id::LeaseBuy, 'H', "the &Help menu, &Help, C&harts"},
    {Id::LoanComp, 'H', "the &Help menu, &Help"},
    {Id::Refinance, 'N', "the &Navigate menu, I&nterest && Points are, &Number of payments due"},
    {Id::Refinance, 'R', "the &Reports menu, Annual &Rate"},
};

class Mnemonics : public RegisteredCalculators, public ::testing::WithParamInterface<Id> {
protected:
    ScopedMessageRecorder boxes_;
};

// Inputs that give the schedule windows rows, so their Schedule page shows
// with its menus enabled.
const std::map<Id, std::vector<std::pair<const char*, const char*>>>& ScheduleInputs()
{
    static const std::map<Id, std::vector<std::pair<const char*, const char*>>> inputs = {
        {Id::Annuity, {{"oedPV", "100000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "6"}}},
        {Id::FVSchd, {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}}},
        {Id::PVSeries, {{"oedCashFlowAmount", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}}},
    };
    return inputs;
}

TEST_P(Mnemonics, NoTwoOnAPageShareALetter)
{
    TCalcFrame* w = OpenFromMainWindow(GetParam());
    ASSERT_NE(w, nullptr);
    if (const auto inputs = ScheduleInputs().find(GetParam()); inputs != ScheduleInputs().end()) {
        for (const auto& [name, text] : inputs->second)
            wintest::Type(w, name, text);
        w->btnCalc->click();
        Settle();
        ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages().front().Text.toStdString();
    }

    std::set<char> left;
    for (const SharedLetter& s : kSharedLetters)
        if (s.Window == GetParam())
            left.insert(s.Letter);
    std::set<char> shared;
    auto look = [&](const std::string& where) {
        for (const auto& [letter, owners] : MnemonicOwners(w)) {
            if (owners.size() < 2)
                continue;
            const char c = letter.toLatin1();
            shared.insert(c);
            if (!left.count(c))
                ADD_FAILURE() << where << ": Alt+" << c << " is shared by " << ::testing::PrintToString(owners);
        }
    };
    auto* tabs = w->findChild<QTabWidget*>("PageControl1");
    if (!tabs)
        look("window");
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        Settle();
        const std::string page = tabs->widget(i)->objectName().toStdString();
        look(page);
        auto* local = w->findChild<QAbstractButton*>("rbLocal");
        if (!local || !local->isVisible())
            continue;
        if (auto* defaults = w->findChild<QAbstractButton*>("rbDefaults"))
            defaults->click();
        local->click();
        Settle();
        look(page + " with local defaults");
    }
    for (char c : left)
        EXPECT_TRUE(shared.count(c)) << "Alt+" << c << " is no longer shared: take it off the list";
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, Mnemonics, ::testing::ValuesIn(AllCalculatorIds()),
                         [](const auto& info) { return std::string(LaunchRowFor(info.param).Module); });

} // namespace
} // namespace kelro
