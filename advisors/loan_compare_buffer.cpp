#include "advisors/loan_compare_buffer.h"

#include <cmath>

#include "advisors/advisor_report.h"
#include "engine/core/globals.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "shell/settings_store.h"

namespace kelro {

TbufLoanCompare::TbufLoanCompare() : TAdvisorBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufLoanCompare::MainRecord()
{
    // In the order of the .lcm image: the narrative first, the combo slots
    // of the payment and compounding periods last.
    TTransferList l;
    l.Memo("Memo1", Rec.Memo1);
    l.Label("lLoan1", Rec.lLoan1).Label("lLoan2", Rec.lLoan2).Label("lPV", Rec.lPV).Label("lNumPmts", Rec.lNumPmts);
    l.Label("lRate", Rec.lRate).Label("lPoints", Rec.lPoints);
    l.Label("lPointsPaidMthdSimple", Rec.lPointsPaidMthdSimple).Label("lSldAfter", Rec.lSldAfter);
    l.Label("lText1", Rec.lText1).Label("lText2", Rec.lText2).Label("lText3", Rec.lText3).Label("Label5", Rec.Label5);
    l.Double("oedPV1", Rec.oedPV1).StoredUnder(Rec.lPV);
    l.Double("oedPV2", Rec.oedPV2).StoredAs("lPVText");
    l.Integer("oedNumPmts1", Rec.oedNumPmts1).StoredUnder(Rec.lNumPmts);
    l.Integer("oedNumPmts2", Rec.oedNumPmts2).StoredAs("lNumPmtsText");
    l.Single("oedRate1", Rec.oedRate1).StoredUnder(Rec.lRate);
    l.Single("oedRate2", Rec.oedRate2).StoredAs("lRateText");
    l.Single("oedPoints1", Rec.oedPoints1).StoredUnder(Rec.lPoints);
    l.Single("oedPoints2", Rec.oedPoints2).StoredAs("lPointsText");
    l.Combo("cbxPointsPaidMthdSimple1", Rec.cbxPointsPaidMthdSimple1).StoredUnder(Rec.lPointsPaidMthdSimple);
    l.Combo("cbxPointsPaidMthdSimple2", Rec.cbxPointsPaidMthdSimple2).StoredAs("lPointsPaidMthdSimpleText");
    l.Integer("oedSoldAfter", Rec.oedSoldAfter).StoredUnder(Rec.lSldAfter);
    l.Label("lPYR", Rec.lPYR);
    l.Combo("cbxPYR1", Rec.cbxPYR1).StoredUnder(Rec.lPYR);
    l.Label("lCmpPYR", Rec.lCmpPYR);
    l.Combo("cbxCmpPYR1", Rec.cbxCmpPYR1).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxPYR2", Rec.cbxPYR2).StoredAs("lPYRText");
    l.Combo("cbxCmpPYR2", Rec.cbxCmpPYR2).StoredAs("lCmpPYRText");
    return l;
}

TTransferList TbufLoanCompare::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultRate", Opt.lDefaultRate).Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lDefaultRate);
    l.Label("lDefaultPoints", Opt.lDefaultPoints);
    l.Single("oedDefaultPoints", Opt.oedDefaultPoints).StoredUnder(Opt.lDefaultPoints);
    l.Label("lDefaultPointsPd", Opt.lDefaultPointsPd);
    l.Combo("cbxDefaultPointsPd", Opt.cbxDefaultPointsPd).StoredUnder(Opt.lDefaultPointsPd);
    l.Label("lDefaultPYR", Opt.lDefaultPYR).Combo("cbxDefaultPYR", Opt.cbxDefaultPYR).StoredUnder(Opt.lDefaultPYR);
    l.Label("lDefaultCmpPYR", Opt.lDefaultCmpPYR);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lDefaultCmpPYR);
    return l;
}

