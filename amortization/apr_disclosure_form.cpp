#include "amortization/apr_disclosure_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "amortization/amort_form_support.h"
#include "engine/core/masks.h"
#include "platform/entry_fields.h"
#include "platform/transfer_qt.h"
#include "shell/text_picture.h"

namespace kelro {

namespace {

TEntryField* TextField(QWidget* parent, const char* name, int chars, const QString& picture)
{
    auto* f = new TSimpleField(name, chars, parent);
    if (!picture.isEmpty())
        f->setValidator(new TTextPictureValidator(picture, chars, f));
    f->setMinimumWidth(chars <= 2 ? 36 : chars <= 4 ? 60 : chars <= 12 ? 110 : 150);
    return f;
}

} // namespace

TfrmAprInfo::TfrmAprInfo(QWidget* owner) : TfrmAccountInfo(owner, std::make_unique<TbufAprInfo>())
{
    setObjectName("frmAprInfo");
    setWindowTitle(TbufAprInfo::kTitle);
    SkipButton()->setText("Cancel");
    btnReset = DialogButton(this, "btnReset", "Reset");
    if (QHBoxLayout* row = ButtonRow(layout(), SkipButton()))
        row->insertWidget(row->indexOf(SkipButton()) + 1, btnReset);
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    BuildCreditor();
    BuildRequirements();
}

void TfrmAprInfo::BuildCreditor()
{
    const bool us = GlobalMasks().CountryCode == 1;
    auto* box = new QGroupBox(" Creditor's Information ", this);
    box->setObjectName("gbxCreditor");
    auto* g = new QGridLayout(box);
    using R = TAprInfoRecord;
    auto add = [&](const char* label, const char* name, int chars, const QString& picture, int row, int column,
                   int span) { AddLabelledField(g, row, column, label, TextField(box, name, chars, picture), span); };
    add("lCreditor", "oedCreditor", R::CreditorChars, {}, 0, 0, 3);
    add("lLoanOfficer", "oedLoanOfficer", R::LoanOfficerChars, {}, 0, 4, 1);
    add("lCreditorAdrs1", "oedCrediorAddrs1", R::CreditorAdrsChars, {}, 1, 0, 5);
    add("lCreditorAdrs2", "oedCreditorAdrs2", R::CreditorAdrsChars, {}, 2, 0, 5);
    add("lCreditorCity", "oedCreditorCity", R::CreditorCityChars, {}, 3, 0, 1);
    add("lCreditorState", "oedCreditorState", R::CreditorStateChars, us ? "!" : "X", 3, 2, 1);
    add("lCreditorZip", "oedCreditorZip", R::CreditorZipChars, us ? "9" : "X", 3, 4, 1);
    add("lCreditorCountry", "oedCreditorCountry", R::CreditorCountryChars, {}, 4, 0, 5);
    const QString phone = us ? "999-999-9999" : "!!!!!!!!!!!!";
    add("lCreditorPh1", "oedCreditorPh1", R::CreditorPhoneChars, phone, 5, 0, 1);
    add("lCreditorExt", "oedCreditorExt", R::CreditorExtChars, {}, 5, 2, 1);
    add("lCreditorPh2", "oedCreditorPh2", R::CreditorPhoneChars, phone, 5, 4, 1);
    ExtraArea()->addWidget(box);
}

void TfrmAprInfo::BuildRequirements()
{
    auto* box = new QGroupBox(" Creditor's Requirements ", this);
    box->setObjectName("gbxRequirements");
    auto* g = new QGridLayout(box);
    const std::string money = AmortMoneyMask();

    auto* filing = new TNumericField("oedFilingFees", FieldType::Double, money, box);
    AddLabelledField(g, 0, 0, "lFilingFees", filing);
    auto* nonFiling = new TNumericField("oedNonFiling", FieldType::Double, money, box);
    AddLabelledField(g, 0, 2, "lNonFiling", nonFiling);
    for (TEntryField* f : {static_cast<TEntryField*>(filing), static_cast<TEntryField*>(nonFiling)}) {
        f->SetRange(0, 999999999.99L);
        f->setMinimumWidth(110);
    }

    // The late charge: an amount or a percent of the payment. Its choices
    // and the prepayment terms below sit on one row each beside their
    // captions, so the dialog fits a 1024 x 768 screen.
    auto* lateLabel = new QLabel("Late Charge", box);
    lateLabel->setObjectName("lLateCharge");
    g->addWidget(lateLabel, 1, 0);
    rbgLatecharge = new QWidget(box);
    rbgLatecharge->setObjectName("rbgLatecharge");
    auto* lc = new QHBoxLayout(rbgLatecharge);
    lc->setContentsMargins(0, 0, 0, 0);
    rbFixed = new QRadioButton("Fixed Amount", rbgLatecharge);
    rbFixed->setObjectName("rbFixedAmount");
    rbPercent = new QRadioButton("% of Payment", rbgLatecharge);
    rbPercent->setObjectName("rbPercentOfPayment");
    rbFixed->setChecked(true);
    lSymbol = new QLabel(rbgLatecharge);
    lSymbol->setObjectName("lSymbol");
    auto* lateCharge = new TNumericField("oedLateCharge", FieldType::Double, "###,###.##", rbgLatecharge);
    lateCharge->SetRange(0, 999999.99L);
    lateCharge->setMinimumWidth(90);
    lateLabel->setBuddy(lateCharge);
    lc->addWidget(rbFixed);
    lc->addWidget(rbPercent);
    lc->addSpacing(12);
    lc->addWidget(lSymbol);
    lc->addWidget(lateCharge);
    lc->addStretch(1);
    g->addWidget(rbgLatecharge, 1, 1, 1, 3);
    connect(rbFixed, &QRadioButton::clicked, this, [this] { rbgLatechargeClick(); });
    connect(rbPercent, &QRadioButton::clicked, this, [this] { rbgLatechargeClick(); });

    // Security: the goods bought, or something else named.
    auto* security = new QLabel(box);
    security->setObjectName("lSecurity");
    g->addWidget(security, 2, 0);
    auto* property = new QCheckBox("the goods or property being purchased.", box);
    property->setObjectName("cbxSecProperty");
    auto* other = new QCheckBox(box);
    other->setObjectName("cbxSecOther");
    auto* asset = TextField(box, "oedSecAsset", TAprInfoRecord::SecAssetChars, {});
    auto* securityRow = new QHBoxLayout;
    securityRow->addWidget(property);
    securityRow->addSpacing(12);
    securityRow->addWidget(other);
    securityRow->addWidget(asset, 1);
    g->addLayout(securityRow, 2, 1, 1, 3);

    // Credit insurance: one kind, and the premium.
    auto* insurance = new QLabel(box);
    insurance->setObjectName("lInsurence");
    g->addWidget(insurance, 4, 0);
    auto* kinds = new QWidget(box);
    auto* kl = new QHBoxLayout(kinds);
    kl->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> insuranceKinds[] = {
        {"rbCreditlife", "Credit Life"}, {"rbCreditDisability", "Credit Disability"}, {"rbBoth", "Credit Life && Disability"}};
    for (const auto& [name, caption] : insuranceKinds) {
        auto* rb = new QRadioButton(caption, kinds);
        rb->setObjectName(name);
        kl->addWidget(rb);
    }
    kl->addStretch(1);
    g->addWidget(kinds, 4, 1, 1, 3);
    auto* premiumLabel = new QLabel("Premium:", box);
    premiumLabel->setObjectName("lPremium");
    auto* premium = TextField(box, "oedInsurance", TAprInfoRecord::PremiumChars, "9");
    premiumLabel->setBuddy(premium);
    g->addWidget(premiumLabel, 5, 0);
    g->addWidget(premium, 5, 1, 1, 3);

    // Itemization of the amount financed.
    auto* item = new QLabel(box);
    item->setObjectName("lDesireItem");
    g->addWidget(item, 6, 0, 1, 2);
    auto* answers = new QWidget(box);
    auto* al = new QHBoxLayout(answers);
    al->setContentsMargins(0, 0, 0, 0);
    auto* no = new QRadioButton(" No", answers);
    no->setObjectName("rbamtNo");
    auto* yes = new QRadioButton("Yes", answers);
    yes->setObjectName("rbamtYes");
    al->addWidget(no);
    al->addWidget(yes);
    al->addStretch(1);
    g->addWidget(answers, 6, 2, 1, 2);

    // Prepayment.
    auto* prepaymentLabel = new QLabel("Prepayment :", box);
    prepaymentLabel->setObjectName("lPrepayment");
    g->addWidget(prepaymentLabel, 7, 0);
    auto* prepayment = new QWidget(box);
    prepayment->setObjectName("gbxPrepayment");
    auto* pl = new QHBoxLayout(prepayment);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* penalty = new QCheckBox("May have to pay a penalty.", prepayment);
    penalty->setObjectName("cbxPrepaymtPenalty");
    auto* refund = new QCheckBox("May be entitled to a refund. ", prepayment);
    refund->setObjectName("cbxprepaymentRefund");
    pl->addWidget(penalty);
    pl->addWidget(refund);
    pl->addStretch(1);
    g->addWidget(prepayment, 7, 1, 1, 3);
    g->setColumnStretch(3, 1);
    ExtraArea()->addWidget(box);
}

void TfrmAprInfo::FormShow()
{
    AprBuffer().SetLoanRecord(loan_);
    TfrmAccountInfo::FormShow();
    setWindowTitle(TbufAprInfo::kTitle);
    Buffer().SetTitle(windowTitle());
    if (TEntryField* first = Field("oedFName"))
        first->setFocus();
}

void TfrmAprInfo::LoadToForm()
{
    TfrmAccountInfo::LoadToForm();
    const bool percent = AprBuffer().LateChargeKind == 1;
    rbPercent->setChecked(percent);
    rbFixed->setChecked(!percent);
    rbgLatechargeClick();
}

void TfrmAprInfo::SaveFromForm()
{
    AprBuffer().LateChargeKind = rbPercent->isChecked() ? 1 : 0;
    TfrmAccountInfo::SaveFromForm();
}

void TfrmAprInfo::rbgLatechargeClick() { lSymbol->setText(rbPercent->isChecked() ? "%" : "$"); }

bool TfrmAprInfo::Validate(QString& message, QWidget*& focus)
{
    if (!TfrmAccountInfo::Validate(message, focus))
        return false;
    const TAprInfoRecord& a = AprBuffer().Apr;
    if (!a.oedInsurance.empty()) {
        // A premium belongs to one of the three kinds of insurance.
        focus = findChild<QWidget*>("rbCreditlife");
        if (!a.rbCreditlife && !a.rbCreditDisability && !a.rbBoth) {
            message = kPremiumUnchecked;
            return false;
        }
    }
    return true;
}

void TfrmAprInfo::btnResetClick()
{
    for (const char* name : {"oedFName", "oedInitial", "oedLName", "oedBusiness", "oedAdrs1", "oedAdrs2", "oedCity",
                             "oedZip", "oedCountry", "oedPhone1", "oedPhone2", "oedExtn", "oedState"})
        if (TEntryField* f = Field(name))
            f->SetStringValue({});
}

} // namespace kelro
