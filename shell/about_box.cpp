/*
 * Gathers facts about this computer and shows them in a two-page modal about box. The free
 * functions turn raw readings (kernel version text, /proc/cpuinfo, /proc/meminfo, screen size,
 * disk space) into display lines, and ReadSystemInfo combines them into one TSystemInfo. TAboutBox
 * builds a fixed-geometry form whose labels are found later by objectName. TAboutBoxDlg fills
 * those labels in Execute, widens the box with FitTexts, then places the buttons and runs the form
 * modally. ShowAboutBox is the main window's entry point and supplies the product texts and link
 * lines.
 */
#include "shell/about_box.h"

#include "engine/core/text_format.h"
#include "platform/links.h"
#include "platform/registered_owner.h"
#include "platform/registry.h"
#include "shell/application_error.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QStyle>
#include <QSysInfo>

namespace kelro {

QString CpuNameForLevel(int level)
{
    // level is the processor family number; any value outside 3..6 gives "Unknown", including the
    // 0 that ReadSystemInfo passes when /proc/cpuinfo names no family.
    switch (level) {
    case 3: return "386";
    case 4: return "486";
    case 5: return "Pentium";
    case 6: return "Pentium Pro";
    default: return "Unknown";
    }
}

QString OsVersionLine(int major, int minor)
{
    // The minor number is not padded: 4, 10 gives "4.10" but 6, 8 gives "6.8".
    return QString::number(major) + "." + QString::number(minor);
}

QString MemoryLine(int64_t availableKB, int64_t totalKB)
{
    // Groups the digits of the magnitude only and puts the sign back in front, so GroupThousands
    // never sees a minus sign; -1234567 becomes "-" followed by the grouping of "1234567".
    auto grouped = [](int64_t v) {
        const std::string digits = std::to_string(v < 0 ? -v : v);
        return QString::fromStdString((v < 0 ? "-" : "") + GroupThousands(digits));
    };
    return grouped(availableKB) + " of " + grouped(totalKB) + " in KB";
}

QString DiskSpaceLine(int64_t freeBytes)
{
    // Divides by 1,024,000 (1000 x 1024), not by 1,048,576, and truncates: 2,048,000,000 bytes
    // gives "2000 MB".
    return QString::number(freeBytes / 1024000) + " MB";
}

std::optional<int> CpuLevelFromCpuInfo(const QString& cpuinfo)
{
    // Compiled once. MultilineOption makes ^ and $ match at each line, so the first line of the
    // form "cpu family : 6" gives the level.
    static const QRegularExpression family(R"(^cpu family\s*:\s*(\d+)\s*$)",
                                           QRegularExpression::MultilineOption);
    const auto m = family.match(cpuinfo);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int level = m.captured(1).toInt(&ok);
    // A number too large for int fails toInt, and that case also gives nullopt.
    return ok ? std::optional<int>(level) : std::nullopt;
}

std::optional<std::pair<int64_t, int64_t>> MemoryFromMemInfo(const QString& meminfo)
{
    auto value = [&meminfo](const char* name) -> std::optional<int64_t> {
        // Built for each name, matching a whole line such as "MemTotal: 8000000 kB"; a line in any
        // other unit does not match.
        const QRegularExpression re(QString("^%1:\\s*(\\d+)\\s*kB\\s*$").arg(name),
                                    QRegularExpression::MultilineOption);
        const auto m = re.match(meminfo);
        if (!m.hasMatch())
            return std::nullopt;
        bool ok = false;
        const qlonglong v = m.captured(1).toLongLong(&ok);
        return ok ? std::optional<int64_t>(v) : std::nullopt;
    };
    const auto total = value("MemTotal");
    auto available = value("MemAvailable");
    // MemFree stands in when MemAvailable is absent.
    if (!available)
        available = value("MemFree");
    // Both a total and an available figure are required; SwapFree is optional and counts as 0.
    // Example: MemAvailable 2,000,000, SwapFree 500,000 and MemTotal 8,000,000 give (2,500,000,
    // 8,000,000).
    if (!total || !available)
        return std::nullopt;
    // Virtual memory a program can still have: free memory plus free swap.
    return std::make_pair(*available + value("SwapFree").value_or(0), *total);
}

std::pair<int, int> VersionNumbers(const QString& version)
{
    static const QRegularExpression re(R"(^(\d+)(?:\.(\d+))?)");
    // Only the leading numbers count. "5" gives (5, 0) because the empty second capture converts
    // to 0. Text that does not start with a digit gives (0, 0).
    const auto m = re.match(version.trimmed());
    if (!m.hasMatch())
        return {0, 0};
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

namespace {

QString ReadTextFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // These files are small; a cap keeps a strange one from costing much.
    return QString::fromLatin1(f.read(1 << 20));
}

} // namespace

// Each field whose source is missing (no primary screen, unreadable /proc/meminfo, invalid
// storage) is left empty.
TSystemInfo ReadSystemInfo()
{
    TSystemInfo info;
    info.UserName = GetRegisteredOwner();
    info.CompanyName = GetRegisteredOrganization();
    // The version line comes from the kernel's version. The product name goes into the
    // further-text field.
    const auto [major, minor] = VersionNumbers(QSysInfo::kernelVersion());
    info.WinVersion = OsVersionLine(major, minor);
    info.DosVersion = QSysInfo::prettyProductName();
    info.CPU = CpuNameForLevel(CpuLevelFromCpuInfo(ReadTextFile("/proc/cpuinfo")).value_or(0));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        info.ScreenResolution = QString::number(s.width()) + " x " + QString::number(s.height());
    }
    if (const auto memory = MemoryFromMemInfo(ReadTextFile("/proc/meminfo")))
        info.FreeMemory = MemoryLine(memory->first, memory->second);
    // The free space reported is for the volume of the current working directory.
    const QStorageInfo disk(QDir::currentPath());
    if (disk.isValid())
        info.FreeDisk = DiskSpaceLine(disk.bytesAvailable());
    return info;
}

