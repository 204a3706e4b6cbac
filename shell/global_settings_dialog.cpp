#include "shell/global_settings_dialog.h"

#include "engine/core/global_types.h"
#include "engine/core/globals.h"
#include "engine/core/masks.h"
#include "platform/entry_fields.h"
#include "platform/help.h"
#include "platform/refusal_note.h"
#include "platform/transfer_qt.h"
#include "shell/folder_browser.h"
#include "shell/settings_store.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelro {

const std::array<TGlobalSettingsRow, 35> GlobalSettingsRows = {{
    // Page 1.
    {"lDefaultRate", "Annual &Rate? (%):", "oedDefaultRate", 'r'},
    {"lDefaultPoints", "P&oints? (%):", "oedDefaultPoints", 'r'},
    {"lDefaultPointsAre", "Points Are?:", "cbxDefaultPointsAre", 'c'},
    {"lDefaultCmpPYR", "Compounding Perio&d?:", "cbxDefaultCmpPYR", 'c'},
    {"lDefaultAmortMthd", "Amorti&zing Method?:", "cbxDefaultAmortMthd", 'c'},
    {"lDefaultRateBasis", "Rate &Basis?:", "cbxDefaultRateBasis", 'c'},
    {"lUSRule", "Apply US Rule?:", "cbxUSRule", 'c'},
    {"lDefaultDaysPerYear", "Days Per Year?:", "cbxDefaultDaysPerYear", 'c'},
    {"lDataPath", "Default Data File Path?:", "oedDataPath", 's', 255},
    {"lPreparedBy", "Prepared By:", "oedPreparedBy", 's', 40},
    {"lDatabasePath", "Database Path?:", "oedDatabasePath", 's', 255},
    {"lDefaultPYR", "Payme&nt Period?:", "cbxDefaultPYR", 'c'},
    // Page 2.
    {"lDefaultAccelMthd", "Loan Acceleration Method?:", "cbxDefaultAccelMthd", 'c'},
    {"lDefaultAccelPct", "Acceleration Percen&tage? (%):", "oedDefaultAccelPct", 'i'},
    {"lDefaultUnitLotSize", "P&rice is Per # of Units?:", "oedDefaultUnitLotSize", 'l'},
    {"lDefaultRateType", "Reserved: ", "cbxDefaultRateType", 'c'},
    {"lDefaultStartingDate", "Use for &Starting Date?:", "cbxDefaultStartingDate", 'c'},
    {"lDefaultTwiceMonthly", "&Twice monthly payment days?:", "cbxDefaultTwiceMonthly", 'c'},
    {"lDefaultLongInterestPmtMthd", "Odd Days Interest Paid When?:", "cbxDefaultLongInterestPmtMthd", 'c'},
    {"lDefaultLongInterestCalcMthd", "Odd Days Interest Calculation?:", "cbxDefaultLongInterestCalcMthd", 'c'},
    {"lDefaultShortInterestPmtMthd", "Short Period Interest Paid How?:", "cbxDefaultShortInterestPmtMthd", 'c'},
    {"lDefaultShortInterestCalcMthd", "Short Period Interest Calculation?:", "cbxDefaultShortInterestCalcMthd",
     'c'},
    {"lDefaultPmtMthd", "Payment &Method?:", "cbxDefaultPmtMthd", 'c'},
    // Page 3.
    {"lDefaultBusinessUsePct", "Bus&iness Use? (%):", "oedDefaultBusinessUsePct", 'i'},
    {"lDefaultDepreciationMthd", "&Depreciation Method?:", "cbxDefaultDepreciationMthd", 'c'},
    {"lDefaultIRSConvention", "IRS Con&vention?:", "cbxDefaultIRSConvention", 'c'},
    {"lDefaultPV", "&Amount of Loan?:", "oedDefaultPV", 'm'},
    {"lDefaultTaxEffect", "Tax Effect?:", "cbxDefaultTaxEffect", 'c'},
    {"lDefaultFIR", "First &Interest Rate? (%):", "oedDefaultFIR", 'r'},
    {"lDefaultSIR", "&Second Interest Rate? (%):", "oedDefaultSIR", 'r'},
    {"lDefaultDeduct", "I&nterest && Points are?:", "cbxDefaultDeduct", 'c'},
    {"lDefaultDiscountRate", "&Discount Rate? (%):", "oedDefaultDiscountRate", 'r'},
    {"lDefaultPrice", "Purcha&se Price?:", "oedDefaultPrice", 'm'},
    {"lDefaultMarginalTaxRate", "Mar&ginal Tax Rate? (%):", "oedDefaultMarginalTaxRate", 'r'},
    {"lDefaultInflationRate", "&Inflation Rate ? (%): ", "oedDefaultInflationRate", 'r'},
}};

