#include "advisors/refinance_buffer.h"

#include <algorithm>

#include "advisors/advisor_report.h"
#include "engine/core/globals.h"
#include "engine/core/text_format.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr const char* kDeductibleLabel = "I&nterest && Points are?:";

// "I&nterest && Points are?:" loses both accelerator marks: one literal "&".
std::string DeductCaption(const std::string& label) { return DeleteFirstChar('&', DeleteFirstChar('&', label)); }

} // namespace

TbufRefinance::TbufRefinance() : TAdvisorBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufRefinance::MainRecord()
{
    // In the order of the .ref image.
    TTransferList l;
    l.Label("lGenInfo1", Rec.lGenInfo1).Label("lGenInfo2", Rec.lGenInfo2).Label("lGenInfo3", Rec.lGenInfo3);
    l.Label("lGenInfo4", Rec.lGenInfo4).Label("lAsset", Rec.lAsset).Label("lDeduct", Rec.lDeduct);
    l.Label("lPntsAre", Rec.lPntsAre).Label("lSldAfter", Rec.lSldAfter).Label("lProTaxBracket", Rec.lProTaxBracket);
    l.Label("lDiscRate", Rec.lDiscRate).Label("lInvestDifference", Rec.lInvestDifference);
    l.String("oedAsset", Rec.oedAsset, 30).StoredUnder(Rec.lAsset);
    l.Combo("cbxDeduct", Rec.cbxDeduct).StoredUnder(Rec.lDeduct);
    l.Combo("cbxPointsAre", Rec.cbxPointsAre).StoredUnder(Rec.lPntsAre);
    l.Integer("oedSoldAfter", Rec.oedSoldAfter).StoredUnder(Rec.lSldAfter);
    l.Single("oedProTaxBracket", Rec.oedProTaxBracket).StoredUnder(Rec.lProTaxBracket);
    l.Single("oedDiscountRate", Rec.oedDiscountRate).StoredUnder(Rec.lDiscRate);
    l.Combo("cbxInvestDifference", Rec.cbxInvestDifference).StoredUnder(Rec.lInvestDifference);
    l.Label("lLeaseInfo1", Rec.lLeaseInfo1).Label("lLeaseInfo2", Rec.lLeaseInfo2);
    l.Label("lCurrentLender", Rec.lCurrentLender).Label("lCurrentloanbalance", Rec.lCurrentloanbalance);
    l.Label("lPmtsRem", Rec.lPmtsRem).Label("lCurrentRate", Rec.lCurrentRate).Label("lCurrentPYR", Rec.lCurrentPYR);
    l.String("oedCurrentLender", Rec.oedCurrentLender, 30).StoredUnder(Rec.lCurrentLender);
    l.Double("oedCurrentloanbalance", Rec.oedCurrentloanbalance).StoredUnder(Rec.lCurrentloanbalance);
    l.Integer("oedPmtsRemaining", Rec.oedPmtsRemaining).StoredUnder(Rec.lPmtsRem);
    l.Single("oedCurrentRate", Rec.oedCurrentRate).StoredUnder(Rec.lCurrentRate);
    l.Combo("cbxCurrentPYR", Rec.cbxCurrentPYR).StoredUnder(Rec.lCurrentPYR);
    l.Label("lPurchaseInfo1", Rec.lPurchaseInfo1).Label("lPurchaseInfo2", Rec.lPurchaseInfo2);
    l.Label("lPossibleLender", Rec.lPossibleLender).Label("lNewPV", Rec.lNewPV).Label("lNumPmts", Rec.lNumPmts);
    l.Label("lPossibleRate", Rec.lPossibleRate).Label("lPossiblePYR", Rec.lPossiblePYR).Label("lPoints", Rec.lPoints);
    l.Label("lMisc", Rec.lMisc).Label("lPenalty", Rec.lPenalty);
    l.String("oedPossibleLender", Rec.oedPossibleLender, 30).StoredUnder(Rec.lPossibleLender);
    l.Double("oedNewPV", Rec.oedNewPV).StoredUnder(Rec.lNewPV);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Single("oedPossibleRate", Rec.oedPossibleRate).StoredUnder(Rec.lPossibleRate);
    l.Combo("cbxPossiblePYR", Rec.cbxPossiblePYR).StoredUnder(Rec.lPossiblePYR);
    l.Single("oedPoints", Rec.oedPoints).StoredUnder(Rec.lPoints);
    l.Double("oedMisc", Rec.oedMisc).StoredUnder(Rec.lMisc);
    l.Double("oedPenalty", Rec.oedPenalty).StoredUnder(Rec.lPenalty);
    l.Memo("Memo1", Rec.Memo1);
    return l;
}

