/*
 * Builds the amortization settings dialog and three small value dialogs: one-time fees, initial
 * interest-only periods and balloon information. The settings record holds the captions and combo
 * items, and List pairs each of them with a widget object name, so TransferToForm and
 * TransferFromForm copy between the record and the widgets. SetSettings turns stored codes into
 * item selections and the getters turn selections back into codes; only OK writes the widgets back
 * into the record. Each value dialog shares a base that lays out a grid with OK and Help. Prepare
 * seeds both the public result and the field, and Closing reads the fields back into the results
 * however the dialog closes.
 */
#include "amortization/amort_settings_form.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "amortization/amort_form_support.h"
#include "engine/amortization/amort_flex_schd.h"
#include "engine/core/global_types.h"
#include "engine/core/globals.h"
#include "platform/entry_fields.h"
#include "platform/help.h"
#include "platform/transfer_qt.h"

namespace kelro {

namespace {

// What the count fields hold when no term limits them.
constexpr int32_t kMaxCount16 = 32767;
// The balloon period is a LongInt field, so with no term it gets a wider bound than the 16-bit
// count fields above.
constexpr int32_t kMostBalloonPeriod = 99999;

// Passes the highest index, one less than the count of names, then selects the default item; an
// empty list would pass -1.
void Fill(TComboSlot& combo, NameList names, int32_t index)
{
    FillStringsFromArray(names, static_cast<int>(names.size()) - 1, combo.Items);
    combo.Select(index);
}

// A code as an item index: -1 (nothing chosen) outside the list.
int32_t IndexOf(const TComboSlot& combo, int code)
{
    // A stored code is used directly as the item index. For example, code 5 on a three-item list
    // gives -1, so nothing is chosen rather than a wrong item.
    return code >= 0 && code < static_cast<int>(combo.Items.size()) ? code : -1;
}

// Clamping turns -1 (nothing chosen) into code 0 and caps any index above 255, so the cast to
// uint8_t never wraps; for example, -1 gives 0 and 300 gives 255.
uint8_t Code(int32_t index) { return static_cast<uint8_t>(std::clamp(index, 0, 255)); }

// The fourteen captions, each with its list below, in the dialog's order;
// a null list marks a heading.
struct SettingRow {
    const char* label;
    const char* combo;
};
// Each entry's position is its grid row. Headings span both columns, and the label and combo names
// are the same ones List uses, so a rename must be made in both places.
constexpr SettingRow kRows[] = {
    {"lRateBasis", "cbxRateBasis"},
    {"lAccelMthd", "cbxAccelMthd"},
    {"lPointsPaidMthd", "cbxPointsAre"},
    {"lAdjustLastMthd", "cbxAdjustLastMthd"},
    {"lUSRule", "cbxUSRule"},
    {"lTwiceMonthly", "cbxTwiceMonthly"},
    {"lWeekendAdjust", "cbxWeekendAdjust"},
    {"lLastDayMonthMthd", "cbxLastDayMonthMthd"},
    {"lLongPeriodSettings", nullptr},
    {"lLongInterestPmtMthd", "cbxLongInterestPmtMthd"},
    {"lLongInterestCalcMthd", "cbxLongInterestCalcMthd"},
    {"lShortPeriodSettings", nullptr},
    {"lShortInterestPmtMthd", "cbxShortInterestPmtMthd"},
    {"lShortInterestCalcMthd", "cbxShortInterestCalcMthd"},
};

} // namespace

// ---- the settings record ------------------------------------------------------

void TbufAmortSettings::Init()
{
    // Captions and default selections for a new record. The default indexes passed to Fill are
    // item indexes, not stored codes.
    Rec.lRateBasis = "Rate Basis?:";
    Rec.lAccelMthd = "Loan Acceleration Method?:";
    Rec.lPointsPaidMthd = "&Points Paid How?:";
    Rec.lAdjustLastMthd = "Last Period Adjusting Method?:";
    Rec.lUSRule = "Apply US Rule?:";
    Rec.lTwiceMonthly = "Twice Monthly Days?:";
    Rec.lWeekendAdjust = "Weekend Adjustment Method?:";
    Rec.lLastDayMonthMthd = "Last Day of Month Adjustment?:";
    Rec.lLongPeriodSettings = "Long Initial Period Settings:";
    Rec.lLongInterestPmtMthd = "Odd Days Interest Paid When?:";
    Rec.lLongInterestCalcMthd = "Odd Days Interest Calculation?:";
    Rec.lShortPeriodSettings = "Short Initial Period Settings:";
    Rec.lShortInterestPmtMthd = "Short Period Interest Paid How?:";
    Rec.lShortInterestCalcMthd = "Short Period Interest Calculation?:";
    Fill(Rec.cbxRateBasis, RateBasisNames, 0);
    Fill(Rec.cbxAccelMthd, LoanAccelerationNames, 0);
    Fill(Rec.cbxPointsAre, PointsPaidHowNames, 1);
    Fill(Rec.cbxAdjustLastMthd, LastPeriodAdjustNames, 1);
    Fill(Rec.cbxUSRule, FalseTrueNames, 0);
    Fill(Rec.cbxTwiceMonthly, TwiceMonthlyDayNames, 0);
    Fill(Rec.cbxWeekendAdjust, WeekendAdjustNames, 0);
    Fill(Rec.cbxLastDayMonthMthd, LastDayOfMonthNames, 1);
    Fill(Rec.cbxLongInterestPmtMthd, OddDaysPaidWhenNames, 1);
    Fill(Rec.cbxLongInterestCalcMthd, OddDaysCalcNames, 2);
    Fill(Rec.cbxShortInterestPmtMthd, ShortPeriodPaidHowNames, 1);
    Fill(Rec.cbxShortInterestCalcMthd, ShortPeriodCalcNames, 2);
}

// Labels first, then combos. The two heading captions are in the label list but have no combo,
// matching the null entries of kRows.
TTransferList TbufAmortSettings::List()
{
    TTransferList l;
    l.Label("lRateBasis", Rec.lRateBasis)
        .Label("lAccelMthd", Rec.lAccelMthd)
        .Label("lPointsPaidMthd", Rec.lPointsPaidMthd)
        .Label("lAdjustLastMthd", Rec.lAdjustLastMthd)
        .Label("lUSRule", Rec.lUSRule)
        .Label("lTwiceMonthly", Rec.lTwiceMonthly)
        .Label("lWeekendAdjust", Rec.lWeekendAdjust)
        .Label("lLastDayMonthMthd", Rec.lLastDayMonthMthd)
        .Label("lLongPeriodSettings", Rec.lLongPeriodSettings)
        .Label("lLongInterestPmtMthd", Rec.lLongInterestPmtMthd)
        .Label("lLongInterestCalcMthd", Rec.lLongInterestCalcMthd)
        .Label("lShortPeriodSettings", Rec.lShortPeriodSettings)
        .Label("lShortInterestPmtMthd", Rec.lShortInterestPmtMthd)
        .Label("lShortInterestCalcMthd", Rec.lShortInterestCalcMthd);
    l.Combo("cbxRateBasis", Rec.cbxRateBasis)
        .Combo("cbxAccelMthd", Rec.cbxAccelMthd)
        .Combo("cbxPointsAre", Rec.cbxPointsAre)
        .Combo("cbxAdjustLastMthd", Rec.cbxAdjustLastMthd)
        .Combo("cbxUSRule", Rec.cbxUSRule)
        .Combo("cbxTwiceMonthly", Rec.cbxTwiceMonthly)
        .Combo("cbxWeekendAdjust", Rec.cbxWeekendAdjust)
        .Combo("cbxLastDayMonthMthd", Rec.cbxLastDayMonthMthd)
        .Combo("cbxLongInterestPmtMthd", Rec.cbxLongInterestPmtMthd)
        .Combo("cbxLongInterestCalcMthd", Rec.cbxLongInterestCalcMthd)
        .Combo("cbxShortInterestPmtMthd", Rec.cbxShortInterestPmtMthd)
        .Combo("cbxShortInterestCalcMthd", Rec.cbxShortInterestCalcMthd);
    return l;
}

// ---- the settings dialog --------------------------------------------------------

TfrmAmortSettings::TfrmAmortSettings(QWidget* owner)
    : TShellDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmAmortSettings");
    setWindowTitle("Amortization Schedule Settings");
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(" Calculation Settings ", this);
    box->setObjectName("gbxSettings");
    auto* grid = new QGridLayout(box);
    top->addWidget(box);
    // Builds one grid row per kRows entry, in order, so the rows line up with the captions.
    for (int row = 0; row < static_cast<int>(std::size(kRows)); ++row) {
        // A heading row gets a bold label across both columns and no field, then the loop moves
        // on.
        if (!kRows[row].combo) {
            auto* head = new QLabel(box);
            head->setObjectName(kRows[row].label);
            QFont f = head->font();
            f.setBold(true);
            head->setFont(f);
            grid->addWidget(head, row, 0, 1, 2);
            continue;
        }
        auto* combo = new QComboBox(box);
        combo->setObjectName(kRows[row].combo);
        combo->setMinimumWidth(170);
        AddLabelledField(grid, row, 0, kRows[row].label, combo);
        // Selection changes mark the dialog modified only outside LoadToForm, so filling the
        // combos from the record never counts as a user change.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!loading_)
                Modified = true;
        });
    }
    // Lets the combo column take the extra width while the caption column keeps its size.
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    btnClose = DialogButton(this, "btnClose", "OK");
    btnClose->setDefault(true);
    btnCancel = DialogButton(this, "btnCancel", "Cancel");
    btnHelp = DialogButton(this, "btnHelp", "&Help");
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    top->addLayout(buttons);
    SetHelpContext(this, HelpTopic);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    // Fills the new widgets from the record's default captions and selections.
    LoadToForm();
}