namespace {

constexpr int kPageStarts[] = {0, 12, 23, 35};
// The two rate bases the days-per-year choice offers start at code 3.
constexpr int kDaysPerYearBase = 3;

std::string Cut(const QString& text, int chars)
{
    return text.left(chars).toStdString();
}

void Fill(TComboSlot& combo, NameList names, int index)
{
    combo.Items = ToStrings(names);
    combo.Select(index);
}

// Writes a combo's item index through its setter, unless nothing is chosen.
template <class Setter>
void StoreIndex(const TComboSlot& combo, Setter&& setter)
{
    if (combo.ItemIndex >= 0)
        setter(static_cast<uint8_t>(combo.ItemIndex));
}

} // namespace

void TGlobalSettingsRec::LoadFromStore(const TStRegIniEx& s)
{
    for (size_t i = 0; i < GlobalSettingsRows.size(); ++i)
        Captions[i] = GlobalSettingsRows[i].Caption;

    oedDefaultRate = s.AnnualRate();
    oedDefaultPoints = s.Points();
    Fill(cbxDefaultPointsAre, PointsPaidHowNames, s.PointsAre());
    Fill(cbxDefaultCmpPYR, CompoundingListNames, s.CompoundingPeriod());
    Fill(cbxDefaultAmortMthd, AmortMethodNames, s.AmortizingMethod());
    Fill(cbxDefaultRateBasis, RateBasisNames, s.RateBasis());
    Fill(cbxUSRule, FalseTrueNames, s.ApplyUSRule());
    Fill(cbxDefaultDaysPerYear, RateBasisNames.subspan(kDaysPerYearBase, 2), s.DaysPerYear() - kDaysPerYearBase);
    oedDataPath = Cut(s.DataFolder(), 255);
    oedPreparedBy = Cut(s.Preparer(), 40);
    oedDatabasePath = Cut(s.DatabaseFolder(), 255);
    Fill(cbxDefaultPYR, PaymentFrequencyNames, s.PaymentPeriod());

    Fill(cbxDefaultAccelMthd, LoanAccelerationNames, s.LoanAccelerationMethod());
    oedDefaultAccelPct = s.AccelerationPercentage();
    oedDefaultUnitLotSize = s.PricePerUnits();
    Fill(cbxDefaultRateType, OddDaysCalcNames, -1);
    Fill(cbxDefaultStartingDate, StartDateNames, s.UseForStartingDate());
    Fill(cbxDefaultTwiceMonthly, TwiceMonthlyDayNames, s.TwiceMonthlyDays());
    Fill(cbxDefaultLongInterestPmtMthd, OddDaysPaidWhenNames, s.OddDaysInterestPaidWhen());
    Fill(cbxDefaultLongInterestCalcMthd, OddDaysCalcNames, s.OddDaysInterestCalc());
    Fill(cbxDefaultShortInterestPmtMthd, ShortPeriodPaidHowNames, s.ShortPeriodInterestPaidHow());
    Fill(cbxDefaultShortInterestCalcMthd, ShortPeriodCalcNames, s.ShortPeriodInterestCalc());
    Fill(cbxDefaultPmtMthd, PaymentTimingNames, s.PaymentMethod());

    oedDefaultBusinessUsePct = s.BusinessUse();
    Fill(cbxDefaultDepreciationMthd, DepreciationMethodNames, s.DepreciationMethod());
    Fill(cbxDefaultIRSConvention, DepreciationConventionNames, s.IRSConvention());
    oedDefaultPV = s.LoanAmount();
    Fill(cbxDefaultTaxEffect, TaxEffectNames, s.TaxEffect());
    oedDefaultFIR = s.FirstInterestRate();
    oedDefaultSIR = s.SecondInterestRate();
    Fill(cbxDefaultDeduct, PointsDeductibleNames, s.InterestPointsAre());
    oedDefaultDiscountRate = s.DiscountRate();
    oedDefaultPrice = s.PurchasePrice();
    oedDefaultMarginalTaxRate = s.MarginalTaxRate();
    oedDefaultInflationRate = s.InflationRate();
}