TTransferList TbufRefinance::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultCurrentPyr", Opt.lDefaultCurrentPyr).Label("lDefaultAnnualRate", Opt.lDefaultAnnualRate);
    l.Label("lDefaultPoints", Opt.lDefaultPoints).Label("lDefaultDeduct", Opt.lDefaultDeduct);
    l.Label("lDefaultPntsAre", Opt.lDefaultPntsAre).Label("lDefaultDiscRate", Opt.lDefaultDiscRate);
    l.Label("lDefaultInvestDifference", Opt.lDefaultInvestDifference);
    l.Combo("cbxDefaultCurrentPYR", Opt.cbxDefaultCurrentPYR).StoredUnder(Opt.lDefaultCurrentPyr);
    l.Single("oedDefaultAnnualRate", Opt.oedDefaultAnnualRate).StoredUnder(Opt.lDefaultAnnualRate);
    l.Single("oedDefaultPoints", Opt.oedDefaultPoints).StoredUnder(Opt.lDefaultPoints);
    l.Combo("cbxDefaultDeduct", Opt.cbxDefaultDeduct).StoredUnder(Opt.lDefaultDeduct);
    l.Combo("cbxDefaultPointsAre", Opt.cbxDefaultPointsAre).StoredUnder(Opt.lDefaultPntsAre);
    l.Single("OedDefaultDiscRate", Opt.OedDefaultDiscRate).StoredUnder(Opt.lDefaultDiscRate);
    l.Combo("cbxDefaultInvestDifference", Opt.cbxDefaultInvestDifference).StoredUnder(Opt.lDefaultInvestDifference);
    return l;
}

void TbufRefinance::InitInputs()
{
    Rec.lGenInfo1 = "This Advisor will help you determine if it is advantagous";
    Rec.lGenInfo2 = "to refinance a loan. First, we need to make some general assumptions.";
    Rec.lGenInfo3 = "Please note that it is not necessary to answer all of the questions...";
    Rec.lGenInfo4 = "You may press [F1] at any time for detail help on what is and isn't required.";
    Rec.lAsset = "Asset &being financed?:";
    Rec.lDeduct = kDeductibleLabel;
    Rec.lPntsAre = "Points &are?:";
    Rec.lSldAfter = "Property &Sold After? (Yrs):";
    Rec.lProTaxBracket = "Projected &Tax Bracket?:";
    Rec.lDiscRate = "&Discount Rate? (%):";
    Rec.lInvestDifference = "If proposed financing is greater, invest the difference?:";
    Rec.oedAsset.clear();
    FillCombo(Rec.cbxDeduct, PointsDeductibleNames, 0);
    FillCombo(Rec.cbxPointsAre, AdvisorPointsPaidNames, 0);
    Rec.oedSoldAfter = 0;
    Rec.oedProTaxBracket = 0;
    Rec.oedDiscountRate = 0;
    FillCombo(Rec.cbxInvestDifference, NoYesNames, 0);
    Rec.lLeaseInfo1 = "The following information pertains to the current loan.";
    Rec.lLeaseInfo2 = "It will be compared to the loan that you are considering.";
    Rec.lCurrentLender = "Current &lender?:";
    Rec.lCurrentloanbalance = "Current loan &balance?:";
    Rec.lPmtsRem = "Perio&ds remaining until paid off?:";
    Rec.lCurrentRate = "Annual &Rate? (%):";
    Rec.lCurrentPYR = "Current P&ayment Period ";
    Rec.oedCurrentLender.clear();
    Rec.oedCurrentloanbalance = 0;
    Rec.oedPmtsRemaining = 0;
    Rec.oedCurrentRate = 0;
    FillCombo(Rec.cbxCurrentPYR, PaymentFrequencyNames, pfMonthly - 1);
    Rec.lPurchaseInfo1 = "The following information is used to look at the";
    Rec.lPurchaseInfo2 = "proposed refinancing:";
    Rec.lPossibleLender = "Po&ssible lender?:";
    Rec.lNewPV = "New &Loan Amount?:";
    Rec.lNumPmts = "&Number of payments due?:";
    Rec.lPossibleRate = "Anticipated Annual &Rate? (%):";
    Rec.lPossiblePYR = "Possi&ble Payment Period";
    Rec.lPoints = MoveAccelerator("P&oints? (%):", 4);
    Rec.lMisc = "Misc. Closin&g Costs?:";
    Rec.lPenalty = "Prepay&ment Penalty?:";
    Rec.oedPossibleLender.clear();
    Rec.oedNewPV = 0;
    Rec.oedNumPmts = 0;
    Rec.oedPossibleRate = 0;
    FillCombo(Rec.cbxPossiblePYR, PaymentFrequencyNames, pfMonthly - 1);
    Rec.oedPoints = 0;
    Rec.oedMisc = 0;
    Rec.oedPenalty = 0;
    Rec.Memo1.clear();
}