void TbufLoanCompare::InitInputs()
{
    Rec.Memo1.clear();
    Rec.lLoan1 = "Loan 1";
    Rec.lLoan2 = "Loan 2";
    Rec.lPV = "&Amount of loan? ($):";
    Rec.lNumPmts = "&Term, Number of Periods? (#):";
    Rec.lRate = "Annual &Interest rate? (%):";
    Rec.lPoints = "Point&s? (#):";
    Rec.lPointsPaidMthdSimple = "Points Paid Ho&w?:";
    Rec.lSldAfter = "P&roperty sold after how many years? (#)?";
    Rec.lText1 = "This Advisor compares one loan with another. It considers the effect of points...";
    Rec.lText2 = "as well as different terms, rates, payment frequencies and compounding periods.";
    Rec.lText3 = "You may press [F1] at any time for help with any input.";
    Rec.Label5 = "1/1";
    Rec.oedPV1 = Rec.oedPV2 = 0;
    Rec.oedNumPmts1 = Rec.oedNumPmts2 = 0;
    Rec.oedRate1 = Rec.oedRate2 = Rec.oedPoints1 = Rec.oedPoints2 = 0;
    FillCombo(Rec.cbxPointsPaidMthdSimple1, AdvisorPointsPaidNames, 0);
    FillCombo(Rec.cbxPointsPaidMthdSimple2, AdvisorPointsPaidNames, 0);
    Rec.oedSoldAfter = 0;
    Rec.lPYR = MoveAccelerator("Payme&nt Period?:", 3);
    FillCombo(Rec.cbxPYR1, PaymentFrequencyNames, pfMonthly - 1);
    Rec.lCmpPYR = "Compounding Perio&d?:";
    FillCombo(Rec.cbxCmpPYR1, CompoundingListNames, 6);
    FillCombo(Rec.cbxPYR2, PaymentFrequencyNames, pfMonthly - 1);
    FillCombo(Rec.cbxCmpPYR2, CompoundingListNames, 6);
}

void TbufLoanCompare::InitOptions()
{
    Open = TOpenChoice{};
    Opt.lDefaultRate = "Annual &Interest rate? (%):";
    Opt.lDefaultPoints = "Point&s? (#):";
    Opt.lDefaultPointsPd = "Points Paid Ho&w?:";
    Opt.lDefaultPYR = "Payme&nt Period?:";
    Opt.lDefaultCmpPYR = "Compounding Perio&d?:";
    Opt.oedDefaultRate = 0;
    Opt.oedDefaultPoints = 0;
    FillCombo(Opt.cbxDefaultPointsPd, AdvisorPointsPaidNames, 0);
    FillCombo(Opt.cbxDefaultPYR, PaymentFrequencyNames, pfMonthly - 1);
    FillCombo(Opt.cbxDefaultCmpPYR, CompoundingListNames, 6);
}

void TbufLoanCompare::Calculate()
{
    const auto frequency = [](const TComboSlot& c) { return static_cast<uint8_t>(c.ItemIndex + 1); };
    const auto compounding = [](const TComboSlot& c) { return static_cast<uint8_t>(c.ItemIndex); };
    const auto pointsPaid = [](const TComboSlot& c) { return static_cast<uint8_t>(c.ItemIndex + PointsWithFirstPayment); };
    engine_.Calculate(Rec.oedNumPmts1, Rec.oedNumPmts2, Currency::FromDouble(Rec.oedPV1),
                      Currency::FromDouble(Rec.oedPV2), frequency(Rec.cbxPYR1), frequency(Rec.cbxPYR2),
                      compounding(Rec.cbxCmpPYR1), compounding(Rec.cbxCmpPYR2), Rec.oedRate1, Rec.oedRate2,
                      Rec.oedPoints1, Rec.oedPoints2, pointsPaid(Rec.cbxPointsPaidMthdSimple1),
                      pointsPaid(Rec.cbxPointsPaidMthdSimple2), Rec.oedSoldAfter);
    Rec.Memo1 = engine_.Narrative;
}

// ---- report and clipboard -----------------------------------------------------------

namespace {

// A rate or points as typed: two decimals, or as many more (up to the four
// the fields take) as the figure has, so 6.625 % never prints as 6.63.
std::string Percent(float value)
{
    const double typed = WidenSingle(value);
    int decimals = 2;
    while (decimals < 4 && std::fabs(typed - std::round(typed * std::pow(10.0, decimals)) / std::pow(10.0, decimals)) >
                               1e-9)
        ++decimals;
    return Format("%." + std::to_string(decimals) + "n", {typed});
}

} // namespace

