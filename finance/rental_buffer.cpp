#include "finance/rental_buffer.h"

#include <algorithm>
#include <cmath>

#include "engine/amortization/amort_account_rec.h"
#include "engine/core/finance_errors.h"
#include "engine/core/globals.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "finance/single_value_buffer.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr std::array<const char*, TbufRentalAnalysis::LabelCount> kLabelNames = {
    "lPrice",           "lBusinessUse",    "lFV",           "lAnnualAppreciation", "lPV1",
    "lRate1",           "lNumPmts1",       "lPmtMthd1",     "lPoints1",            "lTaxBracket",
    "lMonthlyExpenses", "lAnnualExpenseIncrease", "lInitialRepairs", "lPropTaxes", "lAnnualPropTaxInc",
    "lClosingDate",     "lUsefulLife",     "lSaleDate",     "lSellingCosts",       "lPV2",
    "lRate2",           "lNumPmts2",       "lPmtMthd2",     "lPoints2",            "lAllowableLosses",
    "lMonthlyRents",    "lAnnualRentInc",  "lOccupancyRate", "lDepreciationBasis", "lTaxEffect",
};

constexpr std::array<const char*, TbufRentalAnalysis::LabelCount> kCaptions = {
    "Purchase Price?:",
    "&Business Use? (%):",
    "Future Value?:",
    "&Annual Appreciation? (%):",
    "First Mortgage?:",
    "First Interest Rate? (%):",
    "Monthly Payments? (#):",
    "Payment Method?:",
    "Points? (%):",
    "Your Tax Brac&ket? (%):",
    "Monthly Expenses?:",
    "Annual Exp. Increase? (%):",
    "Initial Impro&vements?:",
    "Property Ta&xes?:",
    "A&nnual Property Tax Inc.? (%):",
    "Closing Date?:",
    "Useful Life? (Yrs):",
    "Date of Sale?:",
    "Sell&ing Costs? (%):",
    "Second Mort&gage?:",
    "Second Interest Rate? (%):",
    "Monthly Payments? (#):",
    "Payment &Method?:",
    "Points? (%):",
    "Allo&wable Losses?:",
    "Monthly Rents?:",
    "Annual &Rent Increase? (%):",
    "Occupancy Ra&te? (%):",
    "&Depreciation Basis?:",
    "Tax Effect?:",
};

using L = TbufRentalAnalysis::Label;

// The registry name of an input: the built-in caption of its label (a
// caption read from a case file never names a registry value), with the
// mortgage's digit where the two mortgages share a caption.
std::string StoredName(L label, const char* digit = "")
{
    return std::string(kCaptions[static_cast<size_t>(label)]) + digit;
}

Currency Money(double value) { return Currency::FromDouble(value); }

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string DateOf(TStDate date) { return DateText(date); }

// The contact's name as the reports show it.
std::string PreparedForName(const TAmortAccountRec& a)
{
    std::string name = a.FirstName + " ";
    if (!Trim(a.MiddleInitial).empty())
        name += a.MiddleInitial + ". ";
    if (!Trim(a.LastName).empty())
        name += a.LastName;
    return name;
}

} // namespace

const std::array<const char*, TbufRentalAnalysis::LabelCount>& TbufRentalAnalysis::LabelNames() { return kLabelNames; }

const std::array<const char*, TbufRentalAnalysis::LabelCount>& TbufRentalAnalysis::BuiltInCaptions()
{
    return kCaptions;
}