void TGlobalSettingsRec::SetPublisherValues(const TStRegIniEx& store)
{
    cbxDefaultPointsAre.Select(1);
    cbxDefaultPYR.Select(5);
    cbxDefaultCmpPYR.Select(6);
    cbxDefaultLongInterestPmtMthd.Select(1);
    cbxDefaultLongInterestCalcMthd.Select(2);
    cbxDefaultShortInterestPmtMthd.Select(1);
    cbxDefaultShortInterestCalcMthd.Select(2);
    cbxDefaultDepreciationMthd.Select(1);
    cbxDefaultStartingDate.Select(2);
    for (TComboSlot* c : {&cbxDefaultPmtMthd, &cbxDefaultAmortMthd, &cbxDefaultRateBasis, &cbxDefaultDaysPerYear,
                          &cbxDefaultAccelMthd, &cbxUSRule, &cbxDefaultIRSConvention, &cbxDefaultTaxEffect,
                          &cbxDefaultDeduct, &cbxDefaultTwiceMonthly})
        c->Select(0);
    oedDefaultRate = oedDefaultPoints = 0;
    oedDefaultFIR = oedDefaultSIR = oedDefaultDiscountRate = 0;
    oedDefaultMarginalTaxRate = oedDefaultInflationRate = 0;
    oedDefaultAccelPct = oedDefaultBusinessUsePct = 0;
    oedDefaultUnitLotSize = 0;
    oedDefaultPV = oedDefaultPrice = 0;
    // The folders of a first run, never empty ones: an empty folder would
    // leave the case-file dialogs and the loan database without a home.
    oedDataPath = Cut(store.Environment().FirstRunDataFolder(), 255);
    oedDatabasePath = Cut(store.Environment().FirstRunDatabaseFolder(), 255);
    oedPreparedBy.clear();
}

