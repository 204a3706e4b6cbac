// The net worth window, offscreen, opened from the main window's button:
// amounts that total as each field is left, the two input pages and the
// toggle between them, renaming items on the prompt pages, the statement
// with the account dialog, files of both kinds, the last calculation,
// Reset and a second window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "business/net_worth_calc.h"
#include "engine/core/masks.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/report_recorder.h"
#include "shell/account_dialog.h"
#include "shell/case_file.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/window_test.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

using wintest::Settle;

TEntryField* Field(QWidget* w, const char* name) { return w->findChild<TEntryField*>(name); }
QString LabelText(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }

// Types into a field and leaves it.
void Type(QWidget* w, const char* name, const QString& text)
{
    TEntryField* f = Field(w, name);
    ASSERT_NE(f, nullptr) << name;
    f->setText(text);
    f->setModified(true);
    emit f->textEdited(text);
    f->Commit();
}

class NetWorthWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetGlobalMasks(TMasks(1));
        savedAccount_ = DefaultAccount();
        net_worth_calc::RegisterModule();
        main_ = std::make_unique<TfrmKelroMain>();
    }
    void TearDown() override
    {
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        UnregisterCalculatorModule(TCalculatorId::NetWorth);
        DefaultAccount() = savedAccount_;
        settings_.reset();
    }
    TcalcNetWorth* Open()
    {
        const int first = 2 * static_cast<int>(TCalculatorId::NetWorth) - 1;
        QWidget* before[2] = {main_->Launcher().Cell(first).data(), main_->Launcher().Cell(first + 1).data()};
        main_->Button(TCalculatorId::NetWorth)->click();
        Settle();
        for (int i : {0, 1})
            if (QWidget* w = main_->Launcher().Cell(first + i).data(); w && w != before[i])
                return dynamic_cast<TcalcNetWorth*>(w);
        return nullptr;
    }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
    TAmortAccountRec savedAccount_;
    ScopedMessageRecorder boxes_{MsgResult::Yes};
};

// Assets 10,000 + 2,500 = 12,500; liabilities 1,200; net worth 11,300.
TEST_F(NetWorthWindow, EndToEndFromTheMainWindow)
{
    TcalcNetWorth* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Net Worth Calculator 1");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->pgAssets);
    EXPECT_EQ(w->btnToggleInputPages->text(), "Lia&bilities");
    EXPECT_EQ(LabelText(w, "lIRA"), "&IRAs?:");
    // The last calculation (nothing stored yet) is read and totalled.
    EXPECT_EQ(LabelText(w, "strTotalAssets"), "           $0.00");
    // Leaving an amount field totals at once.
    Type(w, "oedIRA", "10000");
    EXPECT_EQ(LabelText(w, "strTotalAssets"), "      $10,000.00");
    Type(w, "oedResidence", "2500");
    w->btnToggleInputPages->click();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->pgLiabilities);
    EXPECT_EQ(w->btnToggleInputPages->text(), "&Assets");
    Type(w, "oedCreditCards", "1200");
    EXPECT_EQ(LabelText(w, "strTotalLiabilities"), "       $1,200.00");
    EXPECT_EQ(LabelText(w, "strNetWorth"), "      $11,300.00");
    EXPECT_TRUE(boxes_.Messages().empty());

    w->btnCopy->click();
    const std::string clip = ClipboardText();
    EXPECT_EQ(clip.rfind("Net Worth Calculator 1\r\n\r\nAssets\r\n\r\n", 0), 0u);
    EXPECT_EQ(clip.substr(clip.rfind("\r\n") + 2), "Net Worth:                           $11,300.00");

    // Print asks for the account first; OK puts it on the cover.
    DefaultAccount() = TAmortAccountRec{};
    QTimer::singleShot(0, testsupport::TestScope(), [] {
        auto* d = qobject_cast<TfrmAccountInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* first = d->findChild<TEntryField*>("oedFName");
        first->setText("Pat");
        first->setModified(true);
        d->btnOKClick();
    });
    ScopedReportRecorder reports;
    w->btnPrint->click();
    ASSERT_EQ(reports.Runs().size(), 1u);
    EXPECT_EQ(reports.Runs()[0].Job.Delivery, ReportDelivery::Preview);
    const auto cover = reports.Last().TextLines(1);
    ASSERT_GE(cover.size(), 2u);
    EXPECT_EQ(cover[1].rfind("Prepared For:", 0), 0u);
    EXPECT_EQ(reports.Last().TextLines(2).back(), "NET WORTH\t$11,300.00");

    {
        ScopedFileDialogAnswers answers({dir_.path() + "/home"});
        w->btnSave->click();
        EXPECT_TRUE(answers.Requests()[0].Filters.contains("Net Worth Calculator (*.nwt)"));
    }
    EXPECT_TRUE(std::filesystem::exists(Path("home.nwt")));

    // Closing keeps the last calculation; the next window opens with it.
    w->close();
    Settle();
    TcalcNetWorth* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Field(again, "oedIRA")->text(), "$10,000.00");
    EXPECT_EQ(LabelText(again, "strTotalAssets"), "      $12,500.00");
    EXPECT_EQ(LabelText(again, "strNetWorth"), "      $11,300.00");
}

