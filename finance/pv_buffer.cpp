#include "finance/pv_buffer.h"

#include <cmath>

#include "engine/core/finance_errors.h"
#include "engine/core/globals.h"
#include "engine/dates/clock.h"
#include "engine/tvm/finance_equations.h"
#include "engine/core/round_to.h"
#include "finance/single_value_buffer.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr int kRateBasisItems = 2;
constexpr uint8_t kFirstRateBasis = 3;


} // namespace

TbufPVAmount::TbufPVAmount() : TSingleValueBuffer(PVAmountTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufPVAmount::MainRecord()
{
    TTransferList l;
    l.Label("lFV", Rec.lFV).Label("lNumPmts", Rec.lNumPmts).Label("lStartDate", Rec.lStartDate);
    l.Label("lEndDate", Rec.lEndDate).Label("lRate", Rec.lRate).Label("lCmpPYR", Rec.lCmpPYR);
    l.Label("lRateBasis", Rec.lRateBasis).Label("lPVA", Rec.lPVA).Label("lNumYears", Rec.lNumYears);
    l.Label("lMessage", Rec.lMessage);
    l.Double("oedFV", Rec.oedFV).StoredUnder(Rec.lFV);
    l.LongInt("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Date("oedStartDate", Rec.oedStartDate).StoredUnder(Rec.lStartDate);
    l.Date("oedEndDate", Rec.oedEndDate).StoredUnder(Rec.lEndDate);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxRateBasis", Rec.cbxRateBasis).StoredUnder(Rec.lRateBasis);
    l.Double("OedPVA", Rec.OedPVA);
    l.Single("OedNumYears", Rec.OedNumYears);
    return l;
}

TTransferList TbufPVAmount::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultRate", Opt.lRate).Label("lDefaultCmpPYR", Opt.lCmpPYR);
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lRate);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lCmpPYR);
    return l;
}

void TbufPVAmount::InitInputs()
{
    Rec.lFV = "&Future Value?:";
    Rec.lNumPmts = "Number of Days? (#):";
    Rec.lStartDate = "Present Value Date?:";
    Rec.lEndDate = "Future Value Date?:";
    Rec.lRate = "Annual Discount &Rate? (%):";
    Rec.lCmpPYR = "Compounding Frequency?:";
    Rec.lRateBasis = "Rate &Basis?:";
    Rec.lPVA = "Present Value:";
    Rec.lNumYears = "Total Years:";
    Rec.lMessage = "Enter either dates or number of days.";
    Rec.oedFV = 0;
    Rec.oedNumPmts = 0;
    Rec.oedStartDate = Today();
    Rec.oedEndDate = Today() + 1;
    Rec.oedRate = 0;
    FillStringsFromArray(CompoundingListNames, kLastCompounding, Rec.cbxCmpPYR.Items);
    Rec.cbxCmpPYR.Select(5); // "Every 4 Weeks"
    Rec.cbxRateBasis.Items = {std::string(RateBasisNames[3]), std::string(RateBasisNames[4])};
    Rec.cbxRateBasis.Select(0); // "Actual/360"
    Rec.OedPVA = 0;
    Rec.OedNumYears = 0;
}

void TbufPVAmount::InitOptions()
{
    Opt.lRate = "Annual Discount &Rate? (%):";
    Opt.lCmpPYR = "Compounding Frequency?:";
    Opt.oedDefaultRate = 0;
    FillStringsFromArray(CompoundingListNames, kLastCompounding, Opt.cbxDefaultCmpPYR.Items);
    Opt.cbxDefaultCmpPYR.Select(5);
    Open = TOpenChoice{};
}

