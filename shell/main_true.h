#pragma once
// Start-up and shut-down of the program: the application object, the
// process-wide objects in their order, the low-resolution notice and the run
// counter. The error box it shows is shell/application_error.h.
#include "shell/application_error.h"
#include "shell/settings_store.h"

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace kelro {

class TfrmKelroMain;

// The application object: anything an event handler lets escape is shown in
// the error box and the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Text of the notice shown on the first five runs on a narrow screen.
QString LowResolutionText();
// Shows the notice when screenWidth is below 800 and "Run times" (read under
// the product key) is below 5. Returns whether it was shown.
bool ShowLowResolutionNotice(TStRegIniEx& store, int screenWidth);

// The masks' country code of a locale: its territory's telephone country code
// (United States 1, Canada 2 as the masks count it); 1 when not known.
int CountryCodeOf(const QLocale& locale);
// The locale's numeric date picture with a two- or four-digit year
// ("MM/dd/yy"); the United States pictures when the locale's is not numeric.
std::string DatePictureOf(const QLocale& locale, bool fourDigitYear);

// What start-up needs from outside; the system's by default.
struct TStartupEnvironment {
    std::shared_ptr<TRegistry> Registry;  // nullptr: the user's registry file
    TStoreEnvironment Store = TStoreEnvironment::System();
    QLocale Locale = QLocale::system();
};

// The process-wide objects, made in this order: masks, settings store, printer
// font, default account. Finish() is the orderly end: it frees the font,
// counts the run, then frees the store and masks. Destruction without
// Finish() (an abnormal end) frees everything but does not count the run.
class TGlobalClasses {
public:
    explicit TGlobalClasses(const TStartupEnvironment& environment = TStartupEnvironment());
    ~TGlobalClasses();
    TGlobalClasses(const TGlobalClasses&) = delete;
    TGlobalClasses& operator=(const TGlobalClasses&) = delete;

    void Finish();

private:
    std::shared_ptr<TRegistry> registry_;
    std::shared_ptr<TRegistry> previousRegistry_;
    bool finished_ = false;
};

// Seeds the default account from the store's last-used contact strings; set
// by the account dialog's module. Start-up calls it after the printer font.
using DefaultAccountSeeder = std::function<void(const TStRegIniEx&)>;
void SetDefaultAccountSeeder(DefaultAccountSeeder seeder);

// The organisation and program names, which name the per-user folders of
// the settings and data files; no display name, so that every window's
// title is exactly its caption.
void SetApplicationNames();

// After the process-wide objects exist: the application title, the
// low-resolution notice (screenWidth < 0: the primary screen's width), the main
// window shown, the event loop. Returns the loop's exit code; Finish() is the
// caller's after an orderly end.
int RunMainWindow(int screenWidth = -1);

} // namespace kelro
