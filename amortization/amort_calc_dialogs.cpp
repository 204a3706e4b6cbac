// The amortization window's commands that open its dialogs: loan settings,
// one-time fees, initial interest-only periods, balloon, the eight
// adjustments, period details, summary, APR detail, the disclosure
// information before the statement and the loan details before printing.
// Each dialog is made for the one use, given the buffer's values or lines,
// shown modally and freed; it writes only what it edits.
#include <QAction>

#include "amortization/amort_adjust_form.h"
#include "amortization/amort_calc.h"
#include "amortization/amort_details_form.h"
#include "amortization/amort_settings_form.h"
#include "amortization/amort_summary_form.h"
#include "amortization/amort_trans_detail_form.h"
#include "amortization/apr_detail_form.h"
#include "amortization/apr_disclosure_form.h"
#include "platform/message_box.h"
#include "platform/table_grid.h"

namespace kelro {

namespace {

constexpr const char* kNotCalculated = "Loan is not calculated.";
constexpr const char* kAllTabOnly = "The 'All' year tab must be selected.\r";

} // namespace

void TcalcAmort::ConnectDialogCommands()
{
    auto on = [this](const char* name, auto handler) {
        if (QAction* a = MenuItem(name))
            connect(a, &QAction::triggered, this, handler);
    };
    on("mnuLoanSettings", [this] { mnuLoanSettingsClick(); });
    on("mnuOneTimeFees", [this] { mnuOneTimeFeesClick(); });
    on("mnuIntialInterestOnly", [this] { mnuIntialInterestOnlyClick(); });
    on("mnuBalloonInfo", [this] { mnuBalloonInfoClick(); });
    on("mnuSummary", [this] { mnuSummaryClick(); });
    on("mnuAPRDetail", [this] { mnuAPRDetailClick(); });
    on("mnuPmtPeriodicAdjust", [this] { mnuAdjustClick(TbufAmortAdjust::KindPayment, true); });
    on("mnuPmtAnnualAdjust", [this] { mnuAdjustClick(TbufAmortAdjust::KindPayment, false); });
    on("mnuXtraPmtPeriodicAdjust", [this] { mnuAdjustClick(TbufAmortAdjust::KindExtraPayment, true); });
    on("mnuXtraPmtAnnualAdjust", [this] { mnuAdjustClick(TbufAmortAdjust::KindExtraPayment, false); });
    on("mnuRatesPeriodicAdjust", [this] { mnuAdjustClick(TbufAmortAdjust::KindRate, true); });
    on("mnuRatesAnnualAdjust", [this] { mnuAdjustClick(TbufAmortAdjust::KindRate, false); });
    on("mnuAccruedRatesPeriodicAdjust", [this] { mnuAdjustClick(TbufAmortAdjust::KindAccrualRate, true); });
    on("mnuAccruedRatesAnnualAdjust", [this] { mnuAdjustClick(TbufAmortAdjust::KindAccrualRate, false); });
    connect(grdTrans, &TTableGrid::cellDoubleClicked, this, [this] { grdTransDblClick(); });
}

int32_t TcalcAmort::LinesPerYear() const
{
    // Half Monthly acceleration pays every two weeks: the lines' own
    // frequency counts, not the payment period's.
    const TbufFlexAmort& b = Buf();
    const uint8_t frequency = b.Lines.size() > 1 ? b.Lines[1].PmtFreq : b.PaymentFrequency;
    return IsPaymentFrequency(frequency) ? PaymentsPerYear[frequency] : b.PeriodsPerYear();
}

// ---- loan settings ------------------------------------------------------------------

void TcalcAmort::mnuLoanSettingsClick()
{
    TbufFlexAmort& b = Buf();
    TfrmAmortSettings settings(this);
    settings.SetSettings(b.RateBasis, b.Acceleration, b.PointsPaidHow, b.TwiceMonthlyRule, b.WeekendAdjust,
                         b.LastPeriodAdjust, b.LastDayOfMonth, b.OddDaysPaidWhen, b.OddDaysCalc,
                         b.ShortPeriodPaidHow, b.ShortPeriodCalc, b.USRule ? 1 : 0);
    settings.exec();
    if (!settings.Modified)
        return;
    // Points Paid How comes back as its item index and is kept counting
    // from 1, as the buffer's setter stores it; Short Period Interest
    // Calculation comes back counting from 1 already.
    TLoanSettings chosen;
    chosen.RateBasis = settings.GetRateBasis();
    chosen.Acceleration = settings.GetAcceleration();
    chosen.PointsPaidHow = static_cast<uint8_t>(settings.GetPointsPaidHow() + 1);
    chosen.TwiceMonthlyRule = settings.GetTwiceMonthlyRule();
    chosen.WeekendAdjust = settings.GetWeekendAdjust();
    chosen.LastPeriodAdjust = settings.GetLastPeriodAdjust();
    chosen.LastDayOfMonth = settings.GetLastDayOfMonth();
    chosen.OddDaysPaidWhen = settings.GetOddDaysPaidWhen();
    chosen.OddDaysCalc = settings.GetOddDaysCalc();
    chosen.ShortPeriodPaidHow = settings.GetShortPeriodPaidHow();
    chosen.ShortPeriodCalc = settings.GetShortPeriodCalc();
    chosen.USRule = settings.GetUSRule() != 0;
    actions_.TakeLoanSettings(chosen);
}

void TcalcAmort::mnuOneTimeFeesClick()
{
    // The fees shape no line of the schedule (the APR and the statement take
    // them when asked): the schedule on show stays the loan's.
    TbufFlexAmort& b = Buf();
    TfrmOneTimeFees fees(this);
    fees.Execute(b.OneTimeFees.ToDouble());
    Guarded([&] { b.OneTimeFees = Currency::FromDouble(fees.Fees); });
}

void TcalcAmort::mnuIntialInterestOnlyClick()
{
    TbufFlexAmort& b = Buf();
    TfrmIntOnlyPeriods periods(this);
    periods.LimitToTerm(TermEntered());
    periods.Execute(b.InterestOnlyPeriods);
    if (periods.Periods != b.InterestOnlyPeriods)
        ScheduleChoiceChanged([&] { b.InterestOnlyPeriods = periods.Periods; });
    ShowCountHints();
}

void TcalcAmort::mnuBalloonInfoClick()
{
    TbufFlexAmort& b = Buf();
    TfrmBalloonInfo balloon(this);
    balloon.LimitToTerm(TermEntered());
    balloon.Execute(b.BalloonPeriod, b.BalloonAmount.ToDouble());
    // An amount money cannot hold is refused; the period is still taken.
    Currency amount = b.BalloonAmount;
    Guarded([&] { amount = Currency::FromDouble(balloon.EnteredAmount); });
    if (balloon.EnteredPeriod != b.BalloonPeriod || amount != b.BalloonAmount)
        ScheduleChoiceChanged([&] {
            b.BalloonPeriod = balloon.EnteredPeriod;
            b.BalloonAmount = amount;
        });
    ShowCountHints();
    UpdateTermField();
}

// ---- the schedule's lines -------------------------------------------------------------

void TcalcAmort::mnuAdjustClick(uint8_t kind, bool byPeriod)
{
    TbufFlexAmort& b = Buf();
    if (!b.HasSchedule()) {
        ShowMessage(this, windowTitle(), kNotCalculated, MsgIcon::Error);
        return;
    }
    // What the loan's method makes itself is not adjusted: Recalc would drop
    // it (the Rule of 78's takes no adjustment at all).
    const bool payment = kind == TbufAmortAdjust::KindPayment, extra = kind == TbufAmortAdjust::KindExtraPayment;
    if (std::string why = EditRefusal(b.MethodCode, b.Acceleration, payment, extra, !payment && !extra);
        !why.empty()) {
        // The regular payments' annual item has always spelt the Rule of
        // 78's with its apostrophe.
        if (payment && !byPeriod)
            if (const size_t at = why.find("Rule-of-78s"); at != std::string::npos)
                why.replace(at, 11, "Rule-of-78's");
        ShowMessage(this, windowTitle(), QString::fromStdString(why), MsgIcon::Error);
        return;
    }
    const int index = std::clamp(grdTrans->ActiveRow() + shownFirstPeriod_ - 1, 0,
                                 static_cast<int>(b.Lines.size()) - 1);
    const int32_t period = b.Lines[static_cast<size_t>(index)].TransNo;
    // The lines edited take effect at the next Recalc.
    EditLines([&] {
        bool changed = false;
        Guarded([&] {
            TfrmAdjustments adjust(this);
            changed = adjust.Execute(&b.Lines, kind, LinesPerYear(), period, byPeriod) == QDialog::Accepted;
        });
        return changed;
    });
}

void TcalcAmort::grdTransDblClick()
{
    if (Years->currentIndex() > 0) {
        ShowMessage(this, windowTitle(), kAllTabOnly, MsgIcon::Information);
        return;
    }
    TbufFlexAmort& b = Buf();
    if (!b.HasSchedule())
        return;
    // The lines edited take effect at the next Recalc.
    EditLines([&] {
        bool changed = false;
        Guarded([&] {
            int32_t index = grdTrans->ActiveRow() - 1;
            // The actual rate bases count days, so a payment may move.
            const bool dateEditable = b.RateBasis >= 3 && b.RateBasis <= 5;
            changed = EditPeriodDetails(&b.Lines, index, dateEditable, LinesPerYear(), this, b.MethodCode,
                                        b.Acceleration);
        });
        return changed;
    });
}

// ---- figures ------------------------------------------------------------------------

void TcalcAmort::mnuSummaryClick()
{
    if (!RecalcIfWaiting())
        return;
    Guarded([this] { ShowAmortSummary(&Buf(), this); });
}

void TcalcAmort::mnuAPRDetailClick()
{
    if (!RecalcIfWaiting())
        return;
    Guarded([this] {
        TransferFromForm();
        Buf().CalculateAPR();
        TfrmAPRDetail detail(this);
        detail.SetFigures(AprFiguresOf(Buf()));
        detail.exec();
    });
}

// ---- the statement and the report's details ---------------------------------------------

void TcalcAmort::mnuAPRDisclosureClick()
{
    if (!RecalcIfWaiting())
        return;
    Guarded([this] {
        TfrmAprInfo info(this);
        info.SetLoanRecord(&Buf().LoanRecord());
        if (info.exec() != QDialog::Accepted)
            return;
        Buf().SetDisclosureInfo(info.GetInfo());
        Buf().LateChargeKind = info.GetLateChargeKind();
        Buf().PrintAprDisclosure();
    });
}

bool TcalcAmort::EditLoanDetails() { return EditAmortDetails(&Buf().LoanRecord(), this); }

} // namespace kelro