QComboBox* TfrmAmortSettings::Combo(const char* name) const { return findChild<QComboBox*>(name); }

void TfrmAmortSettings::LoadToForm()
{
    // The flag must be set before the transfer, because selecting combo items raises
    // currentIndexChanged for each one.
    loading_ = true;
    TransferToForm(this, buffer_.List());
    loading_ = false;
}

void TfrmAmortSettings::SaveFromForm() { TransferFromForm(this, buffer_.List()); }

// Two codes are stored one above their item index and are shifted down here. For example,
// shortPeriodCalc 3 selects item 2, and pointsPaidHow 0 becomes -1, so nothing is chosen. Any code
// outside a combo's list also leaves nothing chosen.
void TfrmAmortSettings::SetSettings(uint8_t rateBasis, uint8_t acceleration, uint8_t pointsPaidHow,
                                    uint8_t twiceMonthlyRule, uint8_t weekendAdjust, uint8_t lastPeriodAdjust,
                                    uint8_t lastDayOfMonth, uint8_t oddDaysPaidWhen, uint8_t oddDaysCalc,
                                    uint8_t shortPeriodPaidHow, uint8_t shortPeriodCalc, uint8_t usRule)
{
    TbufAmortSettings::Record& r = buffer_.Rec;
    const std::pair<TComboSlot*, int> codes[] = {
        {&r.cbxRateBasis, rateBasis},
        {&r.cbxAccelMthd, acceleration},
        {&r.cbxPointsAre, pointsPaidHow - 1},
        {&r.cbxTwiceMonthly, twiceMonthlyRule},
        {&r.cbxWeekendAdjust, weekendAdjust},
        {&r.cbxAdjustLastMthd, lastPeriodAdjust},
        {&r.cbxLastDayMonthMthd, lastDayOfMonth},
        {&r.cbxLongInterestPmtMthd, oddDaysPaidWhen},
        {&r.cbxLongInterestCalcMthd, oddDaysCalc},
        {&r.cbxShortInterestPmtMthd, shortPeriodPaidHow},
        {&r.cbxShortInterestCalcMthd, shortPeriodCalc - 1},
        {&r.cbxUSRule, usRule},
    };
    // Selection follows the table's order, not the argument order, but each combo gets only its
    // own code.
    for (const auto& [combo, code] : codes)
        combo->Select(IndexOf(*combo, code));
    // The selections go to the widgets first, and are then read back so that the record holds what
    // the combos actually show.
    LoadToForm();
    SaveFromForm();
}