// ---- form ---------------------------------------------------------------------

TAboutBox::TAboutBox(QWidget* parent) : TShellDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle("About");
    QFont arial("Arial");
    setFont(arial);
    // Fixed at the design size; FitTexts may widen it later, but never narrows it.
    setFixedSize(314, 326);

    // Page order matters: MoreBTNClick and FitTexts take index 0 to be the facts page and index 1
    // to be the memo.
    notebook_ = new QStackedWidget(this);
    notebook_->setObjectName("Notebook1");
    notebook_->setGeometry(8, 8, 298, 277);

    // Page 1: the product, then caption/value pairs of the computer's facts.
    auto* page1 = new QWidget;
    page1->setObjectName("pagAbout");
    auto* panel = new QFrame(page1);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(0, 0, 298, 112);
    auto* icon = new QLabel(panel);
    icon->setObjectName("ProgramIcon");
    icon->setGeometry(8, 10, 32, 32);
    // Every label is 18 px high and placed absolutely; the bold variant copies the label's own
    // font and sets bold on the copy.
    auto label = [](QWidget* parent, const char* name, int left, int top, int width, bool bold = false) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        l->setGeometry(left, top, width, 18);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    };
    label(panel, "ProductName", 50, 8, 244, true);
    label(panel, "Version", 50, 28, 244);
    label(panel, "Copyright", 50, 48, 244);
    auto* comments = label(panel, "Comments", 8, 70, 286);
    // Word wrap and a second line of height let the comment run onto two lines. Wrapping also
    // keeps it out of FitTexts' overflow measurement.
    comments->setWordWrap(true);
    comments->setGeometry(8, 70, 286, 38);

    struct Pair {
        const char* caption;
        const char* captionName;
        const char* valueName;
    };
    // Each row gets a bold caption and a value label named after the TSystemInfo field, so Value()
    // finds it. The two empty captions are set or cleared by Execute.
    const Pair pairs[] = {
        {"User:", "lblUser", "UserName"},
        {"Company:", "lblCompany", "CompanyName"},
        {"Windows Version:", "lblWinVersion", "WinVersion"},
        {"", "lblDosVersion", "DosVersion"},
        {"CPU:", "lblCPU", "CPU"},
        {"", "lblCoprocessor", "Coprocessor"},
        {"Screen Resolution:", "lblScreenResolution", "ScreenResolution"},
        {"Free Memory:", "lblFreeMemory", "FreeMemory"},
        {"Free Disk Space:", "lblFreeDisk", "FreeDisk"},
    };
    // Rows are 17 px apart from 118, so the ninth row sits at 118 + 8 x 17 = 254.
    int top = 118;
    for (const Pair& p : pairs) {
        label(page1, p.captionName, 4, top, 116, true)->setText(p.caption);
        label(page1, p.valueName, 120, top, 178);
        top += 17;
    }
    notebook_->addWidget(page1);

    // Page 2: the further lines, as they are.
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setFrameShape(QFrame::NoFrame);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notebook_->addWidget(memo_);

    QFont bold = font();
    bold.setBold(true);
    ok_ = new QPushButton("&OK", this);
    ok_->setObjectName("OKBTN");
    ok_->setFont(bold);
    ok_->setGeometry(DesignOkLeft, 293, ButtonWidth, 25);
    ok_->setDefault(true);
    more_ = new QPushButton("Mo&re", this);
    more_->setObjectName("MoreBTN");
    more_->setFont(bold);
    more_->setGeometry(DesignMoreLeft, 293, ButtonWidth, 25);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(more_, &QPushButton::clicked, this, [this] { MoreBTNClick(); });
}

// Searches all descendants and gives nullptr when no QLabel has that name; every name used in this
// file is created by the constructor.
QLabel* TAboutBox::Value(const char* name) const
{
    return findChild<QLabel*>(name);
}

void TAboutBox::PlaceButtons(bool showMore)
{
    more_->setVisible(showMore);
    const int w = width();
    if (showMore) {
        // Half the design spacing, (164 - 88) / 2 = 38. In the 314 px box with 62 px buttons, OK
        // lands at 157 - 31 - 38 = 88 and More at 164, which is the design layout.
        const int d = (DesignMoreLeft - DesignOkLeft) / 2;
        ok_->move(w / 2 - ok_->width() / 2 - d, ok_->y());
        more_->move(w / 2 - more_->width() / 2 + d, more_->y());
    } else {
        ok_->move(w / 2 - ok_->width() / 2, ok_->y());
    }
}

