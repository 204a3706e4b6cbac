#include "loans/loan_buffer_base.h"

#include <limits>

#include "engine/loans/loan_errors.h"
#include "shell/settings_store.h"

namespace kelro {

void TLoanBuffer::AddPaymentNumberRow(TResultRows& rows, const std::string& label, int16_t number)
{
    rows.Line("\t%-28s\t%12d", "%-28s %12d\r\n", {Caption(label), number});
}

int16_t TLoanBuffer::FitCount(int64_t value)
{
    if (value > std::numeric_limits<int16_t>::max() || value < std::numeric_limits<int16_t>::min())
        RaiseLoanError(702);
    return static_cast<int16_t>(value);
}

// ---------------------------------------------------------------------------
// Shared local defaults

void TLoanDefaults::Init(int32_t compoundingIndex, int32_t periodIndex)
{
    lDefaultAmortMthd = TLoanBuffer::AmortMethodLabel;
    lDefaultPmtMthd = TLoanBuffer::PaymentMethodLabel;
    lDefaultCmpPYR = TLoanBuffer::CompoundingLabel;
    lDefaultPYR = TLoanBuffer::PaymentPeriodLabel;
    lDefaultRate = TLoanBuffer::RateLabel;
    TLoanBuffer::SetAmortMethods(cbxDefaultAmortMthd, 0);
    TLoanBuffer::SetPaymentMethods(cbxDefaultPmtMthd, 0);
    TLoanBuffer::SetCompoundings(cbxDefaultCmpPYR, compoundingIndex);
    TLoanBuffer::SetPaymentPeriods(cbxDefaultPYR, periodIndex);
    oedDefaultRate = 0;
}

void TLoanDefaults::AddTo(TTransferList& l)
{
    l.Label("lDefaultAmortMthd", lDefaultAmortMthd)
        .Label("lDefaultPmtMthd", lDefaultPmtMthd)
        .Label("lDefaultCmpPYR", lDefaultCmpPYR)
        .Label("lDefaultPYR", lDefaultPYR)
        .Label("lDefaultRate", lDefaultRate);
    l.Combo("cbxDefaultAmortMthd", cbxDefaultAmortMthd).StoredUnder(lDefaultAmortMthd);
    l.Combo("cbxDefaultPmtMthd", cbxDefaultPmtMthd).StoredUnder(lDefaultPmtMthd);
    l.Combo("cbxDefaultCmpPYR", cbxDefaultCmpPYR).StoredUnder(lDefaultCmpPYR);
    l.Combo("cbxDefaultPYR", cbxDefaultPYR).StoredUnder(lDefaultPYR);
    l.Single("oedDefaultRate", oedDefaultRate).StoredUnder(lDefaultRate);
}

void TLoanTerms::From(const TLoanDefaults& d) const
{
    if (AmortMthd)
        AmortMthd->Select(d.cbxDefaultAmortMthd.ItemIndex);
    PmtMthd->Select(d.cbxDefaultPmtMthd.ItemIndex);
    CmpPYR->Select(d.cbxDefaultCmpPYR.ItemIndex);
    PYR->Select(d.cbxDefaultPYR.ItemIndex);
    *Rate = d.oedDefaultRate;
}

void TLoanTerms::FromGlobal() const
{
    TStRegIniEx& s = SettingsStore();
    if (AmortMthd)
        AmortMthd->Select(s.AmortizingMethod());
    PmtMthd->Select(s.PaymentMethod());
    CmpPYR->Select(s.CompoundingPeriod());
    PYR->Select(s.PaymentPeriod());
    *Rate = s.AnnualRate();
}

} // namespace kelro