uint8_t TfrmAmortSettings::GetRateBasis() const { return Code(buffer_.Rec.cbxRateBasis.ItemIndex); }
uint8_t TfrmAmortSettings::GetAcceleration() const { return Code(buffer_.Rec.cbxAccelMthd.ItemIndex); }
uint8_t TfrmAmortSettings::GetPointsPaidHow() const { return Code(buffer_.Rec.cbxPointsAre.ItemIndex); }
uint8_t TfrmAmortSettings::GetTwiceMonthlyRule() const { return Code(buffer_.Rec.cbxTwiceMonthly.ItemIndex); }
uint8_t TfrmAmortSettings::GetWeekendAdjust() const { return Code(buffer_.Rec.cbxWeekendAdjust.ItemIndex); }
uint8_t TfrmAmortSettings::GetLastPeriodAdjust() const { return Code(buffer_.Rec.cbxAdjustLastMthd.ItemIndex); }
// Unlike the other getters, this one returns the raw item index, so -1 comes through when nothing
// is chosen.
int32_t TfrmAmortSettings::GetUSRule() const { return buffer_.Rec.cbxUSRule.ItemIndex; }
uint8_t TfrmAmortSettings::GetLastDayOfMonth() const { return Code(buffer_.Rec.cbxLastDayMonthMthd.ItemIndex); }
uint8_t TfrmAmortSettings::GetOddDaysPaidWhen() const { return Code(buffer_.Rec.cbxLongInterestPmtMthd.ItemIndex); }
uint8_t TfrmAmortSettings::GetOddDaysCalc() const { return Code(buffer_.Rec.cbxLongInterestCalcMthd.ItemIndex); }
uint8_t TfrmAmortSettings::GetShortPeriodPaidHow() const
{
    return Code(buffer_.Rec.cbxShortInterestPmtMthd.ItemIndex);
}
uint8_t TfrmAmortSettings::GetShortPeriodCalc() const
{
    // Adds back the one that SetSettings took off. For example, item 2 gives code 3, and nothing
    // chosen (-1) gives 0.
    return Code(buffer_.Rec.cbxShortInterestCalcMthd.ItemIndex + 1);
}

