#pragma once
// What the budget tests share: a settings store and Last-file folder in a
// temporary folder, the United States masks, and one month worked by hand.
#include <QLocale>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/budget_buffer.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro::budget_test {

// One month of every account, by code. Its totals, worked by hand (and
// checked with Python's decimal module):
//   Shelter 1..7                1250.00 + 180.25 + 65.40 + 210.10 + 55.99 + 40.00 + 0 = 1801.74
//   Transportation 8..12        310.00 + 120.35 + 95.00 + 60.00 + 25.50            =  610.85
//   Health & Personal Care      220.00 + 35.15 + 80.00 + 30.00                      =  365.15
//   Food & Clothing             420.50 + 95.75 + 60.00                              =  576.25
//   Recreation & Education      150 + 25 + 40 + 30 + 75.60 + 200                    =  520.60
//   Other Expenses 26..31       45 + 250 + 50 + 0 + 35.25 + 300                     =  680.25
//   Total expenses              4554.84; without the savings (300): 4254.84
//   Other without savings       380.25
//   Income 41..46               5200 + 0 + 12.34 + 650 + 100 + 500                  = 6462.34
//   Income without loan advances (500): 5962.34
//   Income less expenses        6462.34 - 4554.84 = 1907.50
inline const std::vector<std::pair<int, double>> kKnownMonth = {
    {1, 1250.00}, {2, 180.25}, {3, 65.40},  {4, 210.10}, {5, 55.99},  {6, 40.00},  {7, 0},
    {8, 310.00},  {9, 120.35}, {10, 95.00}, {11, 60.00}, {12, 25.50}, {13, 220.00}, {14, 35.15},
    {15, 80.00},  {16, 30.00}, {17, 420.50}, {18, 95.75}, {19, 60.00}, {20, 150},   {21, 25},
    {22, 40},     {23, 30},    {24, 75.60}, {25, 200},   {26, 45},    {27, 250},   {28, 50},
    {29, 0},      {30, 35.25}, {31, 300},   {41, 5200},  {42, 0},     {43, 12.34}, {44, 650},
    {45, 100},    {46, 500},
};

// Types the amounts onto the buffer's amount pages.
inline void PutMonth(TbufBudget& b, const std::vector<std::pair<int, double>>& amounts, double scale = 1.0)
{
    for (const auto& [code, amount] : amounts)
        b.Display.Amounts[static_cast<size_t>(BudgetAmountIndex(code))] = amount * scale;
}

inline double DisplayAmount(const TbufBudget& b, int code)
{
    return b.Display.Amounts[static_cast<size_t>(BudgetAmountIndex(code))];
}

// A settings store, a Last-file folder and a clock of their own.
class BudgetEnvironment {
public:
    BudgetEnvironment()
    {
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetLastFileFolder(dir_.path().toStdString());
        SetGlobalMasks(TMasks(1));
        previousLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetTodayProvider([] { return DMYtoStDate(14, 3, 2026, 0); }); // a March day
    }
    ~BudgetEnvironment()
    {
        SetTodayProvider({});
        QLocale::setDefault(previousLocale_);
        SetLastFileFolder({});
        settings_.reset();
    }
    BudgetEnvironment(const BudgetEnvironment&) = delete;
    BudgetEnvironment& operator=(const BudgetEnvironment&) = delete;

    std::string Path(const std::string& name) const { return (dir_.path() + "/").toStdString() + name; }
    QString Folder() const { return dir_.path(); }
    ScopedSettingsStore& Settings() { return *settings_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    QLocale previousLocale_;
};

} // namespace kelro::budget_test
