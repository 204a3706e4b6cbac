// The one list of result rows and the report lines and clipboard text made
// from it. Expected texts are laid out by hand from the formats: caption
// left-justified in its column, value right-justified in its width, money
// as "$1,234.56".
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/report_recorder.h"
#include "shell/calc_buffer.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

struct RowsCase {
    const char* name;
    std::function<void(TResultRows&)> build;
    std::vector<std::string> report;
    const char* clipboard;
};

class ResultRowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(ResultRowsTest, ReportAndClipboardComeFromTheSameRows)
{
    TResultRows rows(12);
    GetParam().build(rows);
    EXPECT_EQ(rows.ReportLines(), GetParam().report);
    EXPECT_EQ(rows.ClipboardText(), GetParam().clipboard);
}

TComboSlot Monthly()
{
    TComboSlot c;
    c.Items = {"Annually", "Monthly"};
    c.Select(1);
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ResultRowsTest,
    ::testing::Values(
        // "&Amount?:" loses its accelerator; 1234.5 as money is "$1,234.50".
        RowsCase{"OneFormatOnBothSides", [](TResultRows& r) { r.Row("&Amount?:", 1234.5, "%12.2m"); },
                 {"\tAmount?:    \t   $1,234.50"},
                 "Amount?:        $1,234.50\r\n"},
        RowsCase{"EachSideItsOwnFormat", [](TResultRows& r) { r.Row("Rate (%):", 6.0, "%10.4n", "%6.2n"); },
                 {"\tRate (%):   \t    6.0000"},
                 "Rate (%):      6.00\r\n"},
        // Only the accelerator goes; a caption longer than its column
        // pushes the value on.
        RowsCase{"OnlyTheFirstAmpersandGoes", [](TResultRows& r) { r.Row("Ta&xes && Fees:", 7, "%3d"); },
                 {"\tTaxes && Fees:\t  7"},
                 "Taxes && Fees:   7\r\n"},
        RowsCase{"ChoiceIsAsItIsOnTheReportAndSixteenWideOnTheClipboard",
                 [](TResultRows& r) { r.Choice("Perio&d?:", Monthly()); },
                 {"\tPeriod?:    \tMonthly"},
                 "Period?:              Monthly\r\n"},
        RowsCase{"BlankIsAnEmptyLineOnBoth", [](TResultRows& r) { r.Row("A:", 1, "%2d").Blank().Row("B:", 2, "%2d"); },
                 {"\tA:          \t 1", "", "\tB:          \t 2"},
                 "A:            1\r\n\r\nB:            2\r\n"},
        // A row on one side keeps its place among the rows of that side.
        RowsCase{"OneSidedRowsKeepTheirPlace",
                 [](TResultRows& r) {
                     r.ReportLine("\t%s", {"report only"});
                     r.Row("A:", 1, "%2d");
                     r.ClipboardLine("%s\r\n", {"clipboard only"});
                     r.ReportLine("");
                 },
                 {"\treport only", "\tA:          \t 1", ""},
                 "A:            1\r\nclipboard only\r\n"},
        RowsCase{"FreeLineMayEndWithoutLineEnd",
                 [](TResultRows& r) { r.Line("\t%8s ", "\r\n\t%10s", {"done."}); },
                 {"\t   done. "},
                 "\r\n\t     done."},
        RowsCase{"NoRowsNoLines", [](TResultRows&) {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A buffer that gives only its rows gets the report and clipboard text from
// the frame's defaults.
class RowsOnlyBuffer : public TCalcBuffer {
public:
    RowsOnlyBuffer() : TCalcBuffer("Rows Calculator") {}
    TTransferList MainRecord() override { return {}; }
    TTransferList OptionsRecord() override { return {}; }
    void InitInputs() override {}
    void InitOptions() override {}
    void Calculate() override {}
    TResultRows Rows() override
    {
        TResultRows rows(10);
        rows.Row("&Amount:", 50.0, "%8.2m").Choice("Kind:", Kind);
        return rows;
    }
    TComboSlot Kind = Monthly();
};

TEST(ResultRowsDefaults, ClipboardIsTheTitleTwoLineEndsAndTheRows)
{
    RowsOnlyBuffer b;
    b.SetTitle("Rows Calculator 2");
    EXPECT_EQ(b.ClipboardText(), "Rows Calculator 2\r\n\r\n"
                                 "Amount:      $50.00\r\n"
                                 "Kind:               Monthly\r\n");
}

TEST(ResultRowsDefaults, ReportIsTheBoldTitleThenOneLinePerRowAtTheCentreOfFourAndAQuarterInches)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedSettingsStore store(dir.path());
    ScopedReportRecorder recorder;
    RowsOnlyBuffer b;
    b.Print();
    EXPECT_EQ(recorder.Last().TextLines(), (std::vector<std::string>{"Rows Calculator", "Amount:\t$50.00", "Kind:\tMonthly"}));
    const auto& title = recorder.Last().Items()[0];
    EXPECT_TRUE(title.Font.Bold);
    // The title is centred on 4.25 inches: its middle is there.
    TReportRecorder metrics;
    EXPECT_NEAR(title.X + metrics.TextWidth(title.Text, title.Font) / 2, 4.25, 1e-9);
}

} // namespace
} // namespace kelro