std::vector<TbufLoanCompare::CompareRow> TbufLoanCompare::CompareRows() const
{
    const auto caption = [](const std::string& label) { return Caption(label); };
    const auto row = [&](const std::string& label, const std::string& r1, const std::string& r2,
                         const std::string& clipboard) { return CompareRow{caption(label), r1, r2, clipboard}; };
    const std::string pyr1 = Rec.cbxPYR1.Selected(), pyr2 = Rec.cbxPYR2.Selected();
    const std::string cmp1 = Rec.cbxCmpPYR1.Selected(), cmp2 = Rec.cbxCmpPYR2.Selected();
    const std::string paid1 = Rec.cbxPointsPaidMthdSimple1.Selected(), paid2 = Rec.cbxPointsPaidMthdSimple2.Selected();
    return {
        row(Rec.lPV, Format("%m", {Rec.oedPV1}), Format("%m", {Rec.oedPV2}),
            Format("%-32s %16.2m %20.2m \r\n", {caption(Rec.lPV), Rec.oedPV1, Rec.oedPV2})),
        row(Rec.lNumPmts, Format("%d", {Rec.oedNumPmts1}), Format("%d", {Rec.oedNumPmts2}),
            Format("%-32s %16d %20d \r\n", {caption(Rec.lNumPmts), Rec.oedNumPmts1, Rec.oedNumPmts2})),
        row(Rec.lRate, Percent(Rec.oedRate1), Percent(Rec.oedRate2),
            Format("%-32s %16.3f %20.3f \r\n", {caption(Rec.lRate), Rec.oedRate1, Rec.oedRate2})),
        row(Rec.lPYR, pyr1, pyr2, Format("%-32s %16s", {caption(Rec.lPYR), pyr1}) + Format("%21s\r\n", {pyr2})),
        row(Rec.lCmpPYR, cmp1, cmp2, Format("%-28s %20s", {caption(Rec.lCmpPYR), cmp1}) + Format("%21s\r\n", {cmp2})),
        row(Rec.lPoints, Percent(Rec.oedPoints1), Percent(Rec.oedPoints2),
            Format("%-32s %16.3f %20.3f \r\n", {caption(Rec.lPoints), Rec.oedPoints1, Rec.oedPoints2})),
        row(Rec.lPointsPaidMthdSimple, paid1, paid2,
            Format("%-28s %20s", {caption(Rec.lPointsPaidMthdSimple), paid1}) + Format("%21s\r\n\r\n", {paid2})),
    };
}

std::string TbufLoanCompare::ClipboardText()
{
    std::string text = ClipboardHeader();
    text += Format("%49s %20s \r\n\r\n", {Rec.lLoan1, Rec.lLoan2});
    for (const CompareRow& row : CompareRows())
        text += row.Clipboard;
    text += Format("%-32s %12d\r\n\r\n", {Caption(Rec.lSldAfter), Rec.oedSoldAfter});
    return text + NarrativeParagraphs(Rec.Memo1);
}

ReportPageSetup TbufLoanCompare::PageSetup() const
{
    ReportPageSetup s;
    s.MarginLeft = 0.3;
    s.MarginRight = 0.2;
    return s;
}

void TbufLoanCompare::OnPrint(TReport& report)
{
    TReportFlow flow(report);
    PrintAdvisorOpening(flow, Title(), 4.25);
    std::vector<TTableLine> lines;
    for (const CompareRow& row : CompareRows())
        lines.push_back({row.Label, {row.Report1, row.Report2}});
    lines.push_back({Caption(Rec.lSldAfter), {Format("%d", {Rec.oedSoldAfter})}});
    PrintTable(flow, {Rec.lLoan1, Rec.lLoan2}, lines, 0.5, {5.5, 7.5});
    flow.NewLine();
    flow.Paragraphs(Rec.Memo1, 0.5);
}

void TbufLoanCompare::RefuseFile(const std::string&) { RaiseAdvisorError(124); }

// ---- defaults and copies ---------------------------------------------------------

void TbufLoanCompare::ApplyLocalDefaults()
{
    Rec.oedRate1 = Rec.oedRate2 = Opt.oedDefaultRate;
    Rec.oedPoints1 = Rec.oedPoints2 = Opt.oedDefaultPoints;
    for (TComboSlot* c : {&Rec.cbxCmpPYR1, &Rec.cbxCmpPYR2})
        SelectClamped(*c, Opt.cbxDefaultCmpPYR.ItemIndex);
    for (TComboSlot* c : {&Rec.cbxPYR1, &Rec.cbxPYR2})
        SelectClamped(*c, Opt.cbxDefaultPYR.ItemIndex);
    for (TComboSlot* c : {&Rec.cbxPointsPaidMthdSimple1, &Rec.cbxPointsPaidMthdSimple2})
        SelectClamped(*c, Opt.cbxDefaultPointsPd.ItemIndex);
}

void TbufLoanCompare::ApplyGlobalDefaults()
{
    const TStRegIniEx& store = SettingsStore();
    Rec.oedRate1 = Rec.oedRate2 = store.AnnualRate();
    Rec.oedPoints1 = Rec.oedPoints2 = store.Points();
    for (TComboSlot* c : {&Rec.cbxCmpPYR1, &Rec.cbxCmpPYR2})
        SelectClamped(*c, store.CompoundingPeriod());
    for (TComboSlot* c : {&Rec.cbxPYR1, &Rec.cbxPYR2})
        SelectClamped(*c, store.PaymentPeriod());
}

void TbufLoanCompare::CopyInputsFrom(TCalcBuffer& source)
{
    auto* other = dynamic_cast<TbufLoanCompare*>(&source);
    if (!other)
        RaiseAdvisorError(123);
    // The record image carries no narrative: this window keeps its own.
    MainRecord().SetImage(other->MainRecord().Image());
}

} // namespace kelro
