#include "finance/interest_calc.h"

#include <QComboBox>
#include <QGridLayout>

#include "finance/single_value_buffer.h"
#include "platform/entry_fields.h"

namespace kelro {

TcalcInterest::TcalcInterest(QWidget* owner) : TSingleValueCalc(std::make_unique<TbufInterest>(), owner)
{
    QGridLayout* g = InputGrid();
    TEntryField* amount = AddNumeric(g, 0, "lPV", "oedPV", FieldType::Double, MoneyMask());
    oedNumDays_ = AddNumeric(g, 1, "lNumDays", "oedNumDays", FieldType::LongInt, CountMask("iii,iii"));
    TEntryField* rate = AddNumeric(g, 2, "lRate", "oedRate", FieldType::Single, RateMask("##.####"));
    oedStartDate_ = AddSpinDate(g, 3, "lStartDate", "oedStartDate", "spnStartDate", 1950, "StartDay", &StartDay_);
    oedEndDate_ = AddSpinDate(g, 4, "lEndDate", "oedEndDate", "spnEndDate", 0, "EndDay", &EndDay_);
    QComboBox* compounding = AddCombo(g, 5, "lCmpPYR", "cbxCmpPYR");
    QComboBox* basis = AddCombo(g, 6, "lRateBasis", "cbxRateBasis");
    AddResult(g, 7, "lInterest", "oedInterest", FieldType::Double, MoneyMask());
    AddResult(g, 8, "lFV", "oedFV", FieldType::Double, MoneyMask());
    AddResult(g, 9, "lAPY", "oedAPY", FieldType::Single, RateMask("##.####"));
    AddResult(g, 10, "lDailyRate", "oedDailyRate", FieldType::Single, RateMask("##.######"));

    // The date rows hold a weekday, a date and a spinner side by side.
    g->setColumnMinimumWidth(1, 260);

    QGridLayout* o = LocalDefaultsGrid();
    QComboBox* defaultCompounding = AddCombo(o, 0, "lDefaultCmpPYR", "cbxDefaultCmpPYR");
    QComboBox* defaultBasis = AddCombo(o, 1, "lDefaultRateBasis", "cbxDefaultRateBasis");
    TEntryField* defaultRate = AddNumeric(o, 2, "lDefaultRate", "oedDefaultRate", FieldType::Single, RateMask());

    SetMainHelpContext(7);
    SetHelpContext(amount, 6);
    SetHelpContext(oedNumDays_, 38);
    SetHelpContext(rate, 9);
    SetHelpContext(oedStartDate_, 40);
    SetHelpContext(oedEndDate_, 42);
    SetHelpContext(compounding, 13);
    SetHelpContext(basis, 44);
    SetHelpContext(defaultRate, 9);
    SetHelpContext(defaultCompounding, 13);
    SetHelpContext(defaultBasis, 44);

    HoldDaysToTheCalendar(oedNumDays_, oedStartDate_, oedEndDate_);
    connect(oedNumDays_, &QLineEdit::textEdited, this, [this](const QString& t) { oedNumDaysChange(t); });
    connect(oedStartDate_, &TEntryField::committed, this, [this] { oedStartDateChange(); });
    connect(oedEndDate_, &TEntryField::committed, this, [this] { oedEndDateChange(); });
}

void TcalcInterest::ShowWeekdays()
{
    StartDay_->SetStringValue(WeekdayText(oedStartDate_->DateValue()));
    EndDay_->SetStringValue(WeekdayText(oedEndDate_->DateValue()));
}

void TcalcInterest::btnCalcClick()
{
    ShowWeekdays();
    TCalcFrame::btnCalcClick();
}

void TcalcInterest::oedNumDaysChange(const QString& text)
{
    const std::optional<int32_t> days = TypedDays(text);
    if (!days || *days == 0)
        return;
    TbufInterest& b = Buf();
    b.Rec.oedNumDays = *days;
    b.Rec.oedStartDate = oedStartDate_->DateValue();
    b.Rec.oedEndDate = oedEndDate_->DateValue();
    // Below 1 the start moves back from the end; otherwise the end moves on.
    if (*days < 1) {
        if (b.StartDateFromDays() != BadDate)
            oedStartDate_->SetDateValue(b.Rec.oedStartDate);
    } else if (b.EndDateFromDays() != BadDate) {
        oedEndDate_->SetDateValue(b.Rec.oedEndDate);
    }
    ShowWeekdays();
}

void TcalcInterest::oedStartDateChange()
{
    StartDay_->SetStringValue(WeekdayText(oedStartDate_->DateValue()));
    TbufInterest& b = Buf();
    b.Rec.oedStartDate = oedStartDate_->DateValue();
    b.Rec.oedEndDate = oedEndDate_->DateValue();
    if (b.Rec.oedStartDate == BadDate || b.Rec.oedEndDate == BadDate)
        return;
    oedNumDays_->SetValue(b.DaysFromDates());
}

void TcalcInterest::oedEndDateChange()
{
    EndDay_->SetStringValue(WeekdayText(oedEndDate_->DateValue()));
    TbufInterest& b = Buf();
    b.Rec.oedStartDate = oedStartDate_->DateValue();
    b.Rec.oedEndDate = oedEndDate_->DateValue();
    if (b.Rec.oedStartDate == BadDate || b.Rec.oedEndDate == BadDate)
        return;
    oedNumDays_->SetValue(b.DaysFromDates());
}

namespace interest_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::Interest, CalculatorModuleOf<TcalcInterest>());
    CreateCalculatorKeys(InterestTitle);
}
} // namespace interest_calc

} // namespace kelro
