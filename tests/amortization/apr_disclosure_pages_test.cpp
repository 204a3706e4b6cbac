// Where a long disclosure statement breaks its pages. The payment table
// breaks after a row that leaves fewer than 5 lines on the page, and the
// table goes on at 1 inch from the top; every other section must still land
// on the paper, whole, exactly once.
//
// The row positions below are worked out by hand from the page set-up
// (11 inch paper, bottom margin 0.75, 6 lines an inch, a line's box 0.8
// above its baseline and 0.2 below):
//   lowest baseline with room = 11 - 0.75 - 0.2/6      = 10.21667
//   fewer than 5 lines left    <=> y > 10.21667 - 5/6   = 9.38333
// Page 1: the heading row sits at 4.8, group row k (from 0) at 5.1 + 0.3k;
// after row k the position is 5.4 + 0.3k, past 9.38333 first for k = 14, so
// page 1 holds 15 rows. A later page starts at 1.0: after row j it is at
// 1.3 + 0.3j, past 9.38333 first for j = 27, so it holds 28 rows.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "amortization/apr_disclosure_report.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "platform/report_recorder.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

constexpr int kFirstPageRows = 15;
constexpr int kLaterPageRows = 28;
constexpr double kPaperBottom = 11.0 - 0.75; // nothing is drawn below the bottom margin
constexpr double kTol = 1e-6;

// Group i's page and the top of its row, from the hand-worked layout above.
struct RowPlace {
    int Page;
    double Top;
};

RowPlace ExpectedPlace(int i)
{
    if (i < kFirstPageRows)
        return {1, 5.1 + 0.3 * i};
    const int later = i - kFirstPageRows;
    return {2 + later / kLaterPageRows, 1.0 + 0.3 * (later % kLaterPageRows)};
}

// A distinct amount and due text for each group, so each row is known by
// its texts alone.
TAprPmtRec Group(int i) { return {i + 1, 1000.0 + i, "Monthly Beginning row " + std::to_string(i + 1)}; }

struct PageCase {
    const char* name;
    int groups;
    bool itemization;
    bool security;
};

class AprDisclosurePages : public ::testing::Test, public ::testing::WithParamInterface<PageCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return DMYtoStDate(5, 3, 2024); });
    }
    void TearDown() override
    {
        SetTodayProvider({});
        settings_.reset();
    }

    // The statement with `groups` payment groups, printed through the
    // report runner as the amortization window prints it.
    static TReportRecorder Printed(int groups, const PageCase& c)
    {
        TAprDisclosureInfo info;
        info.Apr.oedCreditor = "First Bank";
        info.Apr.rbamtYes = c.itemization;
        info.Apr.rbamtNo = !c.itemization;
        info.Apr.cbxSecProperty = c.security;
        TrptAPRDisclosure statement;
        statement.SetData(info, {6.19f, 115838.00, 98000.00, 213838.00});
        for (int i = 0; i < groups; ++i)
            statement.PaymentSchedule.push_back(Group(i));
        ScopedReportRecorder reports;
        statement.Print();
        EXPECT_EQ(reports.Runs().size(), 1u);
        return reports.Last();
    }

    // Every text printed, with how often; the payment rows' texts taken out.
    static std::map<std::string, int> FixedTexts(const TReportRecorder& r, int groups)
    {
        std::map<std::string, int> texts;
        for (const RecordedItem& item : r.Items())
            if (item.What == RecordedItem::Kind::Text)
                ++texts[item.Text];
        for (int i = 0; i < groups; ++i) {
            const TAprPmtRec g = Group(i);
            for (const std::string& t : {std::to_string(g.Count), Format("%m", {g.Amount}), g.Description})
                if (--texts[t] == 0)
                    texts.erase(t);
        }
        return texts;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
};