void TfrmAmortSettings::showEvent(QShowEvent* event)
{
    // Reloads from the record on each show, so a combo left changed by a cancelled visit shows the
    // saved choice again. Modified is cleared after the load.
    LoadToForm();
    Modified = false;
    TShellDialog::showEvent(event);
}

void TfrmAmortSettings::btnCloseClick()
{
    // Widgets are written back to the record only here, before accepting, so the getters see the
    // new choices only after OK.
    SaveFromForm();
    accept();
}

void TfrmAmortSettings::btnCancelClick() { reject(); }

void TfrmAmortSettings::reject()
{
    // Cancel, Esc and the close box alike apply nothing.
    Modified = false;
    // The record is left as it was, since only OK saves from the form.
    TShellDialog::reject();
}

void TfrmAmortSettings::btnHelpClick() { ShowHelpContext(HelpTopic, this); }

// ---- the three value dialogs ------------------------------------------------------

void TcbOneTimeFees::Init()
{
    Rec.lOneInfo = "Loan application fees, credit check fees etc.";
    Rec.lOneTimeText = "Total of all one time fees?:";
}

TTransferList TcbOneTimeFees::List()
{
    TTransferList l;
    l.Label("lOneInfo", Rec.lOneInfo).Label("lOneTimeText", Rec.lOneTimeText);
    return l;
}

void TcbIntOnlyPeriods::Init()
{
    Rec.lOneInfo = "Initial loan periods where no principle is collected.";
    Rec.lOnlyPeriods = "Number of initial interest only periods?:";
}

TTransferList TcbIntOnlyPeriods::List()
{
    TTransferList l;
    l.Label("lOneInfo", Rec.lOneInfo).Label("lOnlyPeriods", Rec.lOnlyPeriods);
    return l;
}

void TcbBalloonInfo::Init()
{
    Rec.lBalloonPeriod = "Balloon Period Number :";
    Rec.lBalloonAmount = "Final Balloon Amount :";
    Rec.lHelpText1 = "Enter the period number the balloon payment is due";
    Rec.lHelpText2 = "and/or the balloon amount. Please see 'Help' for details.";
}

TTransferList TcbBalloonInfo::List()
{
    TTransferList l;
    l.Label("lBalloonPeriod", Rec.lBalloonPeriod)
        .Label("lBalloonAmount", Rec.lBalloonAmount)
        .Label("lHelpText1", Rec.lHelpText1)
        .Label("lHelpText2", Rec.lHelpText2);
    return l;
}