void TbufRefinance::InitOptions()
{
    Open = TOpenChoice{};
    Opt.lDefaultCurrentPyr = "Current P&ayment Period ";
    Opt.lDefaultAnnualRate = "Annual &Rate? (%):";
    Opt.lDefaultPoints = "P&oints? (%):";
    Opt.lDefaultDeduct = kDeductibleLabel;
    Opt.lDefaultPntsAre = "Points &are?:";
    Opt.lDefaultDiscRate = "&Discount Rate? (%):";
    Opt.lDefaultInvestDifference = "Invest difference if 2nd loan greater?:";
    FillCombo(Opt.cbxDefaultCurrentPYR, PaymentFrequencyNames, pfMonthly - 1);
    Opt.oedDefaultAnnualRate = 0;
    Opt.oedDefaultPoints = 0;
    FillCombo(Opt.cbxDefaultDeduct, PointsDeductibleNames, 0);
    FillCombo(Opt.cbxDefaultPointsAre, AdvisorPointsPaidNames, 0);
    Opt.OedDefaultDiscRate = 0;
    FillCombo(Opt.cbxDefaultInvestDifference, NoYesNames, 0);
}

void TbufRefinance::Calculate()
{
    const auto frequency = [](const TComboSlot& c) { return static_cast<uint8_t>(c.ItemIndex + 1); };
    engine_.Calculate(Rec.oedAsset, Rec.cbxDeduct.ItemIndex == 1,
                      static_cast<uint8_t>(Rec.cbxPointsAre.ItemIndex + PointsWithFirstPayment), Rec.oedSoldAfter,
                      Rec.oedProTaxBracket, Rec.oedDiscountRate, Rec.oedPossibleLender, Rec.oedNewPV, Rec.oedNumPmts,
                      Rec.oedPossibleRate, frequency(Rec.cbxPossiblePYR), Rec.oedPoints, Rec.oedMisc, Rec.oedPenalty,
                      Rec.oedCurrentLender, Rec.oedCurrentloanbalance, Rec.oedPmtsRemaining, Rec.oedCurrentRate,
                      frequency(Rec.cbxCurrentPYR), Rec.cbxInvestDifference.ItemIndex == 1);
    Rec.Memo1 = engine_.Narrative;
}

// ---- report and clipboard -----------------------------------------------------------

std::vector<TInputSection> TbufRefinance::Sections() const
{
    const auto row = [](TInputSection& section, const char* report, const char* clipboard, const std::string& label,
                        const FormatArg& value) { section.Line(report, clipboard, Caption(label), value); };
    std::vector<TInputSection> sections(3);
    TInputSection& g = sections[0];
    sections[0].Heading = "General Information: ";
    row(g, "%-45s %16s", "%-31s %30s\r\n", Rec.lAsset, Rec.oedAsset);
    g.Line("%-45s %16s", "%-45s %16s\r\n", DeductCaption(Rec.lDeduct), Rec.cbxDeduct.Selected());
    row(g, "%-45s %16s", "%-45s %16s\r\n", Rec.lPntsAre, Rec.cbxPointsAre.Selected());
    row(g, "%-45s %16d", "%-45s %16d\r\n", Rec.lSldAfter, Rec.oedSoldAfter);
    row(g, "%-45s %16.2f", "%-45s %16.2f\r\n", Rec.lProTaxBracket, Rec.oedProTaxBracket);
    row(g, "%-45s %16.2f", "%-45s %16.4f\r\n", Rec.lDiscRate, Rec.oedDiscountRate);

    TInputSection& c = sections[1];
    sections[1].Heading = "Current Financing: ";
    row(c, "%-45s %16s", "%-31s %30s\r\n", Rec.lCurrentLender, Rec.oedCurrentLender);
    row(c, "%-45s %16.2m", "%-45s %16.2m\r\n", Rec.lCurrentloanbalance, Rec.oedCurrentloanbalance);
    row(c, "%-45s %16d", "%-45s %16d\r\n", Rec.lPmtsRem, Rec.oedPmtsRemaining);
    row(c, "%-45s %16.4f", "%-45s %16.4f\r\n", Rec.lCurrentRate, Rec.oedCurrentRate);
    row(c, "%-45s %16s", "%-45s %16s\r\n", Rec.lCurrentPYR, Rec.cbxCurrentPYR.Selected());

    TInputSection& p = sections[2];
    sections[2].Heading = "Possible Financing: ";
    row(p, "%-45s %16s", "%-31s %30s\r\n", Rec.lPossibleLender, Rec.oedPossibleLender);
    row(p, "%-45s %16.2m", "%-45s %16.2m\r\n", Rec.lNewPV, Rec.oedNewPV);
    row(p, "%-45s %16d", "%-45s %16d\r\n", Rec.lNumPmts, Rec.oedNumPmts);
    row(p, "%-45s %16.4f", "%-45s %16.4f\r\n", Rec.lPossibleRate, Rec.oedPossibleRate);
    row(p, "%-45s %16s", "%-45s %16s\r\n", Rec.lPossiblePYR, Rec.cbxPossiblePYR.Selected());
    row(p, "%-45s %16.2f", "%-45s %16.4f\r\n", Rec.lPoints, Rec.oedPoints);
    row(p, "%-45s %16.2m", "%-45s %16.2m\r\n", Rec.lMisc, Rec.oedMisc);
    row(p, "%-45s %16.2m", "%-45s %16.2m\r\n", Rec.lPenalty, Rec.oedPenalty);
    return sections;
}

