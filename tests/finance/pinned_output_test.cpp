// What the three schedule windows and the IRR and NPV buffers write, pinned
// byte for byte: case files, Last files, the last calculation kept in the
// registry, every report (text, place, face and page set-up) and the
// clipboard texts, each for one fixed case, against the files under
// tests/finance/fixtures/pinned/.
//
// The fixtures pin the file layouts and the report and clipboard layouts as
// they stand; they are records of this program's own output, not outside
// figures (the figures themselves are checked against outside sources in
// the other tests of this folder). A change that means to alter a layout
// writes them afresh: run test_finance with KELRO_WRITE_PINNED=1 and review
// the difference before committing it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/amortization/amort_account_rec.h"
#include "finance/annuity_calc.h"
#include "finance/annuity_details_form.h"
#include "finance/fv_calc.h"
#include "finance/fv_details_form.h"
#include "finance/irr_buffer.h"
#include "finance/netpv_buffer.h"
#include "finance/pv_ser_details_form.h"
#include "finance/pv_series_calc.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/report_recorder.h"
#include "schedule_test_support.h"
#include "shell/account_dialog.h"
#include "shell/case_file.h"
#include "support/window_test.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

using wintest::Settle;
using wintest::Type;
using Bytes = std::vector<uint8_t>;

std::string FixturePath(const std::string& name)
{
    return std::string(KELRO_SOURCE_DIR) + "/tests/finance/fixtures/pinned/" + name;
}

bool Rewriting() { return std::getenv("KELRO_WRITE_PINNED") != nullptr; }

// The output against its fixture; with KELRO_WRITE_PINNED set, the fixture
// is written instead.
void ExpectPinned(const std::string& name, const Bytes& actual)
{
    const std::string path = FixturePath(name);
    if (Rewriting()) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(actual.data()),
                                                     static_cast<std::streamsize>(actual.size()));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no fixture " << path;
    const Bytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (actual == expected)
        return;
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    ADD_FAILURE() << name << ": " << actual.size() << " bytes against " << expected.size()
                  << " pinned; first difference at byte " << (a - actual.begin());
}

void ExpectPinned(const std::string& name, const std::string& actual)
{
    ExpectPinned(name, Bytes(actual.begin(), actual.end()));
}

void ExpectPinnedFile(const std::string& name, const std::string& path)
{
    ExpectPinned(name, ReadWholeFile(path));
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::fabs(v) < 0.00005 ? 0.0 : v);
    return text;
}

// A report as text: the job's set-up, then every item in the order of the
// page it stands on (page, baseline, left end), with its place, face and
// text. Two reports with the same dump look the same on paper.
std::string ReportDump(const ScopedReportRecorder::Run& run)
{
    std::ostringstream out;
    const TReportJob& job = run.Job;
    const ReportPageSetup& s = job.Setup;
    out << "title " << job.Title << "\nprinter " << job.PrinterName << "\ndelivery "
        << (job.Delivery == ReportDelivery::Preview ? "preview" : "direct") << "\npaper " << Number(job.PaperWidth)
        << "\nfont " << job.Font.Name << ' ' << job.Font.Size << "\ncopies " << s.Copies << " pages " << s.FirstPage
        << '-' << s.LastPage << " lpi " << Number(s.LinesPerInch) << " margins " << Number(s.MarginLeft) << ' '
        << Number(s.MarginRight) << ' ' << Number(s.MarginTop) << ' ' << Number(s.MarginBottom)
        << (s.Portrait ? " portrait" : " landscape") << "\npages";
    for (int p : run.Recording->Pages())
        out << ' ' << p;
    out << '\n';
    std::vector<RecordedItem> items = run.Recording->Items();
    std::stable_sort(items.begin(), items.end(), [](const RecordedItem& a, const RecordedItem& b) {
        const auto key = [](const RecordedItem& i) {
            return std::make_tuple(i.Page, std::lround(i.Y * 10000), std::lround(i.X * 10000));
        };
        return key(a) < key(b);
    });
    for (const RecordedItem& i : items) {
        out << 'p' << i.Page << ' ';
        switch (i.What) {
        case RecordedItem::Kind::Text:
            out << "text " << Number(i.X) << ' ' << Number(i.Y) << ' ' << i.Font.Name << ' ' << i.Font.Size
                << (i.Font.Bold ? " bold" : "") << (i.Font.Italic ? " italic" : "")
                << (i.Font.Underline ? " underline" : "") << " |" << i.Text << "|\n";
            break;
        case RecordedItem::Kind::Line:
            out << "line " << Number(i.X) << ' ' << Number(i.Y) << ' ' << Number(i.X2) << ' ' << Number(i.Y2) << '\n';
            break;
        case RecordedItem::Kind::Box:
            out << "box " << Number(i.X) << ' ' << Number(i.Y) << ' ' << Number(i.X2) << ' ' << Number(i.Y2) << '\n';
            break;
        case RecordedItem::Kind::Chart: out << "chart\n"; break;
        }
    }
    return out.str();
}