TfrmAmortValueDialog::TfrmAmortValueDialog(QWidget* owner)
    : TShellDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // The fields go into a margin-free grid on a panel, with the buttons right-aligned below it.
    // Subclasses add their rows through Grid().
    auto* top = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    grid_ = new QGridLayout(panel);
    grid_->setContentsMargins(0, 0, 0, 0);
    top->addWidget(panel);
    auto* buttons = new QHBoxLayout;
    btnOK = DialogButton(this, "btnOK", "OK");
    btnOK->setDefault(true);
    btnHelp = DialogButton(this, "btnHelp", "&Help");
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnHelp);
    top->addLayout(buttons);
    SetHelpContext(btnOK, 381);
    SetHelpContext(btnHelp, 18);
    // OK only accepts; the results are read in Closing, not in this handler.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Shows whatever topic SetHelpTopic last set, so each subclass calls it in its constructor.
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpContext(topic_, this); });
}

void TfrmAmortValueDialog::SetHelpTopic(int topic)
{
    topic_ = topic;
    SetHelpContext(this, topic);
}

void TfrmAmortValueDialog::showEvent(QShowEvent* event)
{
    LoadToForm();
    TShellDialog::showEvent(event);
}

void TfrmAmortValueDialog::Closing(int)
{
    // The base took what the fields take (a refused figure keeps the dialog
    // open on OK; closed another way, the value it would have replaced
    // stays): whatever way it closes, they are the results.
    ReadFields();
}

namespace {

// A caption line across the dialog.
QLabel* InfoLine(QGridLayout* grid, int row, const char* name)
{
    // The label gets only an object name. Its text comes from the dialog's record through
    // LoadToForm, matched by that name.
    auto* l = new QLabel(grid->parentWidget());
    l->setObjectName(name);
    grid->addWidget(l, row, 0, 1, 2);
    return l;
}

TEntryField* ValueField(QGridLayout* grid, int row, const char* label, const char* name, FieldType type,
                        const std::string& mask)
{
    // Every value field is numeric, of the given type and mask, and is placed with its caption by
    // AddLabelledField in column 0.
    auto* f = new TNumericField(name, type, mask, grid->parentWidget());
    // What the user typed stays to be corrected, never replaced unseen.
    f->SetKeepRefusedText(true);
    f->setMinimumWidth(120);
    AddLabelledField(grid, row, 0, label, f);
    return f;
}

} // namespace

TfrmOneTimeFees::TfrmOneTimeFees(QWidget* owner) : TfrmAmortValueDialog(owner)
{
    setObjectName("frmOneTimeFees");
    setWindowTitle("One Time Fees");
    InfoLine(Grid(), 0, "lOneInfo");
    oedOneTimeFees = ValueField(Grid(), 1, "lOneTimeText", "oedOneTimeFees", FieldType::Double, AmortMoneyMask());
    // Fees run from zero up to 999,999,999.99. A figure outside that range is refused, and the
    // typed text stays for correction.
    oedOneTimeFees->SetRange(0, 999999999.99L);
    SetHelpTopic(342);
    SetHelpContext(oedOneTimeFees, 342);
}

void TfrmOneTimeFees::Prepare(double fees)
{
    // Setting the result as well as the field means the passed value stands even if nothing is
    // read back.
    Fees = fees;
    oedOneTimeFees->SetValue(fees);
}

int TfrmOneTimeFees::Execute(double fees)
{
    Prepare(fees);
    // Returns exec's result code. The figure itself is read from Fees afterwards.
    return exec();
}

void TfrmOneTimeFees::LoadToForm() { TransferToForm(this, buffer_.List()); }

void TfrmOneTimeFees::ReadFields() { Fees = static_cast<double>(oedOneTimeFees->Value()); }

TfrmIntOnlyPeriods::TfrmIntOnlyPeriods(QWidget* owner) : TfrmAmortValueDialog(owner)
{
    setObjectName("frmIntOnlyPeriods");
    setWindowTitle("Initial Interest Only");
    InfoLine(Grid(), 0, "lOneInfo");
    oedIntOnlyPeriods =
        ValueField(Grid(), 1, "lOnlyPeriods", "oedIntOnlyPeriods", FieldType::Integer, AmortCountMask());
    // Until a term is known, the count is bounded only by the 16-bit ceiling, with no range
    // message.
    LimitToTerm(0);
    SetHelpTopic(327);
    SetHelpContext(oedIntOnlyPeriods, 327);
}

