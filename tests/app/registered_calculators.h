#pragma once
// The program's calculators registered against a settings store in a
// temporary folder on its second run (no first-run maintenance), with the
// shell's dialog hooks cleared; everything is unregistered afterwards.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/calculator_modules.h"
#include "shell/launcher.h"
#include "shell/settings_store.h"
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
        RegisterBuiltCalculatorModules();
    }
    void TearDown() override
    {
        for (const TLaunchRow& row : LaunchTable)
            UnregisterCalculatorModule(row.Id);
        wintest::Settle();
        settings_.reset();
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
};

} // namespace kelro
