#include "platform/help.h"
#include "platform/links.h"
#include "platform/message_box.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace kelro {
namespace {

TEST(MailtoUrl, EncodesSubjectAndBodyWithCrLfBreaks)
{
    const QUrl url = MailtoUrl("support@wendmoor.example", "Support Question: Kelvaro!",
                               "Kelvaro! 5.5A\n\nPlease enter your question below.");
    // By hand: blanks %20, each line break CR LF = %0D%0A, ":" and "!" allowed
    // in a query as they are (RFC 3986 pchar).
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              "mailto:support@wendmoor.example?Subject=Support%20Question:%20Kelvaro!"
              "&body=Kelvaro!%205.5A%0D%0A%0D%0APlease%20enter%20your%20question%20below.");
}

TEST(MailtoUrl, TextCannotAddFieldsOrRecipients)
{
    const QUrl url = MailtoUrl("a@b.example?cc=x@y.example", "x&cc=evil@y.example", "50% & \"more\"\r\n#end");
    const QString s = url.toString(QUrl::FullyEncoded);
    EXPECT_EQ(s, "mailto:a@b.example%3Fcc%3Dx@y.example?Subject=x%26cc%3Devil@y.example"
                 "&body=50%25%20%26%20%22more%22%0D%0A%23end");
}

struct LinkCase {
    const char* url;
    bool opened;
};
class Links : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Links, OnlyWebAndMailSchemesAreOpened)
{
    QList<QUrl> handed;
    auto previous = SetLinkOpener([&](const QUrl& u) { handed << u; return true; });
    ScopedMessageRecorder boxes;
    EXPECT_EQ(OpenLink(QUrl(GetParam().url)), GetParam().opened);
    EXPECT_EQ(handed.size(), GetParam().opened ? 1 : 0);
    EXPECT_EQ(boxes.Messages().size(), GetParam().opened ? 0u : 1u);
    SetLinkOpener(previous);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Links,
                         ::testing::Values(LinkCase{"https://www.wendmoor.example/", true},
                                           LinkCase{"HTTP://www.wendmoor.example/x", true},
                                           LinkCase{"mailto:support@wendmoor.example", true},
                                           LinkCase{"file:///etc/passwd", false},
                                           LinkCase{"javascript:alert(1)", false},
                                           LinkCase{"/usr/bin/xterm", false}, LinkCase{"", false}));