void TfrmIntOnlyPeriods::Prepare(int32_t periods)
{
    Periods = periods;
    oedIntOnlyPeriods->SetValue(periods);
}

int TfrmIntOnlyPeriods::Execute(int32_t periods)
{
    Prepare(periods);
    return exec();
}

void TfrmIntOnlyPeriods::LimitToTerm(int32_t term)
{
    // A term of one or more bounds the count by MostInterestOnlyPeriods and gives a message ending
    // in a period. A term of zero or less gives back the unbounded ceiling and an empty message.
    oedIntOnlyPeriods->SetRange(0, term >= 1 ? MostInterestOnlyPeriods(term) : kMaxCount16);
    oedIntOnlyPeriods->SetRangeMessage(term >= 1 ? QString::fromStdString(InterestOnlyRangeText(term)) + "."
                                                 : QString());
}

void TfrmIntOnlyPeriods::LoadToForm() { TransferToForm(this, buffer_.List()); }

// The field's value is cast down to int32_t. Its range, at most kMaxCount16 with no term, keeps
// the cast in range.
void TfrmIntOnlyPeriods::ReadFields() { Periods = static_cast<int32_t>(oedIntOnlyPeriods->Value()); }

TfrmBalloonInfo::TfrmBalloonInfo(QWidget* owner) : TfrmAmortValueDialog(owner)
{
    setObjectName("frmBalloonInfo");
    setWindowTitle("Balloon Information");
    oedBalloonPeriod =
        ValueField(Grid(), 0, "lBalloonPeriod", "oedBalloonPeriod", FieldType::LongInt, AmortCountMask());
    // Bounded by kMostBalloonPeriod until LimitToTerm is called with a real term. The amount field
    // below keeps its fixed money range either way.
    LimitToTerm(0);
    oedBalloonAmount =
        ValueField(Grid(), 1, "lBalloonAmount", "oedBalloonAmount", FieldType::Double, AmortMoneyMask());
    oedBalloonAmount->SetRange(0, 999999999.99L);
    InfoLine(Grid(), 2, "lHelpText1");
    InfoLine(Grid(), 3, "lHelpText2");
    // Both fields select their whole text on entry, so typing replaces the figure instead of
    // adding to it.
    for (TEntryField* f : {oedBalloonPeriod, oedBalloonAmount})
        f->SetSelectAllOnEntry(true);
    SetHelpTopic(328);
    SetHelpContext(oedBalloonPeriod, 328);
}

void TfrmBalloonInfo::Prepare(int32_t period, double amount)
{
    // Both results are seeded, so a period or an amount left untouched comes back as it was passed
    // in.
    EnteredPeriod = period;
    EnteredAmount = amount;
    oedBalloonPeriod->SetValue(period);
    oedBalloonAmount->SetValue(amount);
}

int TfrmBalloonInfo::Execute(int32_t period, double amount)
{
    Prepare(period, amount);
    return exec();
}

void TfrmBalloonInfo::LimitToTerm(int32_t term)
{
    // Same pattern as the interest-only dialog, but with LatestBalloonPeriod and
    // kMostBalloonPeriod. For example, term 0 allows periods up to 99999 with no message.
    oedBalloonPeriod->SetRange(0, term >= 1 ? LatestBalloonPeriod(term) : kMostBalloonPeriod);
    oedBalloonPeriod->SetRangeMessage(term >= 1 ? QString::fromStdString(BalloonPeriodRangeText(term)) + "."
                                                : QString());
}

void TfrmBalloonInfo::LoadToForm() { TransferToForm(this, buffer_.List()); }

void TfrmBalloonInfo::ReadFields()
{
    // Both fields are read together, so the period and the amount always come from the same
    // closing of the dialog.
    EnteredPeriod = static_cast<int32_t>(oedBalloonPeriod->Value());
    EnteredAmount = static_cast<double>(oedBalloonAmount->Value());
}

} // namespace kelro