// The values kept under a calculator's registry key, one a line in name
// order.
std::string RegistryDump(const std::string& key)
{
    const QString path = QString::fromStdString(key);
    QStringList names = Registry().ValueNames(path);
    names.sort(Qt::CaseInsensitive);
    std::string out;
    for (const QString& name : names) {
        const std::optional<RegValue> v = Registry().Read(path, name);
        if (!v)
            continue;
        out += '"' + name.toStdString() + "\"=";
        switch (v->Kind) {
        case RegKind::DWord: out += "dword:" + std::to_string(v->DWord); break;
        case RegKind::String: out += "string:" + v->Text.toStdString(); break;
        default: out += "hex:" + v->Bytes.toHex().toStdString(); break;
        }
        out += '\n';
    }
    return out;
}

std::string FileDialogDump(const std::vector<FileDialogRequest>& requests)
{
    std::string out;
    for (const FileDialogRequest& r : requests)
        out += std::string(r.Kind == FileDialogRequest::Mode::Save ? "save" : "open") + " ext " +
               r.DefaultExt.toStdString() + " filters " + r.Filters.join(" | ").toStdString() + "\n";
    return out;
}

// ---- the schedule windows --------------------------------------------------------------------

// One schedule window's fixed case: its inputs, the period edited in the
// Period Detail dialog, and the fixtures' stem and extension.
struct ScheduleCase {
    const char* Name;
    std::function<std::unique_ptr<TScheduleCalc>()> Make;
    std::vector<std::pair<const char*, const char*>> Typed;
    std::vector<std::pair<const char*, int>> Choices; // combo box, item
    int EditedRow;                                    // grid row of the edited period
    std::vector<std::pair<const char*, const char*>> Edits;
    const char* Extension;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.Name; }

class PinnedSchedules : public ScheduleTest, public ::testing::WithParamInterface<ScheduleCase> {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        DefaultAccount() = TAmortAccountRec{};
        DefaultAccount().FirstName = "Jane";
        DefaultAccount().MiddleInitial = "Q";
        DefaultAccount().LastName = "Public";
        DefaultAccount().Business = "Public Holdings";
        DefaultAccount().Address1 = "12 Main Street";
        DefaultAccount().City = "Springfield";
        DefaultAccount().State = "IL";
        DefaultAccount().Zip = "62701";
        DefaultAccount().Phone1 = "217-555-0100";
        DefaultAccount().Phone2 = "   -   -";
        store_->Store().SetPreparer("Pat Preparer");
    }
    void TearDown() override
    {
        DefaultAccount() = TAmortAccountRec{};
        Settle();
        ScheduleTest::TearDown();
    }
    ScopedMessageRecorder boxes_;
};