TEST_F(NetWorthWindow, ButtonsFollowThePage)
{
    TcalcNetWorth* w = Open();
    w->PageControl1->setCurrentWidget(w->pgAssetPrompts);
    EXPECT_FALSE(w->btnCalc->isEnabled());
    EXPECT_FALSE(w->btnToggleInputPages->isEnabled());
    EXPECT_TRUE(w->btnSave->isEnabled());
    w->PageControl1->setCurrentWidget(w->pgOptions);
    EXPECT_FALSE(w->btnSave->isEnabled());
    EXPECT_FALSE(w->btnLoad->isEnabled());
    EXPECT_TRUE(w->btnClose->isEnabled());
    w->PageControl1->setCurrentWidget(w->pgLiabilities);
    EXPECT_TRUE(w->btnPrint->isEnabled());
}

// Renamed on a prompt page, an item takes its new name on the input page
// when the question on leaving is answered Yes; with No the input pages
// keep the old names, and the prompt page shows its record's names again.
TEST_F(NetWorthWindow, RenamedItemsReachTheInputPagesOnYes)
{
    TcalcNetWorth* w = Open();
    w->mnuAssetsPrompts->trigger();
    ASSERT_EQ(w->PageControl1->currentWidget(), w->pgAssetPrompts);
    Type(w, "oedIRAPrmpt", "Roth IRAs?:");
    EXPECT_TRUE(w->PromptsChanged());
    w->PageControl1->setCurrentWidget(w->pgAssets);
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Buttons, MsgButtons::YesNo);
    EXPECT_EQ(LabelText(w, "lIRA"), "Roth IRAs?:");
    EXPECT_EQ(LabelText(w, "lIRAPrmpt"), "&IRAs?:"); // the label beside the name stays

    boxes_.SetAnswer(MsgResult::No);
    w->PageControl1->setCurrentWidget(w->pgAssetPrompts);
    Type(w, "oedKeoghsPrmpt", "SEP plans?:");
    w->PageControl1->setCurrentWidget(w->pgAssets);
    EXPECT_EQ(LabelText(w, "lKeoghs"), "Keogh Accounts?:");
    w->PageControl1->setCurrentWidget(w->pgAssetPrompts);
    EXPECT_EQ(Field(w, "oedKeoghsPrmpt")->text(), "Keogh Accounts?:");

    // Reset brings back the built-in names on the input pages; the prompt
    // pages keep the user's.
    boxes_.SetAnswer(MsgResult::Yes);
    w->PageControl1->setCurrentWidget(w->pgAssets);
    w->btnReset->click();
    EXPECT_EQ(LabelText(w, "lIRA"), "&IRAs?:");
    EXPECT_EQ(Field(w, "oedIRAPrmpt")->text(), "Roth IRAs?:");
}

TEST_F(NetWorthWindow, PromptFilesSaveAndLoadOnThePromptPages)
{
    TcalcNetWorth* w = Open();
    w->PageControl1->setCurrentWidget(w->pgLiabilityPrompts);
    Type(w, "oedCreditCardsPrmpt", "Store cards?:");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/names"});
        w->btnSave->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].DefaultExt, "nwp");
    }
    ASSERT_TRUE(std::filesystem::exists(Path("names.nwp")));

    TcalcNetWorth* other = Open();
    other->PageControl1->setCurrentWidget(other->pgLiabilityPrompts);
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/names.nwp"});
        other->btnLoad->click();
    }
    EXPECT_EQ(Field(other, "oedCreditCardsPrmpt")->text(), "Store cards?:");
    EXPECT_TRUE(other->PromptsChanged());

    // A file that is no file of names is refused with the business error.
    {
        std::ofstream bad(Path("bad.nwp"), std::ios::binary);
        bad << "not names";
    }
    ScopedFileDialogAnswers answers({dir_.path() + "/bad.nwp"});
    other->btnLoad->click();
    ASSERT_FALSE(boxes_.Messages().empty());
    EXPECT_EQ(boxes_.Messages().back().Text,
              "Data file was created with an unsupported version.\r\rOr this is an unrecognized file type.");
}