std::string TbufRefinance::ClipboardText()
{
    return ClipboardHeader() + ClipboardSections(Sections()) + NarrativeParagraphs(Rec.Memo1);
}

ReportPageSetup TbufRefinance::PageSetup() const
{
    ReportPageSetup s;
    s.MarginLeft = 0.3;
    s.MarginRight = 0.2;
    return s;
}

void TbufRefinance::OnPrint(TReport& report)
{
    TReportFlow flow(report);
    PrintAdvisorOpening(flow, Title(), 4.25);
    PrintSections(flow, Sections(), 1.65, 4.25, 0.5);
    flow.Paragraphs(Rec.Memo1, 0.5);
}

void TbufRefinance::RefuseFile(const std::string&) { RaiseAdvisorError(124); }

// ---- defaults and copies ---------------------------------------------------------

void TbufRefinance::ApplyLocalDefaults()
{
    Rec.oedPoints = Opt.oedDefaultPoints;
    SelectClamped(Rec.cbxPointsAre, Opt.cbxDefaultPointsAre.ItemIndex);
    SelectClamped(Rec.cbxCurrentPYR, Opt.cbxDefaultCurrentPYR.ItemIndex);
    Rec.oedDiscountRate = Opt.OedDefaultDiscRate;
    Rec.oedCurrentRate = Opt.oedDefaultAnnualRate;
    SelectClamped(Rec.cbxDeduct, Opt.cbxDefaultDeduct.ItemIndex);
}

void TbufRefinance::ApplyGlobalDefaults()
{
    const TStRegIniEx& store = SettingsStore();
    Rec.oedPoints = store.Points();
    // The global choice comes from the longer list "With Origination", "With
    // First", "Amortized" (a value past its end is taken as its last item):
    // its item is found by name in this list, and "With Origination", which
    // this advisor does not offer, becomes the nearest, "With First".
    const int last = static_cast<int>(PointsPaidHowNames.size()) - 1;
    const std::string name(PointsPaidHowNames[static_cast<size_t>(std::clamp<int>(store.PointsAre(), 0, last))]);
    const auto& items = Rec.cbxPointsAre.Items;
    const auto found = std::find(items.begin(), items.end(), name);
    const int index = found == items.end() ? 0 : static_cast<int>(found - items.begin());
    SelectClamped(Rec.cbxPointsAre, index);
    SelectClamped(Rec.cbxCurrentPYR, store.PaymentPeriod());
    Rec.oedDiscountRate = store.DiscountRate();
    Rec.oedCurrentRate = store.AnnualRate();
    SelectClamped(Rec.cbxDeduct, store.InterestPointsAre());
}

void TbufRefinance::CopyInputsFrom(TCalcBuffer& source)
{
    auto* other = dynamic_cast<TbufRefinance*>(&source);
    if (!other)
        RaiseAdvisorError(123);
    // The record image carries no narrative: this window keeps its own.
    MainRecord().SetImage(other->MainRecord().Image());
}

} // namespace kelro