// Calculate, change year tabs, edit a period in its dialog, save, copy and
// print on the Schedule page (the account dialog accepted), then copy and
// print the summary on the Calculator page; keep the last calculation.
TEST_P(PinnedSchedules, FileReportsClipboardAndLastCalculationStayAsPinned)
{
    const ScheduleCase& c = GetParam();
    const std::string stem = c.Name;
    auto window = c.Make();
    TScheduleCalc& w = *window;
    w.show();
    for (const auto& [name, text] : c.Typed)
        Type(&w, name, text);
    for (const auto& [name, item] : c.Choices)
        w.findChild<QComboBox*>(name)->setCurrentIndex(item);
    w.btnCalc->click();
    w.btnSchedule->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    ASSERT_TRUE(w.OnSchedulePage());
    ASSERT_GE(w.Years->count(), 3);
    w.mnuLast->trigger();
    w.mnuAll->trigger();

    w.tblCF->SetActiveCell(c.EditedRow, 0);
    bool edited = false;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        auto* d = qobject_cast<TPeriodDetailForm*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        for (const auto& [name, text] : c.Edits)
            Type(d, name, text);
        d->btnClose->click();
        edited = true;
    });
    w.tblCFDblClick();
    ASSERT_TRUE(edited);
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();

    const QString file = Path(QString("case.") + c.Extension);
    {
        ScopedFileDialogAnswers answers({file});
        w.btnSave->click();
        ExpectPinned(stem + ".dialogs", FileDialogDump(answers.Requests()));
    }
    ExpectPinnedFile(stem + "." + c.Extension, file.toStdString());

    w.btnCopy->click();
    ExpectPinned(stem + "_schedule.clip", ClipboardText());
    ScopedReportRecorder recorder;
    QTimer::singleShot(0, testsupport::TestScope(), [] {
        auto* d = qobject_cast<TfrmAccountInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->OkButton()->click();
    });
    w.btnPrint->click();
    ASSERT_EQ(recorder.Runs().size(), 1u);
    ExpectPinned(stem + "_schedule.report", ReportDump(recorder.Runs()[0]));

    w.btnCalc->click(); // "Inputs..."
    ASSERT_EQ(w.PageControl1->currentWidget(), w.pgCalculator);
    w.btnCopy->click();
    ExpectPinned(stem + "_summary.clip", ClipboardText());
    w.btnPrint->click();
    ASSERT_EQ(recorder.Runs().size(), 2u);
    ExpectPinned(stem + "_summary.report", ReportDump(recorder.Runs()[1]));

    w.ScheduleBuffer().SaveLast();
    ExpectPinned(stem + "_last.registry", RegistryDump(w.ScheduleBuffer().CalculatorKey()));
    EXPECT_TRUE(boxes_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PinnedSchedules,
    ::testing::Values(
        ScheduleCase{"series",
                     [] { return std::make_unique<TcalcPVSeries>(); },
                     {{"oedCashFlowAmount", "100"}, {"oedStartDate", "12/15/2003"}, {"oedNumPmts", "14"},
                      {"oedRate", "12"}},
                     {},
                     7,
                     {{"oedAmt", "500"}},
                     "pvs"},
        ScheduleCase{"annuity",
                     [] { return std::make_unique<TcalcAnnuity>(); },
                     {{"oedPV", "20000"}, {"oedWithdrawal", "-1000"}, {"oedStartingDate", "12/15/2003"},
                      {"oedRate", "6"}, {"oedInflationRate", "3"}, {"oedTaxRate", "20"}},
                     {{"cbxPmtMthd", 1}},
                     7,
                     {{"oedAmt", "-1500"}, {"oedRate", "8"}},
                     "aty"},
        ScheduleCase{"future",
                     [] { return std::make_unique<TcalcFVSchd>(); },
                     {{"oedPV", "1000"}, {"oedNumPmts", "14"}, {"oedRate", "12"}, {"oedDeposit", "100"},
                      {"oedStartingDate", "12/15/2003"}, {"oedMarginalTaxRate", "28"}, {"oedInflationRate", "3"}},
                     {{"cbxRateBasis", 1}},
                     7,
                     {{"oedAmt", "250"}, {"oedRate", "9"}},
                     "fv"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- the IRR and NPV buffers -------------------------------------------------------------------

class PinnedGrids : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        SetLastFileFolder(dir_.path().toStdString());
    }
    void TearDown() override
    {
        SetLastFileFolder({});
        ScheduleTest::TearDown();
    }
    // The initial flow and six monthly ones, dated one by one with a gap.
    template <class Buffer>
    static void Flows(Buffer& b)
    {
        b.AddCashFlow(true, Date(15, 1, 2004), b.InitialAmount());
        const double amounts[] = {1500, 2500, -300, 4000, 0, 3200};
        int month = 2;
        for (double amount : amounts) {
            b.AddCashFlow(false, Date(month == 5 ? 20 : 15, month, 2004), amount);
            ++month;
        }
    }
    // Calculated, saved, kept as the Last file, printed and copied.
    void Pin(TCashFlowGridBuffer& b, const std::string& stem, const char* extension)
    {
        const std::string file = Path(QString("case.") + extension).toStdString();
        b.SaveToFile(file);
        ExpectPinnedFile(stem + "." + extension, file);
        b.SaveLast();
        ExpectPinnedFile(std::string("Last.") + extension, Path(QString("Last.") + extension).toStdString());
        ScopedReportRecorder recorder;
        b.Print();
        ASSERT_EQ(recorder.Runs().size(), 1u);
        ExpectPinned(stem + ".report", ReportDump(recorder.Runs()[0]));
        ExpectPinned(stem + ".clip", b.ClipboardText());
    }
};

TEST_F(PinnedGrids, InternalRateOfReturnStaysAsPinned)
{
    TbufIRR b;
    b.Rec.oedPV = -10000;
    b.Rec.oedNumPmts = 6;
    b.Rec.oedStartDate = Date(15, 1, 2004);
    b.Rec.oedGuess = 10;
    Flows(b);
    b.Calculate();
    Pin(b, "irr", "irr");
}

TEST_F(PinnedGrids, NetPresentValueStaysAsPinned)
{
    TbufNPV b;
    b.Rec.oedPV = -10000;
    b.Rec.oedDiscountRate = 8.5f;
    b.Rec.oedNumPmts = 6;
    b.Rec.oedStartDate = Date(15, 1, 2004);
    Flows(b);
    b.Calculate();
    Pin(b, "npv", "npv");
}

} // namespace
} // namespace kelro