TEST_F(NetWorthWindow, SecondWindowTakesTheFirstWindowsNamesAndAmounts)
{
    TcalcNetWorth* first = Open();
    first->PageControl1->setCurrentWidget(first->pgAssetPrompts);
    Type(first, "oedArtPrmpt", "Paintings?:");
    first->PageControl1->setCurrentWidget(first->pgAssets);
    Type(first, "oedArt", "750");
    TcalcNetWorth* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), "Net Worth Calculator 2");
    EXPECT_EQ(LabelText(second, "lArt"), "Paintings?:");
    EXPECT_EQ(Field(second, "oedArt")->text(), "$750.00");
    EXPECT_EQ(LabelText(second, "strTotalAssets"), "         $750.00");
}

// Defaults with Local (as after a last calculation that could not be read)
// enables the local group, but its field and browse button stay disabled.
TEST_F(NetWorthWindow, PromptFileFieldStaysDisabled)
{
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(ProductKey + "\\Net Worth Calculator");
    store.WriteBoolean("DefaultLast entered calculation", false);
    store.WriteBoolean("DefaultDefaults", true);
    store.WriteBoolean("DefaultLocal", true);
    store.WriteBoolean("DefaultPublisher's", false);
    TcalcNetWorth* w = Open();
    w->PageControl1->setCurrentWidget(w->pgOptions);
    EXPECT_TRUE(w->gbxLocalDefaults->isEnabled());
    EXPECT_FALSE(Field(w, "oedPromptFile")->isEnabled());
    EXPECT_FALSE(w->btnFileBrowse->isEnabled());
    EXPECT_FALSE(w->rbLocal->isEnabled());
    EXPECT_FALSE(w->rbGlobal->isEnabled());
    EXPECT_TRUE(w->rbPublisher->isEnabled());
}

// A good case file saved by one window and loaded into another whose
// amounts differ: by hand assets 10,000 + 2,500 = 12,500, liabilities
// 1,200, net worth 11,300; saved again, the same bytes.
TEST_F(NetWorthWindow, GoodCaseFileLoadsThroughTheWindow)
{
    TcalcNetWorth* w = Open();
    ASSERT_NE(w, nullptr);
    Type(w, "oedIRA", "10000");
    Type(w, "oedResidence", "2500");
    Type(w, "oedCreditCards", "1200");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/home"});
        w->btnSave->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
    }
    const auto saved = ReadWholeFile(Path("home.nwt"));
    ASSERT_FALSE(saved.empty());

    TcalcNetWorth* other = Open();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->windowTitle(), "Net Worth Calculator 2");
    Type(other, "oedIRA", "1");
    Type(other, "oedAutos", "9000");
    Type(other, "oedCreditCards", "7");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/home.nwt"});
        other->btnLoad->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_TRUE(answers.Requests()[0].Filters.contains("Net Worth Calculator (*.nwt)"));
    }
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(Field(other, "oedIRA")->text(), "$10,000.00");
    EXPECT_EQ(Field(other, "oedResidence")->text(), "$2,500.00");
    EXPECT_EQ(Field(other, "oedAutos")->text(), "$0.00");
    EXPECT_EQ(Field(other, "oedCreditCards")->text(), "$1,200.00");
    EXPECT_EQ(LabelText(other, "strTotalAssets"), "      $12,500.00");
    EXPECT_EQ(LabelText(other, "strTotalLiabilities"), "       $1,200.00");
    EXPECT_EQ(LabelText(other, "strNetWorth"), "      $11,300.00");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/again"});
        other->btnSave->click();
    }
    EXPECT_EQ(ReadWholeFile(Path("again.nwt")), saved);
}

TEST_F(NetWorthWindow, RefusedCaseFileLeavesTheWindowAsItWas)
{
    TcalcNetWorth* w = Open();
    Type(w, "oedAutos", "9000");
    {
        std::ofstream bad(Path("bad.nwt"), std::ios::binary);
        bad << "\x09Net Worth";
    }
    ScopedFileDialogAnswers answers({dir_.path() + "/bad.nwt"});
    w->btnLoad->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text,
              "Data file was created with an unsupported version.\r\rOr this is an unrecognized file type.");
    EXPECT_EQ(Field(w, "oedAutos")->text(), "$9,000.00");
}

} // namespace
} // namespace kelro