TbufRentalAnalysis::TbufRentalAnalysis() : TCalcBuffer(RentalTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufRentalAnalysis::MainRecord()
{
    TTransferList l;
    for (int k = 0; k < LabelCount; ++k)
        l.Label(kLabelNames[static_cast<size_t>(k)], Rec.Labels[static_cast<size_t>(k)]);
    l.Double("oedPrice", Rec.oedPrice).StoredAs(StoredName(L::lPrice));
    l.Single("oedBusinessUse", Rec.oedBusinessUse).StoredAs(StoredName(L::lBusinessUse));
    l.Double("oedFV", Rec.oedFV).StoredAs(StoredName(L::lFV));
    l.Single("oedAnnualAppreciation", Rec.oedAnnualAppreciation).StoredAs(StoredName(L::lAnnualAppreciation));
    l.Double("oedPV1", Rec.oedPV1).StoredAs(StoredName(L::lPV1));
    l.Single("oedRate1", Rec.oedRate1).StoredAs(StoredName(L::lRate1));
    l.Integer("oedNumPmts1", Rec.oedNumPmts1).StoredAs(StoredName(L::lNumPmts1, "1"));
    l.Single("oedPoints1", Rec.oedPoints1).StoredAs(StoredName(L::lPoints1, "1"));
    l.Single("oedTaxBracket", Rec.oedTaxBracket).StoredAs(StoredName(L::lTaxBracket));
    l.Double("oedMonthlyExpenses", Rec.oedMonthlyExpenses).StoredAs(StoredName(L::lMonthlyExpenses));
    l.Single("oedAnnualExpenseIncrease", Rec.oedAnnualExpenseIncrease)
        .StoredAs(StoredName(L::lAnnualExpenseIncrease));
    l.Double("oedInitialRepairs", Rec.oedInitialRepairs).StoredAs(StoredName(L::lInitialRepairs));
    l.Double("oedPropTaxes", Rec.oedPropTaxes).StoredAs(StoredName(L::lPropTaxes));
    l.Single("oedAnnualPropTaxInc", Rec.oedAnnualPropTaxInc).StoredAs(StoredName(L::lAnnualPropTaxInc));
    l.Single("oedUsefulLife", Rec.oedUsefulLife).StoredAs(StoredName(L::lUsefulLife));
    l.Single("oedSellingCosts", Rec.oedSellingCosts).StoredAs(StoredName(L::lSellingCosts));
    l.Double("oedPV2", Rec.oedPV2).StoredAs(StoredName(L::lPV2));
    l.Single("oedRate2", Rec.oedRate2).StoredAs(StoredName(L::lRate2));
    l.Integer("oedNumPmts2", Rec.oedNumPmts2).StoredAs(StoredName(L::lNumPmts2, "2"));
    l.Single("oedPoints2", Rec.oedPoints2).StoredAs(StoredName(L::lPoints2, "2"));
    l.Double("oedAllowableLosses", Rec.oedAllowableLosses).StoredAs(StoredName(L::lAllowableLosses));
    l.Double("oedMonthlyRents", Rec.oedMonthlyRents).StoredAs(StoredName(L::lMonthlyRents));
    l.Single("oedAnnualRentInc", Rec.oedAnnualRentInc).StoredAs(StoredName(L::lAnnualRentInc));
    l.Integer("oedOccupancyRate", Rec.oedOccupancyRate).StoredAs(StoredName(L::lOccupancyRate));
    l.Combo("cbxPmtMthd1", Rec.cbxPmtMthd1).StoredAs(StoredName(L::lPmtMthd1, "1"));
    l.Date("oedClosingDate", Rec.oedClosingDate).StoredAs(StoredName(L::lClosingDate));
    l.Date("oedSaleDate", Rec.oedSaleDate).StoredAs(StoredName(L::lSaleDate));
    l.Combo("cbxPmtMthd2", Rec.cbxPmtMthd2).StoredAs(StoredName(L::lPmtMthd2, "2"));
    l.Combo("cbxTaxEffect", Rec.cbxTaxEffect).StoredAs(StoredName(L::lTaxEffect));
    l.Double("oedDepreciationBasis", Rec.oedDepreciationBasis).StoredAs(StoredName(L::lDepreciationBasis));
    return l;
}

TTransferList TbufRentalAnalysis::OptionsRecord()
{
    TTransferList l;
    l.Label("lDefaultPmtMthd1", Opt.lDefaultPmtMthd1).Label("lDefaultTaxEffect", Opt.lDefaultTaxEffect);
    l.Combo("cbxDefaultPmtMthd1", Opt.cbxDefaultPmtMthd1).StoredAs("Payment &Method?:");
    l.Combo("cbxDefaultTaxEffect", Opt.cbxDefaultTaxEffect).StoredAs("Tax Effect?:");
    AddOpenChoice(l);
    return l;
}

void TbufRentalAnalysis::InitInputs()
{
    for (int k = 0; k < LabelCount; ++k)
        Rec.Labels[static_cast<size_t>(k)] = kCaptions[static_cast<size_t>(k)];
    Rec.oedPrice = 0;
    Rec.oedBusinessUse = 0;
    Rec.oedFV = 0;
    Rec.oedAnnualAppreciation = 0;
    Rec.oedPV1 = 0;
    Rec.oedRate1 = 0;
    Rec.oedNumPmts1 = 0;
    Rec.oedPoints1 = 0;
    Rec.oedTaxBracket = 0;
    Rec.oedMonthlyExpenses = 0;
    Rec.oedAnnualExpenseIncrease = 0;
    Rec.oedInitialRepairs = 0;
    Rec.oedPropTaxes = 0;
    Rec.oedAnnualPropTaxInc = 0;
    Rec.oedUsefulLife = 0;
    Rec.oedSellingCosts = 0;
    Rec.oedPV2 = 0;
    Rec.oedRate2 = 0;
    Rec.oedNumPmts2 = 0;
    Rec.oedPoints2 = 0;
    Rec.oedAllowableLosses = 0;
    Rec.oedMonthlyRents = 0;
    Rec.oedAnnualRentInc = 0;
    Rec.oedOccupancyRate = 0;
    Rec.cbxPmtMthd1.Items = ToStrings(MortgagePaymentMethodNames);
    Rec.cbxPmtMthd1.Select(0);
    Rec.oedClosingDate = Today();
    Rec.oedSaleDate = Today();
    Rec.cbxPmtMthd2.Items = ToStrings(MortgagePaymentMethodNames);
    Rec.cbxPmtMthd2.Select(0);
    Rec.cbxTaxEffect.Items = ToStrings(TaxEffectNames);
    Rec.cbxTaxEffect.Select(0);
    Rec.oedDepreciationBasis = 0;
}

void TbufRentalAnalysis::InitOptions()
{
    Opt.lDefaultPmtMthd1 = "Payment &Method?:";
    Opt.lDefaultTaxEffect = "Tax Effect?:";
    Opt.cbxDefaultPmtMthd1.Items = ToStrings(MortgagePaymentMethodNames);
    Opt.cbxDefaultPmtMthd1.Select(0);
    Opt.cbxDefaultTaxEffect.Items = ToStrings(TaxEffectNames);
    Opt.cbxDefaultTaxEffect.Select(0);
    Open = TOpenChoice{};
}

void TbufRentalAnalysis::Calculate()
{
    auto code = [](const TComboSlot& c) {
        // An index outside the byte range stays outside every list.
        return static_cast<uint8_t>(c.ItemIndex >= 0 && c.ItemIndex < 256 ? c.ItemIndex : 255);
    };
    TRentalAnalysisInputs in;
    in.Payments1 = Rec.oedNumPmts1;
    in.Price = Money(Rec.oedPrice);
    in.BusinessUse = WidenSingle(Rec.oedBusinessUse);
    in.FutureValue = Money(Rec.oedFV);
    in.Appreciation = WidenSingle(Rec.oedAnnualAppreciation);
    in.Mortgage1 = Money(Rec.oedPV1);
    in.Rate1 = WidenSingle(Rec.oedRate1);
    in.Points1 = WidenSingle(Rec.oedPoints1);
    in.TaxBracket = WidenSingle(Rec.oedTaxBracket);
    in.MonthlyExpenses = Money(Rec.oedMonthlyExpenses);
    in.ExpenseIncrease = WidenSingle(Rec.oedAnnualExpenseIncrease);
    in.Improvements = Money(Rec.oedInitialRepairs);
    in.PropertyTaxes = Money(Rec.oedPropTaxes);
    in.PropertyTaxIncrease = WidenSingle(Rec.oedAnnualPropTaxInc);
    in.UsefulLife = WidenSingle(Rec.oedUsefulLife);
    in.SellingCosts = WidenSingle(Rec.oedSellingCosts);
    in.Mortgage2 = Money(Rec.oedPV2);
    in.Rate2 = WidenSingle(Rec.oedRate2);
    in.Payments2 = Rec.oedNumPmts2;
    in.Points2 = WidenSingle(Rec.oedPoints2);
    in.AllowableLosses = Money(Rec.oedAllowableLosses);
    in.MonthlyRents = Money(Rec.oedMonthlyRents);
    in.RentIncrease = WidenSingle(Rec.oedAnnualRentInc);
    in.Occupancy = Rec.oedOccupancyRate;
    in.Method1 = code(Rec.cbxPmtMthd1);
    in.ClosingDate = Rec.oedClosingDate;
    in.SaleDate = Rec.oedSaleDate;
    in.Method2 = code(Rec.cbxPmtMthd2);
    in.TaxEffect = code(Rec.cbxTaxEffect);
    in.DepreciationBasis = Money(Rec.oedDepreciationBasis);
    engine_.Calculate(&rows_, in);
}

const TRentalYearRow* TbufRentalAnalysis::Row(int index) const
{
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return nullptr;
    return &rows_[static_cast<size_t>(index)];
}

// ---- clipboard ------------------------------------------------------------------------------

std::string TbufRentalAnalysis::InputsText(bool schedule)
{
    auto caption = [this](L label) { return Caption(Rec.Labels[static_cast<size_t>(label)]); };
    auto item = [&](L label, const char* format, const FormatArg& value) {
        return Format(format, {caption(label), value});
    };
    std::string t = ClipboardHeader();
    t += item(L::lPrice, "%-28s %16.2m\t", Rec.oedPrice);
    t += item(L::lClosingDate, "%-28s %16s\r\n", DateOf(Rec.oedClosingDate));
    t += item(L::lBusinessUse, schedule ? "%-28s %16.2n\t" : "%-28s %16n\t", WidenSingle(Rec.oedBusinessUse));
    t += item(L::lUsefulLife, schedule ? "%-28s %16.2n\r\n" : "%-28s %16n\r\n", WidenSingle(Rec.oedUsefulLife));
    t += item(L::lFV, "%-28s %16.2m\t", Rec.oedFV);
    t += item(L::lSaleDate, "%-28s %16s\r\n", DateOf(Rec.oedSaleDate));
    t += item(L::lAnnualAppreciation, "%-28s %16.2n\t", WidenSingle(Rec.oedAnnualAppreciation));
    t += item(L::lSellingCosts, schedule ? "%-28s %16.2n\r\n\r\n" : "%-28s %16.4n\r\n\r\n",
              WidenSingle(Rec.oedSellingCosts));
    t += item(L::lPV1, "%-28s %16.2m\t", Rec.oedPV1);
    t += item(L::lPV2, "%-28s %16.2m\r\n", Rec.oedPV2);
    t += item(L::lRate1, "%-28s %16.4n\t", WidenSingle(Rec.oedRate1));
    t += item(L::lRate2, "%-28s %16.4n\r\n", WidenSingle(Rec.oedRate2));
    t += item(L::lNumPmts1, "%-28s %16d\t", static_cast<int>(Rec.oedNumPmts1));
    t += item(L::lNumPmts2, "%-28s %16d\r\n", static_cast<int>(Rec.oedNumPmts2));
    t += item(L::lPmtMthd1, "%-28s %16s\t", Rec.cbxPmtMthd1.Selected());
    t += item(L::lPmtMthd2, "%-28s %16s\r\n", Rec.cbxPmtMthd2.Selected());
    t += item(L::lPoints1, "%-28s %16.4n\t", WidenSingle(Rec.oedPoints1));
    t += item(L::lPoints2, "%-28s %16.4n\r\n\r\n", WidenSingle(Rec.oedPoints2));
    t += item(L::lTaxBracket, schedule ? "%-28s %16.2n\t" : "%-28s %16.4n\t", WidenSingle(Rec.oedTaxBracket));
    t += item(L::lAllowableLosses, "%-28s %16.2m\r\n", Rec.oedAllowableLosses);
    t += item(L::lMonthlyExpenses, "%-28s %16.2m\t", Rec.oedMonthlyExpenses);
    t += item(L::lMonthlyRents, "%-28s %16.2m\r\n", Rec.oedMonthlyRents);
    t += item(L::lAnnualExpenseIncrease, "%-28s %16.2n\t", WidenSingle(Rec.oedAnnualExpenseIncrease));
    t += item(L::lAnnualRentInc, "%-28s %16.2n\r\n", WidenSingle(Rec.oedAnnualRentInc));
    t += item(L::lInitialRepairs, "%-28s %16.2m\t", Rec.oedInitialRepairs);
    t += item(L::lOccupancyRate, "%-28s %16d\r\n", static_cast<int>(Rec.oedOccupancyRate));
    t += item(L::lPropTaxes, "%-28s %16.2m\t", Rec.oedPropTaxes);
    t += item(L::lDepreciationBasis, "%-28s %16.2m\r\n", Rec.oedDepreciationBasis);
    t += item(L::lAnnualPropTaxInc, "%-32s %12.2n\t", WidenSingle(Rec.oedAnnualPropTaxInc));
    t += item(L::lTaxEffect, schedule ? "%-28s %16s\r\n\r\n\r\n" : "%-28s %16s\r\n", Rec.cbxTaxEffect.Selected());
    return t;
}

std::string TbufRentalAnalysis::ClipboardText() { return InputsText(false); }

std::string TbufRentalAnalysis::ScheduleClipboardText()
{
    std::string t = InputsText(true);
    t += Format("%4s\t%4s\r\n", {"", "# of"});
    t += Format("%4s\t%4s\t", {"Year", "Mos."});
    for (const char* heading : {"Actual Cash In", "Actual Cash Out", "Net Tax Effect", "After Tax CF"})
        t += Format("%15s\t", {heading});
    t += Format("%15s\r\n\r\n", {"Cumulative CF"});
    for (const TRentalYearRow& r : rows_) {
        t += Format("%4d\t%4d\t", {r.Year, r.Months});
        for (double v : {r.ActualCashIn, r.ActualCashOut, r.NetTaxEffect, r.AfterTaxCF})
            t += Format("%15.0m\t", {v});
        t += Format("%15.0m\r\n", {r.CumulativeCF});
    }
    return t;
}

// ---- reports --------------------------------------------------------------------------------

ReportPageSetup TbufRentalAnalysis::PageSetup() const
{
    ReportPageSetup s;
    s.MarginTop = 0.5;
    s.MarginBottom = 1.0;
    s.MarginLeft = 0.3;
    s.MarginRight = 0;
    return s;
}

ReportDelivery TbufRentalAnalysis::Delivery() const
{
    return printSchedule_ ? ReportDelivery::Preview : ReportDelivery::Direct;
}

void TbufRentalAnalysis::PrintReport(bool schedule)
{
    printSchedule_ = schedule;
    Print();
}

void TbufRentalAnalysis::OnPrint(TReport& report)
{
    if (printSchedule_)
        PrintSchedule(report);
    else
        PrintSummary(report);
}

void TbufRentalAnalysis::PrintSummary(TReport& report)
{
    PrintOpening(report, report.PaperWidth() / 2);
    struct Item {
        L Label;
        std::string Value;
    };
    const auto n = [](float v, const char* format) { return Format(format, {WidenSingle(v)}); };
    const auto m = [](double v) { return Format("%m", {v}); };
    const auto d = [](int v) { return Format("%d", {v}); };
    const Item left[15] = {
        {L::lPrice, m(Rec.oedPrice)},
        {L::lBusinessUse, n(Rec.oedBusinessUse, "%n")},
        {L::lFV, m(Rec.oedFV)},
        {L::lAnnualAppreciation, n(Rec.oedAnnualAppreciation, "%n")},
        {L::lPV1, m(Rec.oedPV1)},
        {L::lRate1, n(Rec.oedRate1, "%3.4n")},
        {L::lNumPmts1, d(Rec.oedNumPmts1)},
        {L::lPmtMthd1, Rec.cbxPmtMthd1.Selected()},
        {L::lPoints1, n(Rec.oedPoints1, "%3.4n")},
        {L::lTaxBracket, n(Rec.oedTaxBracket, "%3.4n")},
        {L::lMonthlyExpenses, m(Rec.oedMonthlyExpenses)},
        {L::lAnnualExpenseIncrease, n(Rec.oedAnnualExpenseIncrease, "%3.2n")},
        {L::lInitialRepairs, m(Rec.oedInitialRepairs)},
        {L::lPropTaxes, m(Rec.oedPropTaxes)},
        {L::lAnnualPropTaxInc, n(Rec.oedAnnualPropTaxInc, "%3.2n")},
    };
    const Item right[15] = {
        {L::lClosingDate, DateOf(Rec.oedClosingDate)},
        {L::lUsefulLife, n(Rec.oedUsefulLife, "%n")},
        {L::lSaleDate, DateOf(Rec.oedSaleDate)},
        {L::lSellingCosts, n(Rec.oedSellingCosts, "%n")},
        {L::lPV2, m(Rec.oedPV2)},
        {L::lRate2, n(Rec.oedRate2, "%3.4n")},
        {L::lNumPmts2, d(Rec.oedNumPmts2)},
        {L::lPmtMthd2, Rec.cbxPmtMthd2.Selected()},
        {L::lPoints2, n(Rec.oedPoints2, "%3.4n")},
        {L::lAllowableLosses, m(Rec.oedAllowableLosses)},
        {L::lMonthlyRents, m(Rec.oedMonthlyRents)},
        {L::lAnnualRentInc, n(Rec.oedAnnualRentInc, "%3.2n")},
        {L::lOccupancyRate, d(Rec.oedOccupancyRate)},
        {L::lDepreciationBasis, m(Rec.oedDepreciationBasis)},
        {L::lTaxEffect, Rec.cbxTaxEffect.Selected()},
    };
    for (int row = 0; row < 15; ++row) {
        report.PrintLeft(Caption(Rec.Labels[static_cast<size_t>(left[row].Label)]), 0.5);
        report.PrintRight(left[row].Value, 4.25);
        report.PrintLeft(Caption(Rec.Labels[static_cast<size_t>(right[row].Label)]), 4.75);
        report.PrintRight(right[row].Value, 7.9);
        report.NewLine();
    }
}

bool TbufRentalAnalysis::PhoneHasDigits(const std::string& number)
{
    const std::string once = DeleteFirstChar('-', number);
    return !Trim(DeleteFirstChar('-', once)).empty();
}

void TbufRentalAnalysis::PrintSchedule(TReport& report)
{
    PrintSummary(report);
    report.NewLine();
    // 8.5 inches down, or below the inputs where a large printer font
    // takes them further.
    report.SetYPos(std::max(8.5, report.YPos()));
    const TStRegIniEx& store = SettingsStore();
    const double centre = report.PageWidth() / 2;
    if (PreparedFor) {
        const TAmortAccountRec& a = DefaultAccount();
        auto line = [&](const std::string& label, const std::string& value) {
            report.PrintCenter(Format("%-27s %25s", {label, value}), centre);
            report.NewLine();
        };
        line("Prepared For:", PreparedForName(a));
        if (!Trim(a.Business).empty())
            line("Business:", a.Business);
        if (!Trim(a.Address1).empty())
            line("Address:", a.Address1);
        if (!Trim(a.Address2).empty())
            line("", a.Address2);
        line("", a.City + (Trim(a.State).empty() ? "" : ", ") + a.State);
        if (!Trim(a.Zip).empty())
            line("", a.Zip);
        if (!Trim(a.Country).empty())
            line("", a.Country);
        if (PhoneHasDigits(a.Phone1))
            line("Phone1:", a.Phone1);
        if (PhoneHasDigits(a.Phone2))
            line("Phone2:", a.Phone2);
        if (!Trim(a.Extension).empty())
            line("Ext:", a.Extension);
        report.NewLine();
        report.NewLine();
        report.PrintCenter(Format("%-27s %25s", {"Prepared By:", store.Preparer().toStdString()}), centre);
    }
    PrintPageHeader(report);
    for (const TRentalYearRow& r : rows_) {
        report.PrintRight(Format("%d", {r.Year}), 0.6);
        report.PrintRight(Format("%d", {r.Months}), 1.5);
        const double at[5] = {2.8, 4.1, 5.4, 6.7, 7.9};
        const double values[5] = {r.ActualCashIn, r.ActualCashOut, r.NetTaxEffect, r.AfterTaxCF, r.CumulativeCF};
        for (int c = 0; c < 5; ++c)
            report.PrintRight(Format("%m", {values[c]}), at[c]);
        report.NewLine();
        if (report.LinesLeft() < 10)
            PrintPageHeader(report);
    }
}

void TbufRentalAnalysis::PrintPageHeader(TReport& report)
{
    const TStRegIniEx& store = SettingsStore();
    const std::string preparer = store.Preparer().toStdString();
    report.NewPage();
    report.NewLine();
    report.NewLine();
    report.PrintLeft("Prepared For: " + PreparedForName(DefaultAccount()), 0.3);
    report.PrintRight("Prepared By: " + preparer, 7.9);
    report.NewLine();
    report.SetBold(true);
    report.PrintCenter(Title(), report.PaperWidth() / 2);
    report.NewLine();
    report.PrintLeft("Prepared On: " + DateOf(Today()), 0.3);
    report.PrintRight(Format("Page:%d", {report.CurrentPage()}), 7.9);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
    report.NewLine();
    report.SetBold(true);
    report.SetItalic(true);
    const std::pair<const char*, double> first[] = {{"Year", 0.6},   {"# of", 1.5},    {"Actual", 2.8}, {"Actual", 4.1},
                                                    {"Net Tax", 5.4}, {"After Tax", 6.7}, {"Cumulative", 7.9}};
    for (const auto& [text, x] : first)
        report.PrintRight(text, x);
    report.NewLine();
    const std::pair<const char*, double> second[] = {{"Months", 1.5},    {"Cash In", 2.8},   {"Cash Out", 4.1},
                                                     {"Effect", 5.4},    {"Cash Flow", 6.7}, {"Cash Flow", 7.9}};
    for (const auto& [text, x] : second)
        report.PrintRight(text, x);
    report.SetBold(false);
    report.SetItalic(false);
    // Under the headings' letters, however large the printer font.
    report.SetYPos(report.YPos() + std::max(0.07, report.TextBelow() + 0.01));
    report.Line(0.3, report.YPos(), 8.0, report.YPos());
    report.NewLine();
}

// ---- files, defaults, copies --------------------------------------------------------------

void TbufRentalAnalysis::RefuseFile(const std::string&) { RaiseFinanceError(412); }

void TbufRentalAnalysis::ApplyLocalDefaults()
{
    Rec.cbxPmtMthd1.Select(Opt.cbxDefaultPmtMthd1.ItemIndex);
    Rec.cbxPmtMthd2.Select(Opt.cbxDefaultPmtMthd1.ItemIndex);
    Rec.cbxTaxEffect.Select(Opt.cbxDefaultTaxEffect.ItemIndex);
}

void TbufRentalAnalysis::ApplyGlobalDefaults()
{
    const TStRegIniEx& s = SettingsStore();
    const int methods = static_cast<int>(Rec.cbxPmtMthd1.Items.size());
    if (s.PaymentMethod() < methods) {
        Rec.cbxPmtMthd1.Select(s.PaymentMethod());
        Rec.cbxPmtMthd2.Select(s.PaymentMethod());
    }
    if (s.TaxEffect() < static_cast<int>(Rec.cbxTaxEffect.Items.size()))
        Rec.cbxTaxEffect.Select(s.TaxEffect());
}

void TbufRentalAnalysis::CopyInputsFrom(TCalcBuffer& source)
{
    auto* other = dynamic_cast<TbufRentalAnalysis*>(&source);
    if (!other)
        return;
    Rec.Labels = other->Rec.Labels;
    MainRecord().CopyValuesFrom(other->MainRecord());
}

} // namespace kelro
