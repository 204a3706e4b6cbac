#include "amortization/amort_details_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include "amortization/amort_form_support.h"
#include "engine/core/masks.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"
#include "shell/text_picture.h"

namespace kelro {

namespace {

using L = TAmortLoanRec;

std::string Cut(const std::string& text, size_t chars) { return CutUtf8(text, chars); }
std::string Cut(const QString& text, size_t chars) { return CutUtf8(text.toStdString(), chars); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// ---- the buffer ----------------------------------------------------------------

TbufAmortDetails::TbufAmortDetails(TAmortAccountRec& account) : TbufAccountInfo(account)
{
    lCollateral = "Collateral:";
    lBlockNo = "Block No.:";
    lLotNo = "Lot No.:";
    lPropAddress = "Address:";
    lPropertyCity = "City:";
    lPropertyState = "State:";
    lPropertyZip = "Zip:";
    lPropertyCountry = "Country:";
    lComment = "Other Collateral:";
}

void TbufAmortDetails::Init()
{
    TbufAccountInfo::Init();
    Details& d = Loan;
    const bool own = loan_ && !(loan_->Collateral.empty() && loan_->BlockNumber.empty() && loan_->LotNumber.empty() &&
                                loan_->PropertyAddress.empty() && loan_->PropertyCity.empty() &&
                                loan_->PropertyState.empty() && loan_->PropertyZip.empty() &&
                                loan_->PropertyCountry.empty() && loan_->OtherCollateral.empty());
    if (own) {
        d.oedCollateral = Cut(loan_->Collateral, L::CollateralChars);
        d.oedBlockNo = Cut(loan_->BlockNumber, L::BlockNumberChars);
        d.oedLotNo = Cut(loan_->LotNumber, L::LotNumberChars);
        d.oedPropAddress = Cut(loan_->PropertyAddress, L::PropertyAddressChars);
        d.oedPropertyCity = Cut(loan_->PropertyCity, L::PropertyCityChars);
        d.oedPropertyState = Cut(loan_->PropertyState, L::PropertyStateChars);
        d.oedPropertyZip = Cut(loan_->PropertyZip, L::PropertyZipChars);
        d.oedPropertyCountry = Cut(loan_->PropertyCountry, L::PropertyCountryChars);
        d.oedComment = Cut(loan_->OtherCollateral, L::OtherCollateralChars);
        return;
    }
    const TStRegIniEx& s = SettingsStore();
    d.oedCollateral = Cut(s.LoanCollateral(), L::CollateralChars);
    d.oedBlockNo = Cut(s.LoanBlockNo(), L::BlockNumberChars);
    d.oedLotNo = Cut(s.LoanLotNo(), L::LotNumberChars);
    d.oedPropAddress = Cut(s.LoanPropAddress(), L::PropertyAddressChars);
    d.oedPropertyCity = Cut(s.LoanCity(), L::PropertyCityChars);
    d.oedPropertyState = Cut(s.LoanState(), L::PropertyStateChars);
    d.oedPropertyZip = Cut(s.LoanZIP(), L::PropertyZipChars);
    d.oedPropertyCountry = Cut(s.LoanCountry(), L::PropertyCountryChars);
    d.oedComment = Cut(s.LoanOtherCollateral(), L::OtherCollateralChars);
}

TTransferList TbufAmortDetails::List()
{
    TTransferList l = TbufAccountInfo::List();
    l.Label("lCollateral", lCollateral)
        .Label("lBlockNo", lBlockNo)
        .Label("lLotNo", lLotNo)
        .Label("lPropAddress", lPropAddress)
        .Label("lPropertyCity", lPropertyCity)
        .Label("lPropertyState", lPropertyState)
        .Label("lPropertyZip", lPropertyZip)
        .Label("lPropertyCountry", lPropertyCountry)
        .Label("lComment", lComment);
    l.String("oedCollateral", Loan.oedCollateral, L::CollateralChars)
        .String("oedBlockNo", Loan.oedBlockNo, L::BlockNumberChars)
        .String("oedLotNo", Loan.oedLotNo, L::LotNumberChars)
        .String("oedPropAddress", Loan.oedPropAddress, L::PropertyAddressChars)
        .String("oedPropertyCity", Loan.oedPropertyCity, L::PropertyCityChars)
        .String("oedPropertyState", Loan.oedPropertyState, L::PropertyStateChars)
        .String("oedPropertyZip", Loan.oedPropertyZip, L::PropertyZipChars)
        .String("oedPropertyCountry", Loan.oedPropertyCountry, L::PropertyCountryChars)
        .String("oedComment", Loan.oedComment, L::OtherCollateralChars);
    return l;
}

void TbufAmortDetails::SaveToStore(TStRegIniEx& s) const
{
    if (!SaveFlag)
        return;
    TbufAccountInfo::SaveToStore(s);
    s.SetLoanCollateral(Q(Loan.oedCollateral));
    s.SetLoanBlockNo(Q(Loan.oedBlockNo));
    s.SetLoanLotNo(Q(Loan.oedLotNo));
    s.SetLoanPropAddress(Q(Loan.oedPropAddress));
    s.SetLoanCity(Q(Loan.oedPropertyCity));
    s.SetLoanState(Q(Loan.oedPropertyState));
    s.SetLoanZIP(Q(Loan.oedPropertyZip));
    s.SetLoanCountry(Q(Loan.oedPropertyCountry));
    s.SetLoanOtherCollateral(Q(Loan.oedComment));
}

void TbufAmortDetails::CopyToLoan() const
{
    if (!loan_)
        return;
    loan_->Collateral = Cut(Loan.oedCollateral, L::CollateralChars);
    loan_->BlockNumber = Cut(Loan.oedBlockNo, L::BlockNumberChars);
    loan_->LotNumber = Cut(Loan.oedLotNo, L::LotNumberChars);
    loan_->PropertyAddress = Cut(Loan.oedPropAddress, L::PropertyAddressChars);
    loan_->PropertyCity = Cut(Loan.oedPropertyCity, L::PropertyCityChars);
    loan_->PropertyState = Cut(Loan.oedPropertyState, L::PropertyStateChars);
    loan_->PropertyZip = Cut(Loan.oedPropertyZip, L::PropertyZipChars);
    loan_->PropertyCountry = Cut(Loan.oedPropertyCountry, L::PropertyCountryChars);
    loan_->OtherCollateral = Cut(Loan.oedComment, L::OtherCollateralChars);
}

// ---- the dialog ----------------------------------------------------------------

TfrmAmortDetails::TfrmAmortDetails(QWidget* owner) : TfrmAccountInfo(owner, std::make_unique<TbufAmortDetails>())
{
    setObjectName("frmAmortDetails");
    setWindowTitle(kCaption);
    AccountBox()->setTitle(" Information about the borrower (Account Information): ");
    btnClear = DialogButton(this, "btnClear", "Clear");
    if (QHBoxLayout* row = ButtonRow(layout(), SkipButton()))
        row->insertWidget(row->indexOf(SkipButton()) + 2, btnClear);
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });

