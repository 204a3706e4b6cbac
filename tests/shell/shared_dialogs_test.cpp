/*
 * Tests the shell's dialogs: their fixed, non-resizable border; how the copy dialogs read typed
 * values; how the database folder browser judges a folder; how the printer choice is stored; how
 * the progress window runs maintenance; how tip-of-the-day cycles tips; the about box's text
 * helpers and layout; and the wiring of menu hooks. Several tests swap a process-wide hook (folder
 * check, folder finish, folder browser, printer list, dialog hooks) and put the previous one back.
 * Settings go to a ScopedSettingsStore over a temporary directory. Modal dialogs are driven by a
 * QTimer::singleShot(0, ...) queued before Execute, so its lambda runs inside the modal loop while
 * the form exists.
 */
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "shell/about_box.h"
#include "shell/account_dialog.h"
#include "shell/copy_dialogs.h"
#include "shell/folder_browser.h"
#include "shell/global_settings_dialog.h"
#include "shell/kelro55_main.h"
#include "shell/main_true.h"
#include "shell/printer_dialog.h"
#include "shell/progress_window.h"
#include "shell/settings_store.h"
#include "shell/shell_dialog.h"
#include "shell/shell_dialog_hooks.h"
#include "shell/tip_of_the_day.h"
#include "support/test_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QScreen>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