void TGlobalSettingsRec::SaveToStore(TStRegIniEx& s) const
{
    StoreIndex(cbxDefaultPointsAre, [&](uint8_t v) { s.SetPointsAre(v); });
    StoreIndex(cbxDefaultPYR, [&](uint8_t v) { s.SetPaymentPeriod(v); });
    StoreIndex(cbxDefaultCmpPYR, [&](uint8_t v) { s.SetCompoundingPeriod(v); });
    StoreIndex(cbxDefaultPmtMthd, [&](uint8_t v) { s.SetPaymentMethod(v); });
    StoreIndex(cbxDefaultAmortMthd, [&](uint8_t v) { s.SetAmortizingMethod(v); });
    StoreIndex(cbxDefaultLongInterestPmtMthd, [&](uint8_t v) { s.SetOddDaysInterestPaidWhen(v); });
    StoreIndex(cbxDefaultLongInterestCalcMthd, [&](uint8_t v) { s.SetOddDaysInterestCalc(v); });
    StoreIndex(cbxDefaultShortInterestPmtMthd, [&](uint8_t v) { s.SetShortPeriodInterestPaidHow(v); });
    StoreIndex(cbxDefaultShortInterestCalcMthd, [&](uint8_t v) { s.SetShortPeriodInterestCalc(v); });
    StoreIndex(cbxDefaultDepreciationMthd, [&](uint8_t v) { s.SetDepreciationMethod(v); });
    s.SetBusinessUse(oedDefaultBusinessUsePct);
    StoreIndex(cbxDefaultIRSConvention, [&](uint8_t v) { s.SetIRSConvention(v); });
    s.SetLoanAmount(oedDefaultPV);
    StoreIndex(cbxDefaultTaxEffect, [&](uint8_t v) { s.SetTaxEffect(v); });
    s.SetSecondInterestRate(oedDefaultSIR);
    s.SetFirstInterestRate(oedDefaultFIR);
    s.SetDataFolder(QString::fromStdString(oedDataPath));
    s.SetDatabaseFolder(QString::fromStdString(oedDatabasePath));
    StoreIndex(cbxDefaultRateBasis, [&](uint8_t v) { s.SetRateBasis(v); });
    StoreIndex(cbxDefaultDaysPerYear, [&](uint8_t v) { s.SetDaysPerYear(static_cast<uint8_t>(v + kDaysPerYearBase)); });
    StoreIndex(cbxDefaultAccelMthd, [&](uint8_t v) { s.SetLoanAccelerationMethod(v); });
    StoreIndex(cbxUSRule, [&](uint8_t v) { s.SetApplyUSRule(v); });
    s.SetAccelerationPercentage(oedDefaultAccelPct);
    s.SetPurchasePrice(oedDefaultPrice);
    s.SetPricePerUnits(oedDefaultUnitLotSize);
    s.SetMarginalTaxRate(oedDefaultMarginalTaxRate);
    s.SetInflationRate(oedDefaultInflationRate);
    StoreIndex(cbxDefaultStartingDate, [&](uint8_t v) { s.SetUseForStartingDate(v); });
    StoreIndex(cbxDefaultDeduct, [&](uint8_t v) { s.SetInterestPointsAre(v); });
    s.SetDiscountRate(oedDefaultDiscountRate);
    s.SetPreparer(QString::fromStdString(oedPreparedBy));
    StoreIndex(cbxDefaultTwiceMonthly, [&](uint8_t v) { s.SetTwiceMonthlyDays(v); });
    s.SetAnnualRate(oedDefaultRate);
    s.SetPoints(oedDefaultPoints);
}

TTransferList TGlobalSettingsRec::List()
{
    TTransferList l;
    auto labels = [&](int page) {
        for (int i = kPageStarts[page]; i < kPageStarts[page + 1]; ++i)
            l.Label(GlobalSettingsRows[i].Label, Captions[i]);
    };
    labels(0);
    l.Single("oedDefaultRate", oedDefaultRate)
        .Single("oedDefaultPoints", oedDefaultPoints)
        .Combo("cbxDefaultPointsAre", cbxDefaultPointsAre)
        .Combo("cbxDefaultCmpPYR", cbxDefaultCmpPYR)
        .Combo("cbxDefaultAmortMthd", cbxDefaultAmortMthd)
        .Combo("cbxDefaultRateBasis", cbxDefaultRateBasis)
        .Combo("cbxUSRule", cbxUSRule)
        .Combo("cbxDefaultDaysPerYear", cbxDefaultDaysPerYear)
        .String("oedDataPath", oedDataPath, 255)
        .String("oedPreparedBy", oedPreparedBy, 40)
        .String("oedDatabasePath", oedDatabasePath, 255)
        .Combo("cbxDefaultPYR", cbxDefaultPYR);
    labels(1);
    l.Combo("cbxDefaultAccelMthd", cbxDefaultAccelMthd)
        .Integer("oedDefaultAccelPct", oedDefaultAccelPct)
        .LongInt("oedDefaultUnitLotSize", oedDefaultUnitLotSize)
        .Combo("cbxDefaultRateType", cbxDefaultRateType)
        .Combo("cbxDefaultStartingDate", cbxDefaultStartingDate)
        .Combo("cbxDefaultTwiceMonthly", cbxDefaultTwiceMonthly)
        .Combo("cbxDefaultLongInterestPmtMthd", cbxDefaultLongInterestPmtMthd)
        .Combo("cbxDefaultLongInterestCalcMthd", cbxDefaultLongInterestCalcMthd)
        .Combo("cbxDefaultShortInterestPmtMthd", cbxDefaultShortInterestPmtMthd)
        .Combo("cbxDefaultShortInterestCalcMthd", cbxDefaultShortInterestCalcMthd)
        .Combo("cbxDefaultPmtMthd", cbxDefaultPmtMthd);
    labels(2);
    // Of the two rates the record holds the second before the first.
    l.Integer("oedDefaultBusinessUsePct", oedDefaultBusinessUsePct)
        .Combo("cbxDefaultDepreciationMthd", cbxDefaultDepreciationMthd)
        .Combo("cbxDefaultIRSConvention", cbxDefaultIRSConvention)
        .Double("oedDefaultPV", oedDefaultPV)
        .Combo("cbxDefaultTaxEffect", cbxDefaultTaxEffect)
        .Single("oedDefaultSIR", oedDefaultSIR)
        .Single("oedDefaultFIR", oedDefaultFIR)
        .Combo("cbxDefaultDeduct", cbxDefaultDeduct)
        .Single("oedDefaultDiscountRate", oedDefaultDiscountRate)
        .Double("oedDefaultPrice", oedDefaultPrice)
        .Single("oedDefaultMarginalTaxRate", oedDefaultMarginalTaxRate)
        .Single("oedDefaultInflationRate", oedDefaultInflationRate);
    return l;
}

