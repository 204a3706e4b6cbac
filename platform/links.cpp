#include "platform/links.h"

#include "platform/message_box.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace kelro {

namespace {

LinkOpener& Opener()
{
    static LinkOpener opener;
    return opener;
}

} // namespace

TLinkSettings TLinkSettings::Load(TRegistry& registry)
{
    TStRegIni reg(registry);
    reg.SetCurSubKey("Software\\Wendmoor Software\\Kelvaro! v5.5\\Links");
    TLinkSettings s;
    s.MakerHomepage = reg.ReadString("Maker Homepage", "https://www.wendmoor.example/");
    s.ProductHomepage = reg.ReadString("Product Homepage", "https://www.wendmoor.example/kelvaro/");
    s.SupportGroups = reg.ReadString("Support Groups", "https://www.wendmoor.example/support/");
    s.SupportAddress = reg.ReadString("Support Address", "support@wendmoor.example");
    s.AutoresponderAddress = reg.ReadString("Autoresponder Address", "whatsnew@wendmoor.example");
    return s;
}

namespace {

// Percent-encodes every UTF-8 byte outside the unreserved characters and the
// given characters that may stand as they are.
QString Encode(const QString& text, const QByteArray& keep)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

} // namespace

QUrl MailtoUrl(const QString& address, const QString& subject, const QString& body)
{
    QString text = body;
    // Every line break travels as CR LF, whatever the text holds.
    text.replace("\r\n", "\n").replace('\r', '\n').replace('\n', "\r\n");
    // Characters a query may hold as they are; "&", "=", "+", "#" and "%" are
    // always encoded so the text cannot change the link's fields.
    const QByteArray queryKeep = "!$'()*,;:@/?";
    const QString link = "mailto:" + Encode(address.trimmed(), "@!$'*;:") + "?Subject=" + Encode(subject, queryKeep) +
                         "&body=" + Encode(text, queryKeep);
    return QUrl(link, QUrl::StrictMode);
}

namespace {

bool IsMail(const QUrl& url) { return url.scheme().toLower() == "mailto"; }

// What the user can do instead, with the address named before it.
QString Advice(const QUrl& url)
{
    return IsMail(url) ? QString("Write to that address from your e-mail program.")
                       : QString("Open that address in your web browser.");
}

// What the opener was to have done, after "may not have".
QString OpenedWhat(const QUrl& url)
{
    return IsMail(url) ? QString("started an e-mail to %1").arg(url.path()) : QString("opened %1").arg(url.toString());
}

// The desktop has no browser or mail program it can start: say so, with
// the address, so the user can take it elsewhere.
void SayNotOpened(const QUrl& url, QWidget* parent)
{
    const QString text = IsMail(url)
                             ? QString("No e-mail program could be started to write to %1. ").arg(url.path())
                             : QString("No web browser could be started to open %1. ").arg(url.toString());
    ShowMessage(parent, ApplicationCaption(), text + Advice(url), MsgIcon::Warning);
}

// xdg-open's exit statuses other than 0 (done): 1 an error in its command
// line, 2 a file it was given does not exist, 3 a tool it needs (here the
// browser or mail program) could not be found, 4 the action failed.
QString OpenerExitText(const QUrl& url, int status)
{
    const QString what =
        IsMail(url) ? QString("start an e-mail to %1").arg(url.path()) : QString("open %1").arg(url.toString());
    const QString lead = "The desktop's opener (xdg-open) did not " + what + ": ";
    switch (status) {
    case 1: return lead + "it reports an error in its command line. " + Advice(url);
    case 2: return lead + "it reports that a file it was given does not exist. " + Advice(url);
    case 4: return lead + "it reports that the action failed. " + Advice(url);
    default:
        return QString("The desktop's opener (xdg-open) ended with status %1 and may not have %2. ")
                   .arg(status)
                   .arg(OpenedWhat(url)) +
               Advice(url);
    }
}

// The desktop's opener ended with a status other than 0.
void SayOpenerFailed(const QUrl& url, int status, QWidget* parent)
{
    if (status == 3) {
        SayNotOpened(url, parent);
        return;
    }
    ShowMessage(parent, ApplicationCaption(), OpenerExitText(url, status), MsgIcon::Warning);
}

// The desktop's opener was stopped by a signal: it has no status to tell.
void SayOpenerStopped(const QUrl& url, QWidget* parent)
{
    ShowMessage(parent, ApplicationCaption(),
                "The desktop's opener (xdg-open) was stopped before it ended and may not have " + OpenedWhat(url) +
                    ". " + Advice(url),
                MsgIcon::Warning);
}

// Hands url to the desktop. Where the desktop has xdg-open it is run here
// rather than through Qt, which counts it as opened once started: xdg-open
// looks for a browser or mail program only then and says by its exit status
// whether it found none or failed otherwise, which comes later, so the user
// is told then what it says. A program xdg-open starts in its place
// outlives it, and the program's end stops only xdg-open.
bool HandToDesktop(const QUrl& url, QWidget* parent)
{
    const QString xdgOpen = QStandardPaths::findExecutable("xdg-open");
    if (xdgOpen.isEmpty() || !QCoreApplication::instance())
        return QDesktopServices::openUrl(url);
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(xdgOpen);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, url, owner = QPointer<QWidget>(parent)](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && code != 0)
                             SayOpenerFailed(url, code, owner);
                         // Stopped from outside while it looked for a
                         // program; not when the program's own end stops it.
                         else if (status == QProcess::CrashExit && !QCoreApplication::closingDown())
                             SayOpenerStopped(url, owner);
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

// given: the text the link was made from, named where it is refused (an
// address that does not parse leaves url empty).
bool OpenLinkGiven(const QUrl& url, const QString& given, QWidget* parent)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !(scheme == "http" || scheme == "https" || scheme == "mailto")) {
        ShowMessage(parent, ApplicationCaption(),
                    QString("The address \"%1\" is not a web page or e-mail address and was not opened.").arg(given),
                    MsgIcon::Warning);
        return false;
    }
    const bool opened = Opener() ? Opener()(url) : HandToDesktop(url, parent);
    if (!opened)
        SayNotOpened(url, parent);
    return opened;
}

} // namespace

bool OpenLink(const QUrl& url, QWidget* parent) { return OpenLinkGiven(url, url.toString(), parent); }

bool OpenLink(const QString& address, QWidget* parent) { return OpenLinkGiven(QUrl(address), address, parent); }

LinkOpener SetLinkOpener(LinkOpener opener)
{
    LinkOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

} // namespace kelro