void TbufPVAmount::Calculate()
{
    const int c = Rec.cbxCmpPYR.ItemIndex;
    RequireItem(c, kLastCompounding + 1);
    RequireItem(Rec.cbxRateBasis.ItemIndex, kRateBasisItems);
    const long double fv = Rec.oedFV;
    if (!(std::fabs(fv) >= 1e-4L))
        RaiseFinanceError(406);
    const int32_t n = Rec.oedNumPmts;
    if (std::fabs(Rec.oedRate) < 1e-4f || n == 0) {
        Rec.OedPVA = Rec.oedFV;
        return;
    }

    const int32_t m = CompoundingsPerYear[c];
    const long double Y = RateBasisYearDays[kFirstRateBasis + Rec.cbxRateBasis.ItemIndex];
    const long double r = static_cast<long double>(WidenSingle(Rec.oedRate)) / 100;
    const long double working = c >= 1 && c <= 10 ? TequRate::ConvertNominal(365, m, r) : r;

    long double pv = 0;
    if (c == kCompoundContinuous) {
        pv = TequPV::ContinuousPV(static_cast<double>(working), n / Y, fv);
    } else {
        const double daily = static_cast<double>(working / Y);
        // A simple discount factor of 0 (a negative term that takes back
        // the whole of the rate) has no present value; the rate per day is
        // a rounded double, so 0 is judged with a small tolerance.
        if (c == kCompoundSimple && std::fabs(1 + static_cast<long double>(daily) * n) < 1e-9L)
            RaiseFinanceError(401);
        pv = TequPV::LumpPV(n, c == kCompoundSimple, daily, fv);
    }
    const long double years = n / 365.0L;
    RequireFinite({pv, years});
    Rec.OedPVA = static_cast<double>(pv);
    Rec.OedNumYears = static_cast<float>(years);
}

void TbufPVAmount::ClearResults()
{
    Rec.OedPVA = 0;
    Rec.OedNumYears = 0;
}

TResultRows TbufPVAmount::Rows()
{
    TResultRows rows(24);
    rows.Row(Rec.lFV, Rec.oedFV, "%16.2m");
    rows.Row(Rec.lNumPmts, static_cast<double>(Rec.oedNumPmts), "%16.0n");
    rows.Row(Rec.lStartDate, DateText(Rec.oedStartDate), "%16s");
    rows.Row(Rec.lEndDate, DateText(Rec.oedEndDate), "%16s");
    // The rate stands before the compounding on the report and after the
    // rate basis on the clipboard, in a wider caption column.
    const std::string rate = Caption(Rec.lRate);
    rows.ReportLine("\t%-28s\t%12.4f", {rate, Rec.oedRate});
    rows.Choice(Rec.lCmpPYR, Rec.cbxCmpPYR);
    rows.Choice(Rec.lRateBasis, Rec.cbxRateBasis);
    rows.ClipboardLine("%-28s %12.4f\r\n", {rate, Rec.oedRate});
    rows.Row(Rec.lPVA, Rec.OedPVA, "%16.2m");
    rows.Row(Rec.lNumYears, Rec.OedNumYears, "%16f");
    return rows;
}

void TbufPVAmount::ApplyLocalDefaults()
{
    Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    Rec.oedRate = Opt.oedDefaultRate;
}

void TbufPVAmount::ApplyGlobalDefaults()
{
    const TStRegIniEx& s = SettingsStore();
    if (IsCompounding(s.CompoundingPeriod()))
        Rec.cbxCmpPYR.Select(s.CompoundingPeriod());
    Rec.oedRate = s.AnnualRate();
}

TStDate TbufPVAmount::EndDateFromDays()
{
    const TStDate d = ShiftedDate(Rec.oedStartDate, Rec.oedNumPmts);
    if (d != BadDate)
        Rec.oedEndDate = d;
    return d;
}

int32_t TbufPVAmount::DaysFromDates()
{
    Rec.oedNumPmts = Rec.oedEndDate - Rec.oedStartDate;
    return Rec.oedNumPmts;
}

TStDate TbufPVAmount::StartDateFromDays()
{
    const TStDate d = ShiftedDate(Rec.oedEndDate, Rec.oedNumPmts);
    if (d != BadDate)
        Rec.oedStartDate = d;
    return d;
}

} // namespace kelro
