#include "platform/file_dialogs.h"
#include "platform/form_position.h"
#include "platform/message_box.h"
#include "platform/registered_owner.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace kelro {
namespace {

void Touch(const QString& path, const QByteArray& bytes = "old")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(OpenDataFileDialog, CutsTheExtensionAndStartsInTheGivenFolder)
{
    ScopedFileDialogAnswers answers({"/data/cases/a.npv"});
    EXPECT_EQ(OpenDataFileDialog("npvx", "Net Present Value", "/data/cases"), "/data/cases/a.npv");
    ASSERT_EQ(answers.Requests().size(), 1u);
    const auto& r = answers.Requests()[0];
    EXPECT_EQ(r.Kind, FileDialogRequest::Mode::Open);
    EXPECT_EQ(r.Filters, (QStringList{"Net Present Value (*.npv)", "All files (*.*)"}));
    EXPECT_EQ(r.InitialDir, "/data/cases");
}

TEST(OpenDataFileDialog, EmptyFolderMeansTheProgramsFolderAndCancelGivesEmpty)
{
    ScopedFileDialogAnswers answers({QString()});
    EXPECT_TRUE(OpenDataFileDialog("irr", "IRR", QString()).isEmpty());
    EXPECT_EQ(answers.Requests()[0].InitialDir, QCoreApplication::applicationDirPath());
}

struct ExtensionCase {
    const char* chosen;
    const char* ext;
    const char* expected;
};
class ForcedExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ForcedExtension, ReplacesOrAppends)
{
    EXPECT_EQ(ForceExtension(GetParam().chosen, GetParam().ext), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, ForcedExtension,
                         ::testing::Values(ExtensionCase{"/d/case.txt", "npv", "/d/case.npv"},
                                           ExtensionCase{"/d/case", "npv", "/d/case.npv"},
                                           ExtensionCase{"/d/my.case.txt", "amo", "/d/my.case.amo"},
                                           ExtensionCase{"/d.x/case", "lb", "/d.x/case.lb"},
                                           ExtensionCase{"/d/.hidden", "fv", "/d/.hidden.fv"},
                                           ExtensionCase{"/d/case.", "npv", "/d/case.npv"},
                                           ExtensionCase{"/d/case.NPV", ".npv", "/d/case.npv"}));

TEST(SaveDataFileDialog, ForcesTheExtensionAndPassesTheFilter)
{
    QTemporaryDir dir;
    ScopedMessageRecorder boxes;
    ScopedFileDialogAnswers answers({dir.path() + "/case.txt"});
    EXPECT_EQ(SaveDataFileDialog("npv", "NPV files (*.npv)|*.npv|All files (*.*)|*.*", dir.path()),
              dir.path() + "/case.npv");
    EXPECT_TRUE(boxes.Messages().empty());
    const auto& r = answers.Requests()[0];
    EXPECT_EQ(r.Kind, FileDialogRequest::Mode::Save);
    EXPECT_EQ(r.Filters, (QStringList{"NPV files (*.npv)", "All files (*.*)"}));
    EXPECT_EQ(r.DefaultExt, "npv");
}

TEST(SaveDataFileDialog, AsksBeforeReplacingTheFileItWillReallyWrite)
{
    QTemporaryDir dir;
    Touch(dir.path() + "/case.npv");
    ScopedMessageRecorder boxes(MsgResult::No);
    // "case.txt" becomes "case.npv", which exists: the question is about it.
    ScopedFileDialogAnswers answers({dir.path() + "/case.txt", dir.path() + "/other"});
    EXPECT_EQ(SaveDataFileDialog("npv", "NPV|*.npv", dir.path()), dir.path() + "/other.npv");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(boxes.Messages()[0].Text.startsWith("case.npv already exists."));
    EXPECT_EQ(boxes.Messages()[0].Buttons, MsgButtons::YesNo);
    EXPECT_EQ(answers.Requests().size(), 2u);
}

TEST(SaveDataFileDialog, YesReplacesAndAnExistingOtherExtensionIsNotAsked)
{
    QTemporaryDir dir;
    Touch(dir.path() + "/case.npv");
    Touch(dir.path() + "/plain.txt");
    {
        ScopedMessageRecorder boxes(MsgResult::Yes);
        ScopedFileDialogAnswers answers({dir.path() + "/case.npv"});
        EXPECT_EQ(SaveDataFileDialog("npv", "NPV|*.npv", dir.path()), dir.path() + "/case.npv");
        EXPECT_EQ(boxes.Messages().size(), 1u);
    }
    {
        ScopedMessageRecorder boxes(MsgResult::No);
        ScopedFileDialogAnswers answers({dir.path() + "/plain.txt"});
        EXPECT_EQ(SaveDataFileDialog("npv", "NPV|*.npv", dir.path()), dir.path() + "/plain.npv");
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

TEST(SaveDataFileDialog, CancelGivesEmpty)
{
    ScopedFileDialogAnswers answers({QString()});
    EXPECT_TRUE(SaveDataFileDialog("npv", "NPV|*.npv", QString()).isEmpty());
}

struct PositionCase {
    int x, y;
    int storedLeft, storedTop;
};
class FormPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(FormPosition, NegativeCoordinatesAreSavedAsOne)
{
    TRegistry reg;
    TStRegIni ini(reg);
    ini.SetCurSubKey("Software\\Wendmoor Software\\Kelvaro! v5.5\\Loan Calculator 1");
    QWidget w;
    w.move(GetParam().x, GetParam().y);
    SaveFormPosition(&w, ini);
    EXPECT_EQ(ini.ReadInteger("Left", -99), GetParam().storedLeft);
    EXPECT_EQ(ini.ReadInteger("Top", -99), GetParam().storedTop);
    EXPECT_EQ(w.pos(), QPoint(GetParam().storedLeft, GetParam().storedTop));

    QWidget other;
    other.move(5, 6);
    RestoreFormPosition(&other, ini);
    EXPECT_EQ(other.pos(), QPoint(GetParam().storedLeft, GetParam().storedTop));
}

INSTANTIATE_TEST_SUITE_P(Positions, FormPosition,
                         ::testing::Values(PositionCase{72, 72, 72, 72}, PositionCase{-40, 30, 1, 30},
                                           PositionCase{30, -5, 30, 1}, PositionCase{0, 0, 0, 0}));

TEST(FormPosition, RestoreKeepsTheCurrentPositionWhenNothingIsStored)
{
    TRegistry reg;
    TStRegIni ini(reg);
    ini.SetCurSubKey("Software\\X");
    QWidget w;
    w.move(40, 50);
    RestoreFormPosition(&w, ini);
    EXPECT_EQ(w.pos(), QPoint(40, 50));
}

// Shown windows have a frame (the offscreen platform gives every window a
// margin, as a window manager gives a title bar and border). A saved position
// is the client area's, so that a restore puts the window back exactly,
// cycle after cycle, whenever in the window's life it happens: before the
// native window exists, after it exists but before it is shown (where a
// frame position is taken as the client's on X11), or once it is shown.
enum class RestoreAt { BeforeNativeWindow, BeforeShow, AfterShow };
class FramedPosition : public ::testing::TestWithParam<RestoreAt> {};

TEST_P(FramedPosition, SavedAndRestoredWindowKeepsItsGeometry)
{
    TRegistry reg;
    TStRegIni ini(reg);
    ini.SetCurSubKey("Software\\Wendmoor Software\\Kelvaro! v5.5\\Loan Calculator 1");
    const QPoint client(300, 200);
    QRect frameSeen;
    for (int cycle = 0; cycle < 3; ++cycle) {
        QWidget w(nullptr, Qt::Window);
        w.resize(220, 120);
        if (cycle == 0) {
            w.setGeometry(QRect(client, w.size()));
            w.show();
        } else if (GetParam() == RestoreAt::BeforeNativeWindow) {
            RestoreFormPosition(&w, ini);
            w.show();
        } else if (GetParam() == RestoreAt::BeforeShow) {
            w.winId();
            RestoreFormPosition(&w, ini);
            w.show();
        } else {
            w.show();
            RestoreFormPosition(&w, ini);
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_NE(w.frameGeometry().topLeft(), w.geometry().topLeft()) << "the window has no frame";
        if (cycle == 0) frameSeen = w.frameGeometry();
        EXPECT_EQ(w.geometry().topLeft(), client) << "cycle " << cycle;
        EXPECT_EQ(w.frameGeometry(), frameSeen) << "cycle " << cycle;
        EXPECT_EQ(w.size(), QSize(220, 120));
        SaveFormPosition(&w, ini);
        EXPECT_EQ(QPoint(ini.ReadInteger("Left", -1), ini.ReadInteger("Top", -1)), client);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, FramedPosition,
                         ::testing::Values(RestoreAt::BeforeNativeWindow, RestoreAt::BeforeShow, RestoreAt::AfterShow));

TEST(FramedPosition, FrameOffTheTopLeftIsBroughtBackWholeAndItsClientStored)
{
    TRegistry reg;
    TStRegIni ini(reg);
    ini.SetCurSubKey("Software\\X");
    QWidget w(nullptr, Qt::Window);
    w.resize(220, 120);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.move(-50, -10);  // the frame's corner
    const QPoint frameToClient = w.geometry().topLeft() - w.frameGeometry().topLeft();
    SaveFormPosition(&w, ini);
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(1, 1));
    EXPECT_EQ(QPoint(ini.ReadInteger("Left", -1), ini.ReadInteger("Top", -1)), QPoint(1, 1) + frameToClient);
}

// A window restored where it was when it was smaller (a wider grid, a
// longer caption since) is brought back inside the screen's free area.
struct OnScreenCase {
    int dx, dy; // client position against the free area's bottom-right corner
    bool moves;
};
class KeepOnScreenCase : public ::testing::TestWithParam<OnScreenCase> {};

TEST_P(KeepOnScreenCase, WindowEndsInsideTheFreeArea)
{
    QWidget w(nullptr, Qt::Window);
    w.resize(220, 120);
    const QRect free = w.screen()->availableGeometry();
    const QPoint at(free.right() - 219 + GetParam().dx, free.bottom() - 119 + GetParam().dy);
    w.setGeometry(QRect(at, w.size()));
    KeepOnScreen(&w);
    EXPECT_TRUE(free.contains(w.geometry()));
    EXPECT_EQ(w.geometry().topLeft() != at, GetParam().moves);
    EXPECT_EQ(w.size(), QSize(220, 120));
}

INSTANTIATE_TEST_SUITE_P(Places, KeepOnScreenCase,
                         ::testing::Values(OnScreenCase{-10, -10, false}, OnScreenCase{0, 0, false},
                                           OnScreenCase{1, 0, true}, OnScreenCase{150, 0, true}, OnScreenCase{0, 90, true},
                                           OnScreenCase{300, 200, true}));

TEST(FormPosition, NewWindowWithNothingStoredIsLeftToTheWindowManager)
{
    TRegistry reg;
    TStRegIni ini(reg);
    ini.SetCurSubKey("Software\\X");
    QWidget w(nullptr, Qt::Window);
    RestoreFormPosition(&w, ini);
    EXPECT_FALSE(w.testAttribute(Qt::WA_Moved));
}

struct OwnerCase {
    const char* gecos;
    const char* login;
    const char* expected;
};
class RegisteredOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(RegisteredOwner, FullNameElseLogin)
{
    EXPECT_EQ(OwnerFromAccount(GetParam().gecos, GetParam().login), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Accounts, RegisteredOwner,
                         ::testing::Values(OwnerCase{"Pat Doe,Room 4,555-1234,", "pat", "Pat Doe"},
                                           OwnerCase{"", "pat", "pat"}, OwnerCase{",,,", "pat", "pat"},
                                           OwnerCase{"  Ann Lee  ", "ann", "Ann Lee"}, OwnerCase{"", "", ""}));

TEST(RegisteredOwner, OrganizationIsEmptyAndOwnerIsKnown)
{
    EXPECT_TRUE(GetRegisteredOrganization().isEmpty());
    EXPECT_FALSE(GetRegisteredOwner().isEmpty());
}

} // namespace
} // namespace kelro