TEST_P(AprDisclosurePages, EachPaymentRowPrintsOnceWhereTheLayoutPutsIt)
{
    const PageCase& c = GetParam();
    const TReportRecorder r = Printed(c.groups, c);
    for (int i = 0; i < c.groups; ++i) {
        const TAprPmtRec g = Group(i);
        const RowPlace want = ExpectedPlace(i);
        const double baseline = want.Top + 0.2;
        int descriptions = 0, amounts = 0, counts = 0, boxes = 0;
        for (const RecordedItem& item : r.Items()) {
            if (item.What == RecordedItem::Kind::Text && item.Text == g.Description) {
                ++descriptions;
                EXPECT_EQ(item.Page, want.Page) << "row " << i + 1;
                EXPECT_NEAR(item.Y, baseline, kTol) << "row " << i + 1;
                EXPECT_NEAR(item.X, 3.4, kTol);
            }
            const bool onRow = item.Page == want.Page && std::fabs(item.Y - baseline) < kTol;
            if (onRow && item.What == RecordedItem::Kind::Text && item.Text == Format("%m", {g.Amount}))
                ++amounts;
            if (onRow && item.What == RecordedItem::Kind::Text && item.Text == std::to_string(g.Count))
                ++counts;
            if (item.What == RecordedItem::Kind::Box && item.Page == want.Page && std::fabs(item.Y - want.Top) < kTol &&
                std::fabs(item.Y2 - (want.Top + 0.3)) < kTol)
                ++boxes;
        }
        EXPECT_EQ(descriptions, 1) << "row " << i + 1;
        EXPECT_EQ(amounts, 1) << "row " << i + 1;
        EXPECT_EQ(counts, 1) << "row " << i + 1;
        // Three columns: 0.5-1.9, 1.9-3.2, 3.2-7.5.
        EXPECT_EQ(boxes, 3) << "row " << i + 1;
    }
}

TEST_P(AprDisclosurePages, EveryOtherLinePrintsOnceAndAllStaysOnThePaper)
{
    const PageCase& c = GetParam();
    const TReportRecorder longOne = Printed(c.groups, c);
    const TReportRecorder shortOne = Printed(0, c);
    // The sections after the table print the same texts whatever its length.
    EXPECT_EQ(FixedTexts(longOne, c.groups), FixedTexts(shortOne, 0));

    // Pages follow each other, none of them empty.
    const std::vector<int>& pages = longOne.Pages();
    for (size_t k = 0; k < pages.size(); ++k) {
        EXPECT_EQ(pages[k], static_cast<int>(k + 1));
        EXPECT_FALSE(longOne.TextLines(pages[k]).empty()) << "page " << pages[k];
    }
    // Every page's printing starts at 1 inch and ends above the bottom
    // margin; a box or rule past it would be off the paper.
    for (const RecordedItem& item : longOne.Items()) {
        const double top = item.What == RecordedItem::Kind::Text ? item.Y : std::min(item.Y, item.Y2);
        const double bottom = item.What == RecordedItem::Kind::Text ? item.Y : std::max(item.Y, item.Y2);
        EXPECT_GE(top, 0.9) << item.Text << " page " << item.Page;
        EXPECT_LE(bottom, kPaperBottom + kTol) << item.Text << " page " << item.Page;
    }
}

// 14 rows end the table low on page 1 with no break; 15 fill page 1
// exactly; 43 = 15 + 28 fill page 2; 360 is a 30-year loan whose every
// payment differs.
INSTANTIATE_TEST_SUITE_P(
    Loans, AprDisclosurePages,
    ::testing::Values(PageCase{"OneGroup", 1, false, false}, PageCase{"FourteenGroups", 14, false, false},
                      PageCase{"FifteenGroups", 15, false, false}, PageCase{"SixteenGroups", 16, true, true},
                      PageCase{"FortyThreeGroups", 43, false, true}, PageCase{"FortyFourGroups", 44, true, false},
                      PageCase{"ThreeHundredSixtyGroups", 360, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
