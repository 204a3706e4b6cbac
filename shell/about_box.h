#pragma once
// The about box: product name, version and comment, facts about the user's
// computer, and on a second page further lines given by the caller.
#include "shell/shell_dialog.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace kelro {

// Facts shown on the first page.
struct TSystemInfo {
    QString UserName;
    QString CompanyName;
    QString WinVersion;  // operating-system version "major.minor"
    QString DosVersion;  // further operating-system text
    QString CPU;
    QString ScreenResolution;
    QString FreeMemory;
    QString FreeDisk;
};

// The rules that turn raw facts into the lines shown.
QString CpuNameForLevel(int level);                                 // 3 "386" ... 6 "Pentium Pro"
QString OsVersionLine(int major, int minor);                        // 4, 10 -> "4.10"
QString MemoryLine(int64_t availableKB, int64_t totalKB);           // "x of y in KB"
QString DiskSpaceLine(int64_t freeBytes);                           // bytes div 1024000 + " MB"
// Processor level from the text of /proc/cpuinfo ("cpu family"); nullopt
// when the text gives none.
std::optional<int> CpuLevelFromCpuInfo(const QString& cpuinfo);
// Available and total memory in KB from the text of /proc/meminfo: the
// memory available to programs (with free swap) and the physical total.
std::optional<std::pair<int64_t, int64_t>> MemoryFromMemInfo(const QString& meminfo);
// Major and minor numbers of a kernel version text ("6.8.0-45" -> 6, 8).
std::pair<int, int> VersionNumbers(const QString& version);

// The facts of this computer, read through Qt and /proc.
TSystemInfo ReadSystemInfo();

class TAboutBox;

class TAboutBoxDlg {
public:
    TAboutBoxDlg();

    QString ProductName;
    QString Version;
    QString Notice;
    QString Comments;
    QStringList MoreInfo;
    bool ShowMore = true;

    void SetMoreInfo(const QStringList& lines) { MoreInfo = lines; }
    // Shows the box modally; true when it was closed with OK.
    bool Execute(const QStringList& extraLines = {}, QWidget* owner = nullptr);
    // The form while Execute runs (tests reach it through this).
    TAboutBox* Form() const { return form_; }
    // Where the facts come from (tests give fixed ones).
    std::function<TSystemInfo()> SystemInfo = ReadSystemInfo;

private:
    void FillSystemInfo(TAboutBox& form) const;
    TAboutBox* form_ = nullptr;
};

class TAboutBox : public TShellDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    static constexpr int ButtonWidth = 62;
    static constexpr int DesignOkLeft = 88;
    static constexpr int DesignMoreLeft = 164;

    QStackedWidget* Notebook() const { return notebook_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* MoreButton() const { return more_; }
    QPlainTextEdit* Memo() const { return memo_; }
    QLabel* Value(const char* name) const;

    // Widens the box when a line of the first page would not fit whole.
    void FitTexts();
    // Places OK and More: both centred about the middle, or OK alone centred.
    void PlaceButtons(bool showMore);
    void MoreBTNClick();

private:
    QStackedWidget* notebook_;
    QPushButton* ok_;
    QPushButton* more_;
    QPlainTextEdit* memo_;
};

// The main window's "About...".
void ShowAboutBox(QWidget* owner);

} // namespace kelro
