// The fixed income/bond buffer's report and clipboard text: the lines of
// the page last calculated, printed or copied.
#include "business/fixed_income_buffer.h"

#include "business/date_text.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"

namespace kelro {

namespace {

double Percent(float value) { return WidenSingle(value); }

} // namespace

TResultRows TbufFixedIncome::PageRows(int page) const
{
    const Record& r = Rec;
    TResultRows rows;
    // One value line: its report format, the empty report lines after it
    // and its clipboard format (which carries its own line ends). Money
    // goes in as text (FormatMoney), so "%21.8m" is written "%21s".
    const auto line = [&](std::string_view report, std::string_view clipboard, const std::string& label,
                          const FormatArg& value, int emptyLines = 0) {
        rows.Line(report, clipboard, {Caption(label), value});
        for (int i = 0; i < emptyLines; ++i)
            rows.ReportLine("");
    };
    // Prices: eight decimals on both; redemption and call prices: two on
    // the report, eight on the clipboard.
    const auto price = [&](const std::string& label, double value, int emptyLines = 0,
                           std::string_view clipboard = "%-35s %16s\r\n") {
        rows.Line("\t%-24s\t%21s", clipboard, {Caption(label), FormatMoney(value, 8)});
        for (int i = 0; i < emptyLines; ++i)
            rows.ReportLine("");
    };
    const auto amount = [&](const std::string& label, double value) {
        const std::string caption = Caption(label);
        rows.ReportLine("\t%-24s\t%21s", {caption, FormatMoney(value, 2)});
        rows.ClipboardLine("%-35s %16s\r\n", {caption, FormatMoney(value, 8)});
    };
    const auto date = [&](const std::string& label, TStDate value) {
        line("\t%-10s\t%21s", "%-35s %16s\r\n", label, CaseDateText(value));
    };
    const auto choice = [&](const std::string& label, const TComboSlot& combo) {
        line("\t%-34s\t%21s", "%-35s %16s\r\n\r\n", label, combo.Selected(), 1);
    };
    const auto rate = [&](const std::string& label, long double value, std::string_view clipboard,
                          int emptyLines = 0) { line("\t%-24s\t%21.11n", clipboard, label, value, emptyLines); };
    const auto quantity = [&](const std::string& presentValueOf, double count, const std::string& what) {
        rows.Line("\t%-s%0.1n %s", "%-s%0.1n %s\r\n", {Caption(presentValueOf), count, Caption(what) + ":"});
    };
    const auto withAccrual = [&](double presentValue, double accrualTotal) {
        rows.Line("\t%s %3s %s", "%s %3s %s\r\n",
                  {FormatMoney(presentValue, 2), "or with accrued interest", FormatMoney(accrualTotal, 2)});
    };
    const auto presentValue = [&](double value) { rows.Line("\t%s", "%s\r\n", {FormatMoney(value, 2)}); };

    switch (page) {
    case CouponBond:
        price(r.lPV, r.oedPV);
        rate(r.lYieldMaturity, r.oedYieldMaturity, "%-35s %16.11n\r\n", 1);
        date(r.lSettlementDate, r.oedSettlementDate);
        date(r.lCallDate, r.oedCallDate);
        date(r.lMaturityDate, r.oedMaturityDate);
        line("\t%-24s\t%21.4n", "%-35s %16.11n\r\n", r.lRate, Percent(r.oedRate));
        amount(r.lRedemption, r.oedRedemption);
        amount(r.lCallPrice, r.oedCallPrice);
        line("\t%-34s\t%21s", "%-35s %16s\r\n", r.lFrequency, r.cbxFrequency.Selected());
        choice(r.lDayCountMthd, r.cbxDayCountMthd);
        rate(r.lYieldCall, r.oedYieldCall, "%-35s %16.11n\r\n");
        price(r.lDirtyPrice, r.oedDirtyPrice);
        rate(r.lCurrentYield, r.oedCurrentYield, "%-35s %16.11n\r\n");
        price(r.lAccruedInterest, r.oedAccruedInterest);
        price(r.lAnticipatedInt, r.oedAnticipatedInt);
        date(r.lPreviousDate, r.oedPreviousDate);
        date(r.lNextDate, r.oedNextDate);
        line("\t%-24s\t%21.1n", "%-35s %16.1n\r\n", r.lRemainingCoupons, WidenSingle(r.oedRemainingCoupons));
        line("\t%-24s\t%21.4n", "%-35s %16.4n\r\n", r.lDuration, WidenSingle(r.oedDuration));
        line("\t%-24s\t%21.4n", "%-35s %16.4n\r\n\r\n\r\n", r.lModifiedDuration,
             WidenSingle(r.oedModifiedDuration), 2);
        rows.Line("\t%s %d %s", "%s %d %s\r\n",
                  {Caption(r.lPriceChangePer), static_cast<int>(r.oedBasisChange), Caption(r.lBasisPointChange)});
        rows.Line("\t%s %s %0.1n%s", "%s %s %0.1n%s\r\n\r\n\r\n",
                  {FormatMoney(r.oedPriceChange, 8), Caption(r.lOr), r.oedPctChange, "%"});
        rows.ReportLine("");
        rows.ReportLine("");
        quantity(r.lPresentValueOf, r.oedQuantity, r.lBonds);
        withAccrual(r.oedPVSummary, r.oedAccruedIntSum);
        break;
    case DiscountBond:
        price(r.lPVDisc, r.oedPVDisc);
        rate(r.lDiscountRateDisc, r.oedDiscountRateDisc, "%-35s %16.11n\r\n", 1);
        date(r.lSettlementDateDisc, r.oedSettlementDateDisc);
        date(r.lCallDateDisc, r.oedCallDateDisc);
        date(r.lMaturityDateDisc, r.oedMaturityDateDisc);
        amount(r.lRedemptionDisc, r.oedRedemptionDisc);
        amount(r.lCallPriceDisc, r.oedCallPriceDisc);
        choice(r.lDayCountMthdDisc, r.cbxDayCountMthdDisc);
        rate(r.lYieldCallDisc, r.oedYieldCallDisc, "%-35s %16.11n\r\n");
        rate(r.lYieldMaturityDisc, r.oedYieldMaturityDisc, "%-35s %16.11n\r\n\r\n", 2);
        quantity(r.lPresentValueOfDisc, r.oedQuantityDisc, r.lBondsDisc);
        presentValue(r.oedPVSummaryDisc);
        break;
    case MaturityInterest:
        price(r.lPVMat, r.oedPVMat);
        rate(r.lYieldMaturityMat, r.oedYieldMaturityMat, "%-35s %16.11n\r\n\r\n", 1);
        date(r.lIssueDateMat, r.oedIssueDateMat);
        date(r.lSettlementDateMat, r.oedSettlementDateMat);
        date(r.lMaturityDateMat, r.oedMaturityDateMat);
        line("\t%-24s\t%21.4n", "%-35s %16.11n\r\n", r.lRateMat, Percent(r.oedRateMat));
        choice(r.lDayCountMthdMat, r.cbxDayCountMthdMat);
        price(r.lDirtyPriceMat, r.oedDirtyPriceMat);
        price(r.lAccruedInterestMat, r.oedAccruedInterestMat);
        price(r.lAnticipatedIntMat, r.oedAnticipatedIntMat, 2, "%-35s %16s\r\n\r\n");
        quantity(r.lPresentValueOfMat, r.oedQuantityMat, r.lSecuritiesMat);
        withAccrual(r.oedPVSummaryMat, r.oedAccruedIntSumMat);
        break;
    case TBill:
        price(r.lPVTB, r.oedPVTB);
        rate(r.lDiscountRateTB, r.oedDiscountRateTB, "%-35s %16.11n\r\n\r\n", 1);
        date(r.lSettlementDateTB, r.oedSettlementDateTB);
        date(r.lMaturityDateTB, r.oedMaturityDateTB);
        rate(r.lYieldMaturityTB, r.oedYieldMaturityTB, "%-35s %16.11n\r\n");
        rate(r.lEquivalentYieldTB, r.oedEquivalentYieldTB, "%-35s %16.11n\r\n\r\n", 2);
        quantity(r.lPresentValueOfTB, r.oedQuantityTB, r.lTBillsTB);
        presentValue(r.oedPVSummaryTB);
        break;
    default: break;
    }
    return rows;
}

std::string TbufFixedIncome::ClipboardText()
{
    std::string text = Title() + "\r\n";
    if (LastPage < CouponBond || LastPage > TBill)
        return text;
    text += std::string(PageCaptions[LastPage]) + "\r\n\r\n";
    return text + PageRows(LastPage).ClipboardText();
}

void TbufFixedIncome::OnPrint(TReport& report)
{
    constexpr double centre = 4.25;
    SetOpeningTabs(report, centre);
    report.SetYPos(1.5);
    report.SetBold(true);
    report.PrintCenter(Title(), centre);
    report.NewLine();
    report.SetBold(false);
    if (LastPage < CouponBond || LastPage > TBill)
        return;
    report.PrintCenter(PageCaptions[LastPage], centre);
    report.NewLine();
    report.NewLine();
    for (const std::string& line : PageRows(LastPage).ReportLines())
        report.PrintLn(line);
}

} // namespace kelro