namespace kelro {
namespace {

// ---- every dialog ------------------------------------------------------------------

// Dialogs have a dialog border: a title, a close box and no way to be
// resized, so no window manager offers to maximise or minimise them.
struct DialogCase {
    // Used as the test name suffix by the instantiation's name function.
    const char* name;
    // Returns a new dialog; the test takes ownership in a unique_ptr.
    std::function<QDialog*()> make;
};
class DialogBorder : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogBorder, HasNoMaximiseOrMinimiseAndCannotBeResized)
{
    // Settings are redirected to the temporary folder so dialogs that read settings while opening
    // leave the user's own settings untouched.
    QTemporaryDir dir;
    ScopedSettingsStore settings(dir.path());
    std::unique_ptr<QDialog> dialog(GetParam().make());
    dialog->show();
    // Lets the show-time sizing and flag changes take effect before the flags and sizes are read.
    QApplication::processEvents();
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    // A fixed size shows as equal minimum and maximum; equal values are what make the dialog
    // non-resizable.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    // The shown size must be that fixed size, not some other size the layout might suggest.
    EXPECT_EQ(dialog->size(), dialog->minimumSize());
    dialog->close();
}

// The Progress case needs a TDatabaseMaintenance; a default one with no tasks is enough, since the
// test only shows and closes the window.
INSTANTIATE_TEST_SUITE_P(
    Shell, DialogBorder,
    ::testing::Values(DialogCase{"AccountInformation", [] { return new TfrmAccountInfo; }},
                      DialogCase{"About", [] { return new TAboutBox; }},
                      DialogCase{"TipOfTheDay", [] { return new TQvTipDialogFm; }},
                      DialogCase{"CopyAmount", [] { return new TfrmCopyAmount; }},
                      DialogCase{"CopyRate", [] { return new TfrmCopyRate; }},
                      DialogCase{"GlobalSettings", [] { return new TfrmGlobalSettings; }},
                      DialogCase{"SetPrinter", [] { return new TfrmSetPrinter; }},
                      DialogCase{"DatabaseFolder", [] { return new TfrmPathBrowser; }},
                      DialogCase{"Progress", [] { return new TfrmProgress(TDatabaseMaintenance{}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A dialog that sizes itself (a wide table, say) keeps that size when it is
// fixed, and still never shrinks below what its contents need.
TEST(DialogBorderSize, ADialogGivenItsSizeKeepsIt)
{
    TShellDialog wide;
    auto* layout = new QVBoxLayout(&wide);
    layout->addWidget(new QLabel("A short line"));
    // The size is set before show; the test expects show to fix the dialog at 800x400 rather than
    // shrinking it to the short label's hint.
    wide.resize(800, 400);
    wide.show();
    QApplication::processEvents();
    EXPECT_EQ(wide.size(), QSize(800, 400));
    EXPECT_EQ(wide.minimumSize(), wide.maximumSize());

    TShellDialog narrow;
    auto* content = new QLabel("A line of text much wider than the ten pixels asked for");
    (new QVBoxLayout(&narrow))->addWidget(content);
    // Asking for 10x10 is far below the label's needs; the dialog must still be at least as wide
    // as the label's size hint once fixed.
    narrow.resize(10, 10);
    narrow.show();
    QApplication::processEvents();
    EXPECT_GE(narrow.width(), content->sizeHint().width());
    EXPECT_EQ(narrow.minimumSize(), narrow.maximumSize());
}

// A dialog as large as its contents, whose contents grow as it opens (a form
// that fills its fields on first show), has its final size when it is placed
// over its owner, so the placement keeps all of it on the screen.
class GrowingDialog : public TShellDialog {
public:
    // Contents start at 100x100 and grow to grown only when the dialog is shown, imitating a form
    // that fills itself on first show.
    GrowingDialog(QWidget* owner, QSize grown) : TShellDialog(owner), grown_(grown)
    {
        content_ = new QWidget;
        content_->setMinimumSize(100, 100);
        (new QVBoxLayout(this))->addWidget(content_);
    }
    // Geometry recorded just after the base class handled the show; compared with the final size
    // to prove placement used the grown size.
    QRect placed;

protected:
    // The minimum is raised before the base handler runs, so whatever sizing and placing the base
    // does sees the grown contents.
    void showEvent(QShowEvent* event) override
    {
        content_->setMinimumSize(grown_);
        TShellDialog::showEvent(event);
        placed = geometry();
    }

private:
    QWidget* content_ = nullptr;
    QSize grown_;
};

TEST(DialogBorderSize, ADialogSizedByItsContentsIsPlacedWholeOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // The owner sits 120 pixels in from the right edge of the available area, so a half-screen
    // dialog placed over it would spill off the right side unless placement keeps it on screen.
    owner.setGeometry(screen.right() - 120, screen.top() + 40, 100, 100);
    owner.show();
    QApplication::processEvents();
    GrowingDialog dialog(&owner, QSize(screen.width() / 2, screen.height() / 2));
    dialog.show();
    QApplication::processEvents();
    // A differing size would mean the dialog was placed at its first, small size and grew
    // afterwards.
    EXPECT_EQ(dialog.placed.size(), dialog.size());
    EXPECT_GE(dialog.width(), screen.width() / 2);
    // On failure the streamed text prints the placed rectangle as x,y wxh.
    EXPECT_TRUE(screen.contains(dialog.placed))
        << dialog.placed.x() << "," << dialog.placed.y() << " " << dialog.placed.width() << "x" << dialog.placed.height();
}

// ---- copy dialogs ------------------------------------------------------------------

void Type(QWidget* dialog, const char* field, const QString& text)
{
    // Finds the entry field by object name; ASSERT_NE in a void helper returns only from this
    // helper, and the calling test carries on.
    auto* f = dialog->findChild<TEntryField*>(field);
    ASSERT_NE(f, nullptr) << field;
    f->setText(text);
    // Marks the field as modified, as user typing would.
    f->setModified(true);
}

TEST(CopyAmountDialog, ReturnsSeededAndTypedValues)
{
    TfrmCopyAmount d;
    // Argument order, shown by the getters below: copy-from period, copy-to period, amount, annual
    // increase.
    d.SetValues(3, 120, 1500.25, 2.5);
    EXPECT_DOUBLE_EQ(d.GetAmount(), 1500.25);
    EXPECT_DOUBLE_EQ(d.GetAnnualIncrease(), 2.5);
    EXPECT_EQ(d.GetCopyFrom(), 3);
    EXPECT_EQ(d.GetCopyTo(), 120);
    // Currency sign and thousands separator are accepted: the test expects 2000.50 back.
    Type(&d, "oedExtraAmt", "$2,000.50");
    Type(&d, "oedCopyTo", "360");
    EXPECT_DOUBLE_EQ(d.GetAmount(), 2000.50);
    EXPECT_EQ(d.GetCopyTo(), 360);
    // Title and label are checked only after show, where the test expects them to be set.
    d.show();
    EXPECT_EQ(d.windowTitle(), "Amount Copy");
    EXPECT_EQ(d.findChild<QLabel*>("lAnnualIncrease")->text(), "Annual Increase (%): ");
}

TEST(CopyAmountDialog, PeriodAbove16BitsIsRefused)
{
    TfrmCopyAmount d;
    d.SetValues(1, 12, 0, 0);
    // 40000 cannot be held in a 16-bit signed period, so the getter falls back to the seeded 12.
    Type(&d, "oedCopyTo", "40000");  // beyond 32767
    EXPECT_EQ(d.GetCopyTo(), 12);
}

TEST(CopyRateDialog, ReturnsSeededAndTypedValuesAndCancelIsReported)
{
    TfrmCopyRate d;
    // Arguments are copy-from, copy-to and rate; there is no annual increase here.
    d.SetValues(13, 24, 6.875);
    EXPECT_DOUBLE_EQ(d.GetRate(), 6.875);
    EXPECT_EQ(d.GetCopyFrom(), 13);
    EXPECT_EQ(d.GetCopyTo(), 24);
    Type(&d, "oedRate", "7.25");
    EXPECT_DOUBLE_EQ(d.GetRate(), 7.25);
    // Clicking Cancel must leave the dialog with a Rejected result.
    d.findChild<QPushButton*>("btnCancel")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Interest Rate Copy");
    EXPECT_EQ(d.findChild<QLabel*>("lRate")->text(), "Interest Rate (%): ");
}

TEST(CopyDialogs, HelpContextsOfTheControls)
{
    TfrmCopyAmount a;
    // HelpContextOf is static and takes any widget; the copy-from field here and the rate field
    // below share context 351.
    EXPECT_EQ(TShellDialog::HelpContextOf(a.findChild<QWidget*>("oedExtraAmt")), 57);
    EXPECT_EQ(TShellDialog::HelpContextOf(a.findChild<QWidget*>("oedCopyFrom")), 351);
    EXPECT_EQ(TShellDialog::HelpContextOf(a.findChild<QWidget*>("btnClose")), 381);
    EXPECT_EQ(TShellDialog::HelpContextOf(a.findChild<QWidget*>("btnCancel")), 119);
    TfrmCopyRate r;
    EXPECT_EQ(TShellDialog::HelpContextOf(r.findChild<QWidget*>("oedRate")), 351);
}

// ---- database folder browser ---------------------------------------------------------

class PathBrowserTest : public ::testing::Test {
protected:
    // Each test's candidate database folder, empty until Touch fills it.
    QTemporaryDir dir;
    // Captures message boxes so their text and icon can be checked instead of being shown.
    ScopedMessageRecorder messages;
    // Creates an empty file of that name in the folder; QFile closes it when it goes out of scope.
    void Touch(const QString& name)
    {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST_F(PathBrowserTest, RefusesAFolderWithoutTheAccountsTable)
{
    // Another table is present, but not the accounts table, so the folder must be refused.
    Touch("Loans.DBF");
    TfrmPathBrowser b;
    b.SetPath(dir.path());
    // accept() on a refused folder leaves result 0: the dialog neither accepts nor rejects.
    b.accept();
    EXPECT_EQ(b.result(), 0) << "stays open";
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Text,
              "'" + dir.path() + "' is not a path to \n\nthe valid database file 'accnts.dbf'.");
    EXPECT_EQ(messages.Messages()[0].Icon, MsgIcon::Error);
    // After a refusal, reject still closes the dialog as Rejected.
    b.reject();  // Cancel is never held
    EXPECT_EQ(b.result(), QDialog::Rejected);
}

TEST_F(PathBrowserTest, AcceptsTheAccountsTableWhateverItsCaseAndTheOtherTables)
{
    // Upper-case name: the test expects the accounts table to be found regardless of case.
    Touch("ACCNTS.DBF");
    TfrmPathBrowser b;
    b.SetPath(dir.path());
    b.accept();
    EXPECT_EQ(b.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(b.GetPath(), dir.path());
}

// The folder holds the accounts table's file, which the database refuses:
// the refusal is said alone, not that the file is missing.
TEST_F(PathBrowserTest, AFileTheDatabaseRefusesIsNamedForWhatIsWrongAlone)
{
    Touch("ACCNTS.DBF");
    // The check hook returns the refusal text; the test expects that text to be the whole message,
    // with no missing-file wording.
    const DatabaseFolderCheck previous = SetDatabaseFolderCheck(
        [](const QString& folder) { return folder + "/ACCNTS.DBF is not a dBASE table that can be read."; });
    TfrmPathBrowser b;
    b.SetPath(dir.path());
    b.accept();
    // Restored before any ASSERT that could leave the test early with the hook still installed.
    SetDatabaseFolderCheck(previous);
    EXPECT_EQ(b.result(), 0) << "stays open";
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Text, dir.path() + "/ACCNTS.DBF is not a dBASE table that can be read.");
}

// A folder whose database was left half way through a step only opening
// it finishes (its accounts table under another name meanwhile): the step
// is finished before the folder is judged, the user is told what was done,
// and the folder is taken. A step that cannot be finished is refused with
// its reason, and the dialog stays.
struct FinishCase {
    // Used as the test name suffix.
    const char* name;
    // False makes the finish hook throw instead of creating the table.
    bool finishes;      // the step is finished (else it raises)
    // Whether the dialog should end Accepted; false expects result 0.
    bool accepted;
    MsgIcon icon;  // of the one message
    const char* text;
};

class PathBrowserFinish : public PathBrowserTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(PathBrowserFinish, FinishesTheStepBeforeJudgingTheFolder)
{
    // Only the moved-aside name exists, so judging the folder before finishing the step would
    // refuse it.
    Touch("ACCNTS1.dbf");  // the accounts table moved aside for the moment
    QStringList finished;
    // The hook records each folder it is asked to finish; on success it creates the accounts table
    // and returns the message to show.
    const DatabaseFolderFinish previous = SetDatabaseFolderFinish([&](const QString& folder) -> std::optional<QString> {
        finished << folder;
        if (!GetParam().finishes)
            throw std::runtime_error("The switch cannot be finished: the plan cannot be read.");
        Touch("Accnts.dbf");
        return QString("The switch has been finished now.");
    });
    TfrmPathBrowser b;
    b.SetPath(dir.path());
    b.accept();
    SetDatabaseFolderFinish(previous);
    // The finish hook must be called exactly once, with the chosen folder.
    EXPECT_EQ(finished, QStringList{dir.path()});
    // An accepted folder gives Accepted; a refused one leaves result 0 and the dialog open.
    EXPECT_EQ(b.result(), GetParam().accepted ? int(QDialog::Accepted) : 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    // Success is reported as Information, failure as Error carrying the exception's text.
    EXPECT_EQ(messages.Messages()[0].Icon, GetParam().icon);
    EXPECT_EQ(messages.Messages()[0].Text, GetParam().text);
}

// One case where the step finishes and one where the hook throws.
INSTANTIATE_TEST_SUITE_P(
    Steps, PathBrowserFinish,
    ::testing::Values(FinishCase{"Finished", true, true, MsgIcon::Information, "The switch has been finished now."},
                      FinishCase{"CannotBeFinished", false, false, MsgIcon::Error,
                                 "The switch cannot be finished: the plan cannot be read."}),
    [](const auto& info) { return std::string(info.param.name); });

// Without such a step the folder is judged as it is, and nothing is told.
TEST_F(PathBrowserTest, AFolderWithNoStepToFinishIsJudgedAsItIs)
{
    // An empty optional means there is no step to finish; the empty folder is then judged as it is
    // and refused with the standard text.
    const DatabaseFolderFinish previous =
        SetDatabaseFolderFinish([](const QString&) { return std::optional<QString>(); });
    TfrmPathBrowser b;
    b.SetPath(dir.path());
    b.accept();
    SetDatabaseFolderFinish(previous);
    EXPECT_EQ(b.result(), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Text, NotADatabasePathText(dir.path()));
}

TEST_F(PathBrowserTest, AFolderNamedLikeTheTableIsNotTheTable)
{
    // A directory, not a file, carries the table's name; the test expects it to be refused like a
    // missing table.
    QDir(dir.path()).mkdir("accnts.dbf");
    TfrmPathBrowser b;
    b.SetPath(dir.path());
    b.accept();
    EXPECT_EQ(b.result(), 0);
    EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST_F(PathBrowserTest, FieldKeepsTheLastFolderVisitedWhenTheBrowserIsCancelled)
{
    QString caption, start;
    // The handler stands in for the folder browser: it gets the owner, caption, start folder and a
    // callback for each folder visited, and returns the chosen folder, or nothing on cancel.
    auto previous = SetFolderBrowserHandler([&](QWidget*, const QString& c, const QString& s,
                                                const std::function<void(const QString&)>& changed) {
        caption = c;
        start = s;
        // Two visits, then a cancel (empty optional); the field should hold the last folder
        // visited.
        changed("/visited/one");
        changed("/visited/two");
        return std::optional<QString>();
    });
    TfrmPathBrowser b;
    b.SetPath("/start/here");
    // Opens the browser as its button click would.
    b.SpeedButton1Click();
    EXPECT_EQ(caption, "Location of Kelvaro!'s DBF & NSX files.");
    EXPECT_EQ(start, "/start/here");
    EXPECT_EQ(b.GetPath(), "/visited/two");
    SetFolderBrowserHandler(previous);
}

// ---- printer choice --------------------------------------------------------------------

class PrinterDialogTest : public ::testing::Test {
protected:
    // Backing folder for the settings store, made fresh for each test.
    QTemporaryDir dir;
    std::unique_ptr<ScopedSettingsStore> store;
    // Provider in place before Printers swapped it; TearDown puts it back.
    PrinterListProvider previous;
    // The store is created in SetUp so each test starts with empty settings in its own folder.
    void SetUp() override { store = std::make_unique<ScopedSettingsStore>(dir.path()); }
    void Printers(TPrinterList list)
    {
        // The list is captured by value, so the provider keeps returning it after Printers
        // returns.
        previous = SetPrinterListProvider([list] { return list; });
    }
    void TearDown() override { SetPrinterListProvider(previous); }
};

TEST_F(PrinterDialogTest, OkWithNoPrintersStoresNothing)
{
    Printers({});
    // Baseline write count; OK with nothing to choose must leave it unchanged.
    const int writes = store->Registry().WriteCount();
    TfrmSetPrinter d;
    // FormShow fills the list from the provider; it is called directly, without showing the
    // window.
    d.FormShow();
    EXPECT_EQ(d.Printers()->count(), 0);
    d.btnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(store->Registry().WriteCount(), writes);
    // With nothing stored, the selected printer reads as "Default Printer".
    EXPECT_EQ(SettingsStore().SelectedPrinter(), "Default Printer");
}

TEST_F(PrinterDialogTest, StaleStoredNameShowsTheDefaultSelectedAndOkStoresIt)
{
    // The list holds the printer names followed by the system default's name.
    Printers({{"Desk Inkjet", "Office Laser"}, "Office Laser"});
    // A stored name that no longer matches any printer in the list.
    SettingsStore().SetSelectedPrinter("Gone Printer");
    TfrmSetPrinter d;
    d.FormShow();
    EXPECT_EQ(d.windowTitle(), "Set Kelvaro!'s Default Printer");
    EXPECT_EQ(d.findChild<QLabel*>("lAppPrinter")->text(), "Kelvaro!'s Default Printer:");
    // With the stored name absent, the system default is preselected.
    EXPECT_EQ(d.Printers()->currentItem()->text(), "Office Laser");
    EXPECT_EQ(d.WinPrinter()->text(), "Office Laser");
    // The application printer label still shows the stale stored name until OK is pressed.
    EXPECT_EQ(d.AppPrinter()->text(), "Gone Printer");
    d.btnOKClick();
    EXPECT_EQ(SettingsStore().SelectedPrinter(), "Office Laser");
    // OK writes the selection under PrinterKey's "Selected Printer" value, as well as through
    // SettingsStore.
    EXPECT_EQ(store->Registry().Read(PrinterKey, "Selected Printer")->Text, "Office Laser");
}

TEST_F(PrinterDialogTest, StoredPrinterIsSelectedAndCancelStoresNothing)
{
    Printers({{"Desk Inkjet", "Office Laser"}, "Office Laser"});
    SettingsStore().SetSelectedPrinter("Desk Inkjet");
    TfrmSetPrinter d;
    d.FormShow();
    // A stored name that matches a listed printer is preselected.
    EXPECT_EQ(d.Printers()->currentItem()->text(), "Desk Inkjet");
    // The selection is moved to another printer, then abandoned with reject.
    d.Printers()->setCurrentRow(1);
    const int writes = store->Registry().WriteCount();
    d.reject();
    EXPECT_EQ(store->Registry().WriteCount(), writes);
    EXPECT_EQ(SettingsStore().SelectedPrinter(), "Desk Inkjet");
}

// ---- progress window ------------------------------------------------------------------

TEST(ProgressWindow, TaskMovesTheBarWhileOkAndCloseAreBlocked)
{
    // Bar values read right after each report, in order across both tasks.
    std::vector<int> seen;
    std::vector<QString> labels;
    bool okDuring = true, closedDuring = true;
    // Captured by reference, so setting it after construction is seen when the tasks run.
    TfrmProgress* window = nullptr;
    TDatabaseMaintenance db;
    // During the task the label, OK button and close() are sampled; close() returns whether the
    // window closed.
    db.PackTables = [&](const TProgressReport& report) {
        labels.push_back(window->Label()->text());
        okDuring = window->OkButton()->isEnabled();
        closedDuring = window->close();
        // 130 lies above the range, so the bar should stop at 100.
        for (int p : {10, 55, 100, 130}) {
            report(p);
            seen.push_back(window->Bar()->value());
        }
    };
    db.CreateIndexes = [&](const TProgressReport& report) {
        labels.push_back(window->Label()->text());
        // Below the range; the bar should hold at 0.
        report(-5);
        seen.push_back(window->Bar()->value());
    };
    TfrmProgress w(db);
    window = &w;
    w.show();
    // Runs the pack task through the window, which sets the label first and restores OK
    // afterwards.
    w.PackTables();
    EXPECT_EQ(w.Label()->text(), "Finished");
    w.CreateIndexes();
    EXPECT_EQ(labels, (std::vector<QString>{"Packing...", "Creating indicies..."}));
    EXPECT_FALSE(okDuring);
    // close() during a task must be refused, keeping the window up.
    EXPECT_FALSE(closedDuring);
    EXPECT_TRUE(w.isVisible());
    // Out-of-range reports are held to 0..100.
    EXPECT_EQ(seen, (std::vector<int>{10, 55, 100, 100, 0}));
    EXPECT_EQ(w.Label()->text(), "Finished");
    EXPECT_TRUE(w.OkButton()->isEnabled());
    EXPECT_TRUE(w.close());
}

TEST(ProgressWindow, ErrorReachesTheCallerAndOkComesBack)
{
    TDatabaseMaintenance db;
    // The task fails at once; the window must not swallow the exception.
    db.PackTables = [](const TProgressReport&) { throw std::runtime_error("table locked"); };
    TfrmProgress w(db);
    w.show();
    EXPECT_THROW(w.PackTables(), std::runtime_error);
    EXPECT_TRUE(w.OkButton()->isEnabled());
    // Running() is false after the failure, so a later task can start.
    EXPECT_FALSE(w.Running());
    // Gone before the caller shows the error: no bar over it.
    EXPECT_FALSE(w.isVisible());
}

TEST(ProgressWindow, FirstRunMaintenancePacksThenIndexes)
{
    std::vector<std::string> order;
    TDatabaseMaintenance db;
    db.PackTables = [&](const TProgressReport&) { order.push_back("pack"); };
    db.CreateIndexes = [&](const TProgressReport&) { order.push_back("index"); };
    // A null owner is accepted; the order of calls is the check.
    RunDatabaseMaintenance(nullptr, db);
    EXPECT_EQ(order, (std::vector<std::string>{"pack", "index"}));
}

// ---- tip of the day ---------------------------------------------------------------------

TEST(TipOfTheDay, TwentyTwoBuiltInTipsWithTheQuotedTopics)
{
    // Exactly 22 tips; two are compared word for word.
    ASSERT_EQ(BuiltInTips().size(), 22);
    EXPECT_EQ(BuiltInTips()[5],
              "That if you don't like to use the mouse that's OK? You can easily use your keyboard. See the help "
              "topic \"Program Keys (Getting Around)\" for an explanation.");
    EXPECT_EQ(BuiltInTips()[9], "That the Help topic \"Feature List\" could be the most important topic?");
}

TEST(TipOfTheDay, NextAfterTheLastTipWrapsToTheFirstFromASeededStart)
{
    TQvTipDialog tips;
    // A fixed seed makes the first tip predictable through PickTip with the same seed and count.
    tips.Seed = 7;
    const int start = TQvTipDialog::PickTip(7, 22);
    std::vector<int> indexes;
    QString firstText, wrappedText;
    bool helpVisible = true, moreVisible = true;
    // Queued before Execute, so the lambda runs inside the modal loop once the form exists.
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        TQvTipDialogFm* f = tips.Form();
        ASSERT_NE(f, nullptr);
        firstText = f->TipText()->text();
        helpVisible = f->HelpButton()->isVisible();
        moreVisible = f->MoreTipsButton()->isVisible();
        // Clicking Next 22 - start times walks to the end and wraps once: from start 20, two
        // clicks give index 21 then 0.
        for (int i = start; i < 22; ++i) {
            f->NextButton()->click();
            indexes.push_back(tips.TipIndex());
        }
        wrappedText = f->TipText()->text();
        // Unchecking the box before Close should carry through to tips.ShowAtStartup after
        // Execute.
        f->ShowAtStartupBox()->setChecked(false);
        f->CloseButton()->click();
    });
    // Execute returns true when the form is left by its Close button.
    EXPECT_TRUE(tips.Execute());
    EXPECT_EQ(firstText, BuiltInTips()[start]);
    ASSERT_FALSE(indexes.empty());
    EXPECT_EQ(indexes.back(), 0);
    EXPECT_EQ(wrappedText, BuiltInTips()[0]);
    // With no help context set, the Help and More Tips buttons both stay hidden.
    EXPECT_FALSE(helpVisible);
    EXPECT_FALSE(moreVisible);
    EXPECT_FALSE(tips.ShowAtStartup);
}

TEST(TipOfTheDay, EveryTipFitsItsPanelWhole)
{
    TQvTipDialog tips;
    std::vector<int> cut;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        TQvTipDialogFm* f = tips.Form();
        ASSERT_NE(f, nullptr);
        QLabel* text = f->TipText();
        // Each tip is set in turn; a height needed at the label's width greater than its height
        // marks the tip as cut.
        for (int i = 0; i < BuiltInTips().size(); ++i) {
            text->setText(BuiltInTips()[i]);
            if (text->heightForWidth(text->width()) > text->height())
                cut.push_back(i);
        }
        // The label itself must also end within its parent panel.
        EXPECT_LE(text->geometry().bottom(), text->parentWidget()->height());
        f->accept();
    });
    tips.Execute();
    EXPECT_TRUE(cut.empty()) << "first tip cut off: " << (cut.empty() ? -1 : cut.front());
}

TEST(TipOfTheDay, AnyTipCanComeFirst)
{
    std::set<int> first;
    // 2000 seeds must reach every tip from 0 to 21, so no tip is left out of the first place.
    for (unsigned seed = 0; seed < 2000; ++seed)
        first.insert(TQvTipDialog::PickTip(seed, 22));
    EXPECT_EQ(first.size(), 22u);
    EXPECT_EQ(*first.begin(), 0);
    EXPECT_EQ(*first.rbegin(), 21);
}

TEST(TipOfTheDay, NextWithNoTipsLeavesTheTextEmpty)
{
    TQvTipDialog tips;
    // Called on a fresh dialog, before Execute creates a form; the index must stay 0.
    tips.NextTip();
    EXPECT_EQ(tips.TipIndex(), 0);
}

TEST(TipOfTheDay, HelpTakesMoreTipsPlaceWhenMoreTipsIsHidden)
{
    TQvTipDialog tips;
    // A help context makes the Help button visible; the caption becomes the form's title.
    tips.HelpContext = 12;
    tips.Caption = "Hints";
    QPoint helpAt, moreAt;
    QString caption;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        TQvTipDialogFm* f = tips.Form();
        // Help takes the spot More Tips would occupy, so the two positions must match.
        helpAt = f->HelpButton()->pos();
        moreAt = f->MoreTipsButton()->pos();
        caption = f->windowTitle();
        EXPECT_TRUE(f->HelpButton()->isVisibleTo(f));
        EXPECT_FALSE(f->MoreTipsButton()->isVisibleTo(f));
        f->accept();
    });
    tips.Execute();
    EXPECT_EQ(helpAt, moreAt);
    EXPECT_EQ(caption, "Hints");
}

// ---- about box ---------------------------------------------------------------------------

struct CpuCase {
    int level;
    const char* name;
};
class AboutCpu : public ::testing::TestWithParam<CpuCase> {};
TEST_P(AboutCpu, ProcessorLevelNames)
{
    // Levels 3 to 6 have names; 0, 15 and 25 all fall back to "Unknown".
    EXPECT_EQ(CpuNameForLevel(GetParam().level), GetParam().name);
}
INSTANTIATE_TEST_SUITE_P(Levels, AboutCpu,
                         ::testing::Values(CpuCase{3, "386"}, CpuCase{4, "486"}, CpuCase{5, "Pentium"},
                                           CpuCase{6, "Pentium Pro"}, CpuCase{15, "Unknown"}, CpuCase{0, "Unknown"},
                                           CpuCase{25, "Unknown"}));

TEST(AboutBox, SystemLines)
{
    // Major and minor joined by a dot.
    EXPECT_EQ(OsVersionLine(4, 10), "4.10");
    // Thousands separators, no decimals.
    EXPECT_EQ(MemoryLine(1234567, 8000000), "1,234,567 of 8,000,000 in KB");
    EXPECT_EQ(MemoryLine(512, 999), "512 of 999 in KB");
    // 2,048,000,000 div 1,024,000 = 2000; 1,023,999 div 1,024,000 = 0.
    EXPECT_EQ(DiskSpaceLine(2048000000LL), "2000 MB");
    // Below 1,024,000 bytes the integer division yields 0 MB.
    EXPECT_EQ(DiskSpaceLine(1023999), "0 MB");
    // The first two numbers are taken from a kernel-style release string; text without numbers
    // gives 0, 0.
    EXPECT_EQ(VersionNumbers("6.8.0-45-generic"), std::make_pair(6, 8));
    EXPECT_EQ(VersionNumbers("garbage"), std::make_pair(0, 0));
    // The level comes from the "cpu family" field; input without one yields an empty result.
    EXPECT_EQ(CpuLevelFromCpuInfo("processor\t: 0\ncpu family\t: 6\nmodel\t\t: 158\n"), 6);
    EXPECT_FALSE(CpuLevelFromCpuInfo("processor : 0\nCPU architecture: 8\n"));
    // Available = MemAvailable 3000 + SwapFree 500; total = MemTotal.
    const auto m = MemoryFromMemInfo("MemTotal:  8000 kB\nMemFree: 100 kB\nMemAvailable: 3000 kB\nSwapFree: 500 kB\n");
    ASSERT_TRUE(m);
    // MemFree is ignored; only MemAvailable plus SwapFree counts as available.
    EXPECT_EQ(m->first, 3500);
    EXPECT_EQ(m->second, 8000);
    // Text without the fields gives an empty result.
    EXPECT_FALSE(MemoryFromMemInfo("nonsense"));
}

TEST(AboutBox, ButtonsCentredAboutTheMiddle)
{
    // Width 314, buttons 62: centre 157 - 31 = 126; d = (164 - 88) / 2 = 38.
    TAboutBox form;
    form.PlaceButtons(true);
    EXPECT_EQ(form.OkButton()->x(), 126 - 38);
    EXPECT_EQ(form.MoreButton()->x(), 126 + 38);
    // With More hidden, OK alone takes the centred position.
    form.PlaceButtons(false);
    EXPECT_EQ(form.OkButton()->x(), 126);
    EXPECT_FALSE(form.MoreButton()->isVisibleTo(&form));
}

TEST(AboutBox, PagesTextsAndFacts)
{
    TAboutBoxDlg about;
    about.ProductName = "Product";
    about.Version = "Version: 1";
    about.Comments = "    Comment";
    // Lines shown in the memo, joined by newlines, before the lines passed to Execute.
    about.MoreInfo = {"first line", "second line"};
    // A fixed system-info source, so the page shows known values.
    about.SystemInfo = [] {
        TSystemInfo s;
        s.UserName = "Pat Doe";
        s.CPU = "Unknown";
        s.FreeDisk = "12 MB";
        return s;
    };
    QString memo, user, disk, coprocessor, other, morePrior, moreAgain;
    int page = -1;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        TAboutBox* f = about.Form();
        memo = f->Memo()->toPlainText();
        user = f->Value("UserName")->text();
        disk = f->Value("FreeDisk")->text();
        // Label and value concatenated; both are expected blank when the CPU is given as Unknown.
        coprocessor = f->Value("lblCoprocessor")->text() + f->Value("Coprocessor")->text();
        other = f->Value("lblDosVersion")->text();
        // The first click turns to page 1 and relabels the button Prior; the second turns back and
        // relabels it More.
        f->MoreBTNClick();
        page = f->Notebook()->currentIndex();
        morePrior = f->MoreButton()->text();
        f->MoreBTNClick();
        moreAgain = f->MoreButton()->text();
        f->OkButton()->click();
    });
    EXPECT_TRUE(about.Execute({"extra"}));
    // MoreInfo lines, one blank line, then Execute's extra lines.
    EXPECT_EQ(memo, "first line\nsecond line\n\nextra");
    EXPECT_EQ(user, "Pat Doe");
    EXPECT_EQ(disk, "12 MB");
    EXPECT_TRUE(coprocessor.isEmpty());
    EXPECT_EQ(other, "Other OS Info:");
    EXPECT_EQ(page, 1);
    EXPECT_EQ(morePrior, "P&rior");
    EXPECT_EQ(moreAgain, "Mo&re");
}

// Lines longer than the design's columns (an operating system's full name,
// a company's) are shown whole: the box grows, the buttons stay centred.
TEST(AboutBox, LongLinesAreShownWhole)
{
    TAboutBoxDlg about;
    about.ProductName = "Kelvaro!, The Financial Calculator";
    about.Version = "Version: 5.5A     03/05/2004     64-bit";
    // Values longer than the design's columns, to force the box to widen.
    about.SystemInfo = [] {
        TSystemInfo s;
        s.UserName = "Pat Doe";
        s.CompanyName = "Wendmoor Software Accounting and Consulting Services";
        s.DosVersion = "Debian GNU/Linux 12 (bookworm)";
        s.FreeMemory = "22,305,044 of 24,682,156 in KB";
        return s;
    };
    QStringList cut;
    int okLeftGap = -1, moreRightGap = -1;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        TAboutBox* f = about.Form();
        for (const QLabel* l : f->findChildren<QLabel*>()) {
            // Wrapped, empty and hidden labels are skipped; only single-line visible text can be
            // cut.
            if (l->wordWrap() || l->text().isEmpty() || !l->isVisibleTo(f)) continue;
            const int right = l->mapTo(f, QPoint(l->width(), 0)).x();
            // A label is cut if its text needs more than its width or if it reaches past the
            // form's right edge.
            if (l->sizeHint().width() > l->width() || right > f->width()) cut << l->objectName();
        }
        okLeftGap = f->OkButton()->x();
        // The gap left of OK and the gap right of More must match within a pixel for the pair to
        // stay centred.
        moreRightGap = f->width() - (f->MoreButton()->x() + f->MoreButton()->width());
        f->OkButton()->click();
    });
    EXPECT_TRUE(about.Execute());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    EXPECT_NEAR(okLeftGap, moreRightGap, 1);
}