// An address refused is named as it was given (the setting's text), not as
// what was made of it, which is nothing where it does not parse.
struct RefusedAddress {
    const char* name;
    const char* given;
};
void PrintTo(const RefusedAddress& c, std::ostream* os) { *os << c.name; }
class RefusedAddresses : public ::testing::TestWithParam<RefusedAddress> {};
TEST_P(RefusedAddresses, AreNamedAsGiven)
{
    int handed = 0;
    auto previous = SetLinkOpener([&](const QUrl&) { ++handed; return true; });
    ScopedMessageRecorder boxes;
    EXPECT_FALSE(OpenLink(QString::fromUtf8(GetParam().given)));
    EXPECT_EQ(handed, 0);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Text.toStdString(),
              std::string("The address \"") + GetParam().given +
                  "\" is not a web page or e-mail address and was not opened.");
    SetLinkOpener(previous);
}
INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedAddresses,
    ::testing::Values(RefusedAddress{"BlankInTheHost", "http://www.wend moor.example/"},
                      RefusedAddress{"LeadingBlank", " https://www.wendmoor.example/"},
                      RefusedAddress{"UnclosedBracket", "http://[::1/"},
                      RefusedAddress{"LeadingDash", "-https://www.wendmoor.example/"},
                      RefusedAddress{"NoScheme", "www.wendmoor.example"},
                      RefusedAddress{"OtherScheme", "ftp://files.wendmoor.example/"},
                      RefusedAddress{"ShellCharacters", "$(xterm); `id` | sh"},
                      RefusedAddress{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A desktop with no browser or mail program to start: the user is told,
// with the address to take elsewhere, never left with nothing happening.
struct UnopenedCase {
    const char* url;
    const char* message;
};
class UnopenedLinks : public ::testing::TestWithParam<UnopenedCase> {};
TEST_P(UnopenedLinks, SayThatNoProgramCouldOpenThem)
{
    auto previous = SetLinkOpener([](const QUrl&) { return false; });
    ScopedMessageRecorder boxes;
    EXPECT_FALSE(OpenLink(QUrl(GetParam().url)));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Text.toStdString(), GetParam().message);
    EXPECT_EQ(boxes.Messages()[0].Icon, MsgIcon::Warning);
    SetLinkOpener(previous);
}
INSTANTIATE_TEST_SUITE_P(
    NoProgram, UnopenedLinks,
    ::testing::Values(UnopenedCase{"https://www.wendmoor.example/kelvaro/",
                                   "No web browser could be started to open https://www.wendmoor.example/kelvaro/. "
                                   "Open that address in your web browser."},
                      UnopenedCase{"mailto:support@wendmoor.example?Subject=Hello",
                                   "No e-mail program could be started to write to support@wendmoor.example. Write "
                                   "to that address from your e-mail program."}));

// The desktop's opener, xdg-open, starts and only then looks for a browser
// or mail program, and tells by its exit status how it went: 0 done, 1 an
// error in its command line, 2 a file it was given does not exist, 3 a tool
// it needs could not be found (no browser or mail program), 4 the action
// failed; stopped by a signal, it has no status to tell. A stand-in first
// on PATH writes the address it was given and exits (or is killed) as told:
// the user hears when it ends what its end means, that no program could be
// started only for 3, and nothing where it opened the link.
struct OpenerExit {
    const char* name;
    int status;
    const char* url;
    const char* message;  // "" where nothing is said
};
void PrintTo(const OpenerExit& e, std::ostream* os)
{
    *os << e.name;
}
class DesktopOpener : public ::testing::TestWithParam<OpenerExit> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QFile script(dir_.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // A status below 0 is a signal the stand-in ends by.
        const int status = GetParam().status;
        script.write(QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n%2\n")
                         .arg(dir_.filePath("given"))
                         .arg(status < 0 ? QString("kill -%1 $$").arg(-status) : QString("exit %1").arg(status))
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path_ = qgetenv("PATH");
        qputenv("PATH", dir_.path().toUtf8() + ":" + path_);
    }
    void TearDown() override { qputenv("PATH", path_); }
    QString Given() const
    {
        QFile given(dir_.filePath("given"));
        return given.open(QIODevice::ReadOnly) ? QString::fromUtf8(given.readAll()) : QString();
    }

    QTemporaryDir dir_;
    QByteArray path_;
};
TEST_P(DesktopOpener, ToldWhenItEndsWhatItsStatusMeans)
{
    ScopedMessageRecorder boxes;
    EXPECT_TRUE(OpenLink(QUrl(GetParam().url)));
    // Until the stand-in has ended and the program has heard of its end
    // (the process it ran is gone).
    const auto running = [] { return !QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); };
    for (QDeadlineTimer deadline(10000); running() && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(running());
    EXPECT_EQ(Given().toStdString(), GetParam().url);
    if (GetParam().message[0] == '\0') {
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].Text.toStdString();
    } else {
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].Text.toStdString(), GetParam().message);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Exits, DesktopOpener,
    ::testing::Values(
        OpenerExit{"Opened", 0, "https://www.wendmoor.example/kelvaro/", ""},
        OpenerExit{"MailOpened", 0, "mailto:support@wendmoor.example?Subject=Hello", ""},
        OpenerExit{"CommandLineError", 1, "https://www.wendmoor.example/kelvaro/",
                   "The desktop's opener (xdg-open) did not open https://www.wendmoor.example/kelvaro/: it reports "
                   "an error in its command line. Open that address in your web browser."},
        OpenerExit{"FileNotFound", 2, "https://www.wendmoor.example/kelvaro/",
                   "The desktop's opener (xdg-open) did not open https://www.wendmoor.example/kelvaro/: it reports "
                   "that a file it was given does not exist. Open that address in your web browser."},
        OpenerExit{"NoBrowser", 3, "https://www.wendmoor.example/kelvaro/",
                   "No web browser could be started to open https://www.wendmoor.example/kelvaro/. "
                   "Open that address in your web browser."},
        OpenerExit{"NoMailProgram", 3, "mailto:support@wendmoor.example?Subject=Hello",
                   "No e-mail program could be started to write to support@wendmoor.example. Write "
                   "to that address from your e-mail program."},
        OpenerExit{"BrowserFailed", 4, "https://www.wendmoor.example/kelvaro/",
                   "The desktop's opener (xdg-open) did not open https://www.wendmoor.example/kelvaro/: it reports "
                   "that the action failed. Open that address in your web browser."},
        OpenerExit{"MailProgramFailed", 4, "mailto:support@wendmoor.example?Subject=Hello",
                   "The desktop's opener (xdg-open) did not start an e-mail to support@wendmoor.example: it "
                   "reports that the action failed. Write to that address from your e-mail program."},
        OpenerExit{"UnknownStatus", 5, "https://www.wendmoor.example/kelvaro/",
                   "The desktop's opener (xdg-open) ended with status 5 and may not have opened "
                   "https://www.wendmoor.example/kelvaro/. Open that address in your web browser."},
        OpenerExit{"ShellCouldNotRunIt", 127, "mailto:support@wendmoor.example?Subject=Hello",
                   "The desktop's opener (xdg-open) ended with status 127 and may not have started an e-mail to "
                   "support@wendmoor.example. Write to that address from your e-mail program."},
        OpenerExit{"StoppedFromOutside", -9, "https://www.wendmoor.example/kelvaro/",
                   "The desktop's opener (xdg-open) was stopped before it ended and may not have opened "
                   "https://www.wendmoor.example/kelvaro/. Open that address in your web browser."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkSettings, DefaultsAndStoredValues)
{
    TRegistry reg;
    TLinkSettings d = TLinkSettings::Load(reg);
    EXPECT_TRUE(d.MakerHomepage.startsWith("https://"));
    EXPECT_TRUE(d.SupportAddress.contains('@'));
    reg.Write("Software\\Wendmoor Software\\Kelvaro! v5.5\\Links", "Support Address",
              RegValue::FromString("help@example.org"));
    EXPECT_EQ(TLinkSettings::Load(reg).SupportAddress, "help@example.org");
}

TEST(Help, NamesTheWindowAndSaysHelpIsNotInstalled)
{
    ScopedMessageRecorder boxes;
    QWidget w;
    w.setWindowTitle("Loan Calculator 1");
    ShowHelpContext(18, &w);
    ShowHelpContents(&w);
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[0].Text,
              "Help for \"Loan Calculator 1\" (topic 18) is not available: the help file \"kelro55.hlp\" is not "
              "installed.");
    EXPECT_EQ(boxes.Messages()[1].Text,
              "Help for \"Loan Calculator 1\" is not available: the help file \"kelro55.hlp\" is not installed.");
}

} // namespace
} // namespace kelro
