#pragma once
// The advisor windows under test, offscreen: a settings store and a Last
// file folder in a temporary folder past their first run, the advisor
// modules registered and the main window made after them, so their buttons
// are enabled; message boxes and reports are recorded.
#include <gtest/gtest.h>

#include <QPointer>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "advisors/advisors_modules.h"
#include "advisors/advisor_frame.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "platform/report_recorder.h"
#include "shell/case_file.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/window_test.h"

namespace kelro::advisortest {

using wintest::Settle;

inline TEntryField* Field(QWidget* w, const char* name) { return w->findChild<TEntryField*>(name); }

using wintest::Type;

inline double ValueOf(QWidget* w, const char* name) { return static_cast<double>(Field(w, name)->Value()); }

class AdvisorWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetLastFileFolder(dir_.path().toStdString());
        RegisterAdvisorsModules();
        main_ = std::make_unique<TfrmKelroMain>();
    }
    void TearDown() override
    {
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        SetLastFileFolder({});
        settings_.reset();
    }

    // Clicks the main window's button and returns the window it opened.
    template <class Window>
    Window* Open(const char* button, TCalculatorId id)
    {
        auto* b = main_->findChild<QPushButton*>(button);
        EXPECT_NE(b, nullptr) << button;
        if (!b)
            return nullptr;
        EXPECT_TRUE(b->isEnabled()) << button;
        b->click();
        Settle();
        const int first = 2 * static_cast<int>(id) - 1;
        for (int cell : {first + 1, first}) {
            QWidget* w = main_->Launcher().Cell(cell).data();
            if (w && w->isVisible() && !opened_.contains(w)) {
                opened_ << w;
                return dynamic_cast<Window*>(w);
            }
        }
        return nullptr;
    }

    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
    std::string FirstMessage() const
    {
        return boxes_.Messages().empty() ? std::string() : boxes_.Messages()[0].Text.toStdString();
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
    // Guarded: a closed window's address may be reused by the next one opened.
    QList<QPointer<QWidget>> opened_;
    ScopedMessageRecorder boxes_;
    ScopedReportRecorder reports_;
};

} // namespace kelro::advisortest