// The version line says what this build is: a 64-bit program says 64-bit.
TEST(AboutBox, VersionLineNamesThisBuildsWordSize)
{
    QTemporaryDir dir;
    ScopedSettingsStore settings(dir.path());
    QString version, title;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        // ShowAboutBox runs the box modally, so the form is found as the active modal widget.
        auto* f = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        version = f->Value("Version")->text();
        title = f->windowTitle();
        f->OkButton()->click();
    });
    ShowAboutBox(nullptr);
    // The version line ends in 64-bit or 32-bit according to this build's pointer size.
    EXPECT_EQ(version, sizeof(void*) == 8 ? "Version: 5.5A     03/05/2004     64-bit"
                                          : "Version: 5.5A     03/05/2004     32-bit");
    EXPECT_EQ(title, "About");
}

// ---- wiring -------------------------------------------------------------------------------

TEST(ShellDialogHooks, EveryMainWindowItemGetsItsDialog)
{
    // The hooks are saved first so registration does not leak into other tests.
    const TShellDialogHooks saved = ShellDialogHooks();
    RegisterShellDialogs();
    const TShellDialogHooks& h = ShellDialogHooks();
    // Each of the five hooks must be set after registration.
    EXPECT_TRUE(h.PrinterSetup);
    EXPECT_TRUE(h.GlobalOptions);
    EXPECT_TRUE(h.About);
    EXPECT_TRUE(h.TipOfTheDay);
    EXPECT_TRUE(h.FirstRunDatabaseMaintenance);
    // Puts back the saved hooks and resets the account seeder to an empty one.
    ShellDialogHooks() = saved;
    SetDefaultAccountSeeder({});
}

} // namespace
} // namespace kelro