// ---- form ----------------------------------------------------------------------

TfrmGlobalSettings::TfrmGlobalSettings(QWidget* owner)
    : TShellDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmGlobalSettings");
    setWindowTitle("Global Settings");

    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    pages_->setGeometry(0, 0, 590, 400);
    const std::string currency = GlobalMasks().GetCurrencyMask();
    for (int page = 0; page < 3; ++page) {
        auto* tab = new QWidget;
        tab->setObjectName(QString("TabSheet%1").arg(page + 1));
        auto* tabLayout = new QVBoxLayout(tab);
        auto* box = new QGroupBox(" Global Default Values ", tab);
        box->setObjectName(QString("gbxPage%1").arg(page + 1));
        tabLayout->addWidget(box);
        auto* grid = new QGridLayout(box);
        grid->setColumnStretch(2, 1);
        for (int i = kPageStarts[page]; i < kPageStarts[page + 1]; ++i) {
            const TGlobalSettingsRow& row = GlobalSettingsRows[i];
            const int r = i - kPageStarts[page];
            auto* label = new QLabel(box);
            label->setObjectName(row.Label);
            grid->addWidget(label, r, 0);
            QWidget* control = nullptr;
            switch (row.Kind) {
            case 'c': {
                auto* c = new QComboBox(box);
                c->setFixedWidth(230);
                control = c;
                break;
            }
            case 'r': control = new TNumericField(row.Control, FieldType::Single, "##.####", box); break;
            case 'i': control = new TNumericField(row.Control, FieldType::Integer, "iii", box); break;
            case 'l': control = new TNumericField(row.Control, FieldType::LongInt, "iii,iii,iii", box); break;
            case 'm': control = new TNumericField(row.Control, FieldType::Double, currency, box); break;
            case 's': control = new TSimpleField(row.Control, row.MaxLength, box); break;
            }
            control->setObjectName(row.Control);
            label->setBuddy(control);
            if (row.Kind == 's') {
                grid->addWidget(control, r, 1, 1, 2);
                if (row.MaxLength == 255) {
                    const bool data = QString(row.Control) == "oedDataPath";
                    auto* browse = new QToolButton(box);
                    browse->setObjectName(data ? "btnDataFileBrowse" : "btnDatabaseBrowse");
                    browse->setText("...");
                    browse->setToolTip("Browse for the folder");
                    grid->addWidget(browse, r, 3);
                    connect(browse, &QToolButton::clicked, this,
                            [this, data] { data ? btnDataFileBrowseClick() : btnDatabaseBrowseClick(); });
                }
            } else {
                if (row.Kind != 'c')
                    control->setFixedWidth(150);
                grid->addWidget(control, r, 1);
            }
        }
        grid->setRowStretch(grid->rowCount(), 1);
        pages_->addTab(tab, QString("Page %1").arg(page + 1));
    }
    findChild<QComboBox*>("cbxDefaultRateType")->setEnabled(false);
    // Why a field refused what was typed, below the buttons as in the
    // calculator windows: the tip beside the field goes as soon as the focus
    // moves on, which is when a figure out of range is refused.
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setSizeGripEnabled(false);
    const int statusHeight = status->sizeHint().height();
    status->setGeometry(0, 446, 590, statusHeight);
    setFixedSize(590, 446 + statusHeight);
    for (TEntryField* f : findChildren<TEntryField*>())
        connect(f, &TEntryField::invalidEntry, status,
                [status](const QString& why) { ShowRefusalInStatusBar(status, why); });
    // The defaults take what the calculators' own fields take.
    findChild<TEntryField*>("oedDefaultBusinessUsePct")->SetRange(0, MaxBusinessUsePercent);
    findChild<TEntryField*>("oedDefaultAccelPct")->SetRange(-MaxAccelerationPercent, MaxAccelerationPercent);

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    panel->setGeometry(0, 400, 590, 46);
    auto* buttons = new QHBoxLayout(panel);
    auto button = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    QPushButton* defaults = button("Defaults", "btnPublisher");
    QPushButton* ok = button("OK", "btnOK");
    QPushButton* cancel = button("Cancel", "btnClose");
    QPushButton* help = button("Help", "btnHelp");
    ok->setDefault(true);
    // A click leaves the focus in the field being typed in, as Enter does,
    // so OK finds a figure the field refuses still there and stays open on
    // it (taking the focus would have put the old value back first, and OK
    // would have stored that without a word). Tab still reaches them.
    for (QPushButton* b : {defaults, ok, cancel, help})
        b->setFocusPolicy(Qt::TabFocus);
    connect(defaults, &QPushButton::clicked, this, [this] { btnPublisherClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog has no topic of its own: Help opens the help contents.
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContents(this); });

    FormCreate();
}