void TAboutBox::FitTexts()
{
    // The design's widths are those of another platform's fonts: a line that
    // would be cut at its right edge widens the box instead.
    int widen = 0;
    // findChildren is recursive, so the panel's labels are measured too; widen becomes the largest
    // overflow among non-empty single-line labels.
    const auto labels = notebook_->widget(0)->findChildren<QLabel*>();
    for (const QLabel* l : labels)
        if (!l->wordWrap() && !l->text().isEmpty())
            widen = std::max(widen, l->sizeHint().width() - l->width());
    if (widen <= 0)
        return;
    for (QLabel* l : labels)
        if (l->geometry().right() >= notebook_->width() - 16)  // the labels that reach the right side
            l->resize(l->width() + widen, l->height());
    // QLabel derives from QFrame, hence the exclusion; what remains among the page's direct
    // children is Panel1.
    for (QWidget* w : notebook_->widget(0)->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel*>(w))
            w->resize(w->width() + widen, w->height());
    notebook_->resize(notebook_->width() + widen, notebook_->height());
    // Widens the fixed size; PlaceButtons must run afterwards so it centres on the new width.
    setFixedSize(width() + widen, height());
}

void TAboutBox::MoreBTNClick()
{
    // Toggles between the two pages and switches the button caption to match.
    if (notebook_->currentIndex() == 0) {
        notebook_->setCurrentIndex(1);
        more_->setText("P&rior");
    } else {
        notebook_->setCurrentIndex(0);
        more_->setText("Mo&re");
    }
}

// ---- component -----------------------------------------------------------------

TAboutBoxDlg::TAboutBoxDlg() = default;

void TAboutBoxDlg::FillSystemInfo(TAboutBox& form) const
{
    // Without a SystemInfo function every value label stays empty.
    const TSystemInfo info = SystemInfo ? SystemInfo() : TSystemInfo{};
    form.Value("UserName")->setText(info.UserName);
    form.Value("CompanyName")->setText(info.CompanyName);
    form.Value("WinVersion")->setText(info.WinVersion);
    form.Value("DosVersion")->setText(info.DosVersion);
    form.Value("CPU")->setText(info.CPU);
    form.Value("ScreenResolution")->setText(info.ScreenResolution);
    form.Value("FreeMemory")->setText(info.FreeMemory);
    form.Value("FreeDisk")->setText(info.FreeDisk);
}

bool TAboutBoxDlg::Execute(const QStringList& extraLines, QWidget* owner)
{
    // The form lives on this stack frame, so form_ points to it only while exec runs and is reset
    // before returning.
    TAboutBox form(owner);
    form_ = &form;
    form.Notebook()->setCurrentIndex(0);

    // Appends an empty line to MoreInfo itself, which separates it from extraLines in the memo.
    MoreInfo.append(QString());
    QStringList lines = MoreInfo;
    lines += extraLines;
    form.Memo()->setPlainText(lines.join('\n'));

    form.Value("ProductName")->setText(ProductName);
    form.Value("Version")->setText(Version);
    form.Value("Copyright")->setText(Notice);
    form.Value("Comments")->setText(Comments);
    form.setWindowTitle("About");
    // The row with an empty caption gets this caption, and the coprocessor row is blanked on both
    // sides.
    form.Value("lblDosVersion")->setText("Other OS Info:");
    form.Value("lblCoprocessor")->clear();
    form.Value("Coprocessor")->clear();
    FillSystemInfo(form);

    // Falls back to the style's computer icon when the application has none.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = form.style()->standardIcon(QStyle::SP_ComputerIcon);
    form.Value("ProgramIcon")->setPixmap(icon.pixmap(32, 32));
    // FitTexts measures the texts, so it must come after every setText and before PlaceButtons.
    form.FitTexts();
    form.PlaceButtons(ShowMore);

    const int result = form.exec();
    form_ = nullptr;
    return result == QDialog::Accepted;
}

void ShowAboutBox(QWidget* owner)
{
    const TLinkSettings links = TLinkSettings::Load(Registry());
    TAboutBoxDlg about;
    about.ShowMore = true;
    about.ProductName = ApplicationTitle;
    // The word size of this build, as the original release named its own.
    about.Version = QString("Version: 5.5A     03/05/2004     %1-bit").arg(QSysInfo::WordSize);
    about.Notice = QString::fromUtf8("\xC2\xA9 Wendmoor Software. All rights reserved.");
    about.Comments = "    Helping to make your financial decisions easier.";
    // The link lines come from the settings held in the registry.
    about.SetMoreInfo({"Wendmoor Software", "Home page: " + links.MakerHomepage,
                       "Kelvaro! home page: " + links.ProductHomepage, "Support: " + links.SupportAddress});
    about.Execute({}, owner);
}

} // namespace kelro