    const bool us = GlobalMasks().CountryCode == 1;
    auto* box = new QGroupBox(" Other loan details: ", this);
    box->setObjectName("gbxLoanDetails");
    auto* g = new QGridLayout(box);
    auto add = [&](const char* label, const char* name, size_t chars, const QString& picture, int row, int column,
                   int span) {
        auto* f = new TSimpleField(name, static_cast<int>(chars), box);
        f->setValidator(new TRecordTextValidator(picture, static_cast<int>(chars), f));
        f->setMinimumWidth(chars <= 2 ? 36 : chars <= 10 ? 90 : 150);
        AddLabelledField(g, row, column, label, f, span);
    };
    add("lCollateral", "oedCollateral", L::CollateralChars, {}, 0, 0, 1);
    add("lBlockNo", "oedBlockNo", L::BlockNumberChars, {}, 0, 2, 1);
    add("lLotNo", "oedLotNo", L::LotNumberChars, {}, 0, 4, 1);
    add("lPropAddress", "oedPropAddress", L::PropertyAddressChars, {}, 1, 0, 5);
    add("lPropertyCity", "oedPropertyCity", L::PropertyCityChars, {}, 2, 0, 1);
    add("lPropertyState", "oedPropertyState", L::PropertyStateChars, us ? "!" : "X", 2, 2, 1);
    add("lPropertyZip", "oedPropertyZip", L::PropertyZipChars, us ? QString() : QString("X"), 2, 4, 1);
    add("lPropertyCountry", "oedPropertyCountry", L::PropertyCountryChars, {}, 3, 0, 5);
    add("lComment", "oedComment", L::OtherCollateralChars, {}, 4, 0, 5);
    ExtraArea()->addWidget(box);
}

void TfrmAmortDetails::SetLoanRecord(TAmortLoanRec* loan) { DetailsBuffer().SetLoanRecord(loan); }

void TfrmAmortDetails::FormShow()
{
    if (!DetailsBuffer().LoanRecord()) {
        ShowMessage(this, ApplicationTitle, kNotInitialized, MsgIcon::Error);
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    TfrmAccountInfo::FormShow();
    setWindowTitle(kCaption);
    Buffer().SetTitle(windowTitle());
}

void TfrmAmortDetails::CopyToDefaultAccount()
{
    TfrmAccountInfo::CopyToDefaultAccount();
    DetailsBuffer().CopyToLoan();
}

void TfrmAmortDetails::btnClearClick()
{
    for (const char* name :
         {"oedFName", "oedInitial", "oedLName", "oedBusiness", "oedAdrs1", "oedAdrs2", "oedCity", "oedZip",
          "oedCountry", "oedPhone1", "oedPhone2", "oedExtn", "oedState", "oedCollateral", "oedBlockNo", "oedLotNo",
          "oedPropAddress", "oedPropertyCity", "oedPropertyState", "oedPropertyZip", "oedPropertyCountry",
          "oedComment"})
        if (TEntryField* f = Field(name))
            f->SetStringValue({});
}

bool EditAmortDetails(TAmortLoanRec* loan, QWidget* owner)
{
    TfrmAmortDetails dialog(owner);
    dialog.SetLoanRecord(loan);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kelro