void TfrmGlobalSettings::FormCreate()
{
    rec_.LoadFromStore(SettingsStore());
    TransferToForm();
    for (QComboBox* c : findChildren<QComboBox*>())
        c->setMaxVisibleItems(std::max(1, c->count()));
}

void TfrmGlobalSettings::TransferToForm()
{
    kelro::TransferToForm(this, rec_.List());
}

void TfrmGlobalSettings::TransferFromForm()
{
    kelro::TransferFromForm(this, rec_.List());
}

void TfrmGlobalSettings::btnPublisherClick()
{
    // Nothing is stored until OK.
    TransferFromForm();
    rec_.SetPublisherValues(SettingsStore());
    TransferToForm();
}

void TfrmGlobalSettings::btnOKClick()
{
    // What is typed and not yet taken over is checked before anything is
    // stored: a figure its field refuses keeps the dialog open, the reason
    // below the buttons and the focus in that field, as leaving it does.
    for (TEntryField* field : findChildren<TEntryField*>()) {
        if (!field->Modified() || field->Commit())
            continue;
        for (int page = 0; page < pages_->count(); ++page)
            if (pages_->widget(page)->isAncestorOf(field))
                pages_->setCurrentIndex(page);
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return;
    }
    TransferFromForm();
    rec_.SaveToStore(SettingsStore());
    accept();
}

void TfrmGlobalSettings::Browse(const char* fieldName)
{
    auto* field = findChild<TEntryField*>(fieldName);
    const auto chosen = BrowseForFolder(this, "Select a folder", field->StringValue().c_str());
    if (chosen) {
        field->SetStringValue(chosen->toStdString());
        field->setModified(false);
    }
}

void TfrmGlobalSettings::btnDataFileBrowseClick()
{
    Browse("oedDataPath");
}

void TfrmGlobalSettings::btnDatabaseBrowseClick()
{
    Browse("oedDatabasePath");
}

void ShowGlobalSettings(QWidget* owner)
{
    TfrmGlobalSettings dialog(owner);
    dialog.exec();
}

} // namespace kelro
