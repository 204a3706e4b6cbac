#pragma once
// Web pages and e-mail to support. Only http, https and mailto links are
// opened, through the desktop's own browser and mail program.
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace kelro {

class TRegistry;

// The addresses behind the Help menu's links: values of the "Links" sub-key
// of the product key, with built-in defaults when absent.
struct TLinkSettings {
    QString MakerHomepage;
    QString ProductHomepage;
    QString SupportGroups;
    QString SupportAddress;        // e-mail
    QString AutoresponderAddress;  // e-mail
    static TLinkSettings Load(TRegistry& registry);
};

// mailto:address with the subject and body encoded; line breaks in the body
// become %0D%0A.
QUrl MailtoUrl(const QString& address, const QString& subject, const QString& body);

// Opens url when its scheme is http, https or mailto. Any other link is
// refused with a message and not opened, and so is one the desktop has no
// browser or mail program to start for (the message names the address).
// Where the desktop's opener finds out only once started whether it could
// open the link, what it says by its end is told then: that no browser or
// mail program could be started only where it found none, what else went
// wrong otherwise. Returns whether the link was handed to the desktop.
bool OpenLink(const QUrl& url, QWidget* parent = nullptr);
// The same for an address as given (a setting); a refusal names the text
// as given, also where it is no address at all.
bool OpenLink(const QString& address, QWidget* parent = nullptr);

// Replaces the function that hands links to the desktop (tests); it returns
// whether a program was started. An empty function restores the real one.
// Returns the previous one.
using LinkOpener = std::function<bool(const QUrl&)>;
LinkOpener SetLinkOpener(LinkOpener opener);

} // namespace kelro
