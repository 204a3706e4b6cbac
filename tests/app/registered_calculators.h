#pragma once
// The program's calculators registered against a settings store and Last
// files in a temporary folder on its second run (no first-run maintenance), with the
// shell's dialog hooks cleared, and calculator windows opened from the main
// window; everything is closed and unregistered afterwards.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "app/calculator_modules.h"
#include "shell/launcher.h"
#include "shell/settings_store.h"
#include "shell/calc_frame.h"
#include "shell/case_file.h"
#include "shell/kelro55_main.h"
#include "support/window_test.h"

namespace kelro {

class RegisteredCalculators : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ShellDialogHooks() = TShellDialogHooks{};
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        // Last files too, so a window reopened starts from this test's own.
        SetLastFileFolder(dir_.path().toStdString());
        RegisterBuiltCalculatorModules();
    }
    void TearDown() override
    {
        if (main_) {
            main_->Launcher().CloseAll();
            wintest::Settle();
            main_.reset();
        }
        for (const TLaunchRow& row : LaunchTable)
            UnregisterCalculatorModule(row.Id);
        wintest::Settle();
        SetLastFileFolder({});
        settings_.reset();
    }

    // Clicks the calculator's button in the main window (made on the first
    // call) and returns the window it opened first.
    TCalcFrame* OpenFromMainWindow(TCalculatorId id)
    {
        if (!main_)
            main_ = std::make_unique<TfrmKelroMain>();
        main_->Button(id)->click();
        wintest::Settle();
        return qobject_cast<TCalcFrame*>(main_->Launcher().Cell(2 * static_cast<int>(id) - 1).data());
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
};

// Every calculator of the main window, for tests over all their windows.
inline std::vector<TCalculatorId> AllCalculatorIds()
{
    std::vector<TCalculatorId> ids;
    for (const TLaunchRow& row : LaunchTable)
        ids.push_back(row.Id);
    return ids;
}

} // namespace kelro
