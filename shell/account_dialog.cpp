/*
 * Implements the Account Information dialog and the pieces it rests on. TRecordTextValidator
 * checks text as it is entered. It refuses control characters the user adds and letters
 * Windows-1252 cannot hold, then applies the picture. TbufAccountInfo stands between an account
 * record and the form: Init sets captions and copies cut contact strings, and List describes the
 * slots that TransferToForm and TransferFromForm move by objectName. CopyToAccount and SaveToStore
 * write the record back. TfrmAccountInfo builds labelled fields whose object names match that
 * list, loads them on first show, and on OK transfers, validates, copies to the account and saves
 * to the settings store.
 */
#include "shell/account_dialog.h"

#include "engine/core/masks.h"
#include "platform/dbf/dbf_code_page.h"
#include "platform/entry_fields.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/transfer_qt.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"
#include "shell/text_picture.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelro {

namespace {

// Two overloads, for the record's int widths and for QString input; both cut through CutUtf8.
std::string Cut(const std::string& text, int chars)
{
    return CutUtf8(text, static_cast<size_t>(chars));
}

std::string Cut(const QString& text, size_t chars)
{
    return CutUtf8(text.toStdString(), chars);
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

TRecordTextValidator::TRecordTextValidator(const QString& picture, int maxLength, QWidget* field)
    : TTextPictureValidator(picture, maxLength, field), field_(field)
{
}

QString TRecordTextValidator::CodePageRefusal(const QString& text, const QWidget* field)
{
    const TDbfCodePage& page = TDbfCodePage::Windows1252();
    // toUcs4 gives whole code points, so a character outside the basic plane is checked as one
    // letter rather than as two halves. The first letter the page cannot hold ends the search and
    // is quoted in the message, named by the buddy label or "This field".
    for (const char32_t c : text.toUcs4())
        if (!page.Holds(c)) {
            const QString caption = BuddyCaption(field);
            return (caption.isEmpty() ? QString("This field") : caption) + " cannot hold \"" +
                   QString::fromUcs4(&c, 1) +
                   "\": the account and loan details are kept in Windows-1252 (Western Europe), which has no such "
                   "letter.";
        }
    return {};
}

QValidator::State TRecordTextValidator::validate(QString& input, int& pos) const
{
    // A control character the user adds is refused; one the text held
    // already (a stored contact) stays, as the tables keep it.
    if (const auto* f = qobject_cast<const TEntryField*>(field_); f && f->UserEditing())
        if (const auto c = NewControlLetter(f->ProgramText(), input)) {
            why_ = ControlLetterRefusal(BuddyCaption(field_), *c);
            return Invalid;
        }
    // Order of checks: new control letter, code page, then picture. why_ is mutable because
    // validate is const; CodePageRefusal leaves it empty when the text passes, so a picture
    // refusal carries no reason.
    why_ = CodePageRefusal(input, field_);
    if (!why_.isEmpty())
        return Invalid;
    return TTextPictureValidator::validate(input, pos);
}

void SeedDefaultAccount(const TStRegIniEx& s)
{
    using R = TAmortAccountRec;
    // Edits the global account in place; each string is cut to the record's width, not the
    // dialog's.
    TAmortAccountRec& a = DefaultAccount();
    a.FirstName = Cut(s.AccountFirstName(), R::FirstNameChars);
    a.MiddleInitial = Cut(s.AccountInitial(), R::MiddleInitialChars);
    a.LastName = Cut(s.AccountLastName(), R::LastNameChars);
    a.Business = Cut(s.AccountBusiness(), R::BusinessChars);
    a.Address1 = Cut(s.AccountAddress1(), R::Address1Chars);
    a.Address2 = Cut(s.AccountAddress2(), R::Address2Chars);
    a.City = Cut(s.AccountCity(), R::CityChars);
    a.State = Cut(s.AccountState(), R::StateChars);
    a.Zip = Cut(s.AccountZip(), R::ZipChars);
    a.Country = Cut(s.AccountCountry(), R::CountryChars);
    a.Phone1 = Cut(s.AccountPhone1(), R::Phone1Chars);
    a.Phone2 = Cut(s.AccountPhone2(), R::Phone2Chars);
    a.Extension = Cut(s.AccountExtn(), R::ExtensionChars);
}

// ---- buffer ----------------------------------------------------------------------

TbufAccountInfo::TbufAccountInfo(TAmortAccountRec& account) : account_(account)
{
    // In a constructor a virtual call reaches only this class, so a descendant's Init runs later,
    // when FormShow calls it on first show.
    TbufAccountInfo::Init();
}

TbufAccountInfo::~TbufAccountInfo() = default;

void TbufAccountInfo::Init()
{
    Rec.lFName = "&First Name:";
    Rec.lBusiness = "&Business:";
    Rec.lAdrs1 = "&Address1:";
    Rec.lAdrs2 = "A&ddress2:";
    Rec.lCity = "Ci&ty:";
    Rec.lPhone1 = "P&hone1:";
    Rec.lState = "&State:";
    Rec.lZip = "&Zip:";
    Rec.lCountry = "&Country";
    Rec.lInitial = "&MI";
    Rec.lLName = "&Last Name:";
    Rec.lExtn = "E&xt:";
    Rec.lPhone2 = "Ph&one2:";
    CopyFromAccount();
}

void TbufAccountInfo::CopyFromAccount()
{
    const TAmortAccountRec& a = account_;
    // Cut to the dialog's widths, which can be narrower than the record's: a stored extension
    // "1234567" appears as "1234".
    Rec.oedFName = Cut(a.FirstName, FNameChars);
    Rec.oedInitial = Cut(a.MiddleInitial, InitialChars);
    Rec.oedLName = Cut(a.LastName, LNameChars);
    Rec.oedBusiness = Cut(a.Business, BusinessChars);
    Rec.oedAdrs1 = Cut(a.Address1, AdrsChars);
    Rec.oedAdrs2 = Cut(a.Address2, AdrsChars);
    Rec.oedCity = Cut(a.City, CityChars);
    Rec.oedZip = Cut(a.Zip, ZipChars);
    Rec.oedCountry = Cut(a.Country, CountryChars);
    Rec.oedPhone1 = Cut(a.Phone1, PhoneChars);
    Rec.oedPhone2 = Cut(a.Phone2, PhoneChars);
    Rec.oedExtn = Cut(a.Extension, ExtnChars);
    Rec.oedState = Cut(a.State, StateChars);
}

void TbufAccountInfo::CopyToAccount() const
{
    // account_ is a reference, so this const method still writes the account. CutToWidths trims
    // afterwards to the record's own widths.
    TAmortAccountRec& a = account_;
    a.FirstName = Rec.oedFName;
    a.MiddleInitial = Rec.oedInitial;
    a.LastName = Rec.oedLName;
    a.Business = Rec.oedBusiness;
    a.Address1 = Rec.oedAdrs1;
    a.Address2 = Rec.oedAdrs2;
    a.City = Rec.oedCity;
    a.Zip = Rec.oedZip;
    a.Country = Rec.oedCountry;
    a.Phone1 = Rec.oedPhone1;
    a.Phone2 = Rec.oedPhone2;
    a.Extension = Rec.oedExtn;
    a.State = Rec.oedState;
    a.CutToWidths();
}

TTransferList TbufAccountInfo::List()
{
    // The slot names must equal the objectNames built in BuildAccountFields; TransferToForm throws
    // std::logic_error for any slot without a matching control.
    TTransferList l;
    l.Label("lFName", Rec.lFName)
        .Label("lBusiness", Rec.lBusiness)
        .Label("lAdrs1", Rec.lAdrs1)
        .Label("lAdrs2", Rec.lAdrs2)
        .Label("lCity", Rec.lCity)
        .Label("lPhone1", Rec.lPhone1)
        .Label("lState", Rec.lState)
        .Label("lZip", Rec.lZip)
        .Label("lCountry", Rec.lCountry)
        .Label("lInitial", Rec.lInitial)
        .Label("lLName", Rec.lLName)
        .Label("lExtn", Rec.lExtn)
        .Label("lPhone2", Rec.lPhone2);
    l.String("oedFName", Rec.oedFName, FNameChars)
        .String("oedInitial", Rec.oedInitial, InitialChars)
        .String("oedLName", Rec.oedLName, LNameChars)
        .String("oedBusiness", Rec.oedBusiness, BusinessChars)
        .String("oedAdrs1", Rec.oedAdrs1, AdrsChars)
        .String("oedAdrs2", Rec.oedAdrs2, AdrsChars)
        .String("oedCity", Rec.oedCity, CityChars)
        .String("oedZip", Rec.oedZip, ZipChars)
        .String("oedCountry", Rec.oedCountry, CountryChars)
        .String("oedPhone1", Rec.oedPhone1, PhoneChars)
        .String("oedPhone2", Rec.oedPhone2, PhoneChars)
        .String("oedExtn", Rec.oedExtn, ExtnChars)
        .String("oedState", Rec.oedState, StateChars);
    return l;
}

void TbufAccountInfo::SaveToStore(TStRegIniEx& s) const
{
    // Nothing is written unless SaveFlag is set. btnOKClick sets it just before calling, and Skip
    // clears it.
    if (!SaveFlag)
        return;
    const TAmortAccountRec& a = account_;
    // Q converts the record's std::string with QString::fromStdString, which reads it as UTF-8.
    s.SetAccountFirstName(Q(a.FirstName));
    s.SetAccountInitial(Q(a.MiddleInitial));
    s.SetAccountLastName(Q(a.LastName));
    s.SetAccountAddress1(Q(a.Address1));
    s.SetAccountAddress2(Q(a.Address2));
    s.SetAccountCity(Q(a.City));
    s.SetAccountState(Q(a.State));
    s.SetAccountZip(Q(a.Zip));
    s.SetAccountBusiness(Q(a.Business));
    s.SetAccountCountry(Q(a.Country));
    s.SetAccountPhone1(Q(a.Phone1));
    s.SetAccountPhone2(Q(a.Phone2));
    s.SetAccountExtn(Q(a.Extension));
}

// ---- form --------------------------------------------------------------------------

TfrmAccountInfo::TfrmAccountInfo(QWidget* parent, std::unique_ptr<TbufAccountInfo> buffer)
    : TShellDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      buffer_(buffer ? std::move(buffer) : std::make_unique<TbufAccountInfo>())
{
    setObjectName("frmAccountInfo");
    setWindowTitle("Account Information");

    auto* top = new QVBoxLayout(this);
    box_ = new QGroupBox(" Account Details ", this);
    box_->setObjectName("gbxAccount");
    grid_ = new QGridLayout(box_);
    top->addWidget(box_);
    extra_ = new QVBoxLayout;
    top->addLayout(extra_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK_ = new QPushButton("OK", this);
    btnOK_->setObjectName("btnOK");
    btnOK_->setDefault(true);
    // The button is labelled Skip but named btnCancel, and it is reached as SkipButton.
    btnCancel_ = new QPushButton("Skip", this);
    btnCancel_->setObjectName("btnCancel");
    auto* help = new QPushButton("&Help", this);
    help->setObjectName("btnHelp");
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(help);
    top->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(help, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    SetHelpContext(help, HelpButtonContext);
    SetHelpContext(btnOK_, OkButtonContext);

    // Built in the base constructor, so a descendant's constructor adds its controls afterwards,
    // and all of them exist before the first showEvent transfers into them.
    BuildAccountFields();
}

TfrmAccountInfo::~TfrmAccountInfo() = default;

void TfrmAccountInfo::BuildAccountFields()
{
    // Country code 1 selects the fixed pictures for state, zip and phones; any other code uses the
    // pictures in the other arm of each choice.
    const bool us = GlobalMasks().CountryCode == 1;
    auto field = [this](const char* label, const char* name, int chars, const QString& picture, int row, int column,
                        int span) {
        auto* l = new QLabel(box_);
        l->setObjectName(label);
        auto* f = new TSimpleField(name, chars, box_);
        f->setValidator(new TRecordTextValidator(picture, chars, f));
        l->setBuddy(f);
        grid_->addWidget(l, row, column);
        grid_->addWidget(f, row, column + 1, 1, span);
        // Minimum widths by character count: 2 or fewer get 36 px (state), 4 or fewer get 60
        // (initial width 1 also 36, extension 60), 12 or fewer get 110 (zip, phones), and the rest
        // get 150.
        f->setMinimumWidth(chars <= 2 ? 36 : chars <= 4 ? 60 : chars <= 12 ? 110 : 150);
        return f;
    };
    // Names, address and city take any characters.
    field("lFName", "oedFName", TbufAccountInfo::FNameChars, {}, 0, 0, 1);
    field("lInitial", "oedInitial", TbufAccountInfo::InitialChars, {}, 0, 2, 1);
    field("lLName", "oedLName", TbufAccountInfo::LNameChars, {}, 0, 4, 1);
    field("lBusiness", "oedBusiness", TbufAccountInfo::BusinessChars, {}, 1, 0, 5);
    field("lAdrs1", "oedAdrs1", TbufAccountInfo::AdrsChars, {}, 2, 0, 5);
    field("lAdrs2", "oedAdrs2", TbufAccountInfo::AdrsChars, {}, 3, 0, 5);
    field("lCity", "oedCity", TbufAccountInfo::CityChars, {}, 4, 0, 1);
    field("lState", "oedState", TbufAccountInfo::StateChars, us ? "!" : "X", 4, 2, 1);
    field("lZip", "oedZip", TbufAccountInfo::ZipChars, us ? "9" : "X", 4, 4, 1);
    field("lCountry", "oedCountry", TbufAccountInfo::CountryChars, {}, 5, 0, 5);
    field("lPhone1", "oedPhone1", TbufAccountInfo::PhoneChars, us ? "999-999-9999" : "!!!!!!!!!!!!", 6, 0, 1);
    field("lExtn", "oedExtn", TbufAccountInfo::ExtnChars, {}, 6, 2, 1);
    field("lPhone2", "oedPhone2", TbufAccountInfo::PhoneChars, us ? "999-999-9999" : "!!!!!!!!!!!!", 6, 4, 1);
}

TEntryField* TfrmAccountInfo::Field(const char* name) const
{
    return findChild<TEntryField*>(name);
}

void TfrmAccountInfo::showEvent(QShowEvent* event)
{
    // shown_ makes FormShow run on the first show only; showing again after a hide does not reload
    // the fields.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    TShellDialog::showEvent(event);
}

void TfrmAccountInfo::FormShow()
{
    // Init is virtual, so a descendant's captions and strings are reset before the transfer to the
    // controls.
    buffer_->Init();
    LoadToForm();
    setWindowTitle("Account Information");
    buffer_->SetTitle(windowTitle());
}

void TfrmAccountInfo::CopyFromDefaultAccount()
{
    // Init copied the contact already; copy again only over a real contact.
    if (!buffer_->Account().FirstName.empty())
        buffer_->CopyFromAccount();
}

void TfrmAccountInfo::CopyToDefaultAccount()
{
    buffer_->CopyToAccount();
}

void TfrmAccountInfo::LoadToForm()
{
    CopyFromDefaultAccount();
    // Copies the buffer's Rec into the controls by name.
    TransferToForm(this, buffer_->List());
}

void TfrmAccountInfo::SaveFromForm()
{
    TransferFromForm(this, buffer_->List());
}

bool TfrmAccountInfo::Validate(QString& message, QWidget*& focus)
{
    // Reads Rec, which SaveFromForm has just filled from the controls. The first-name check comes
    // before the character check.
    if (buffer_->Rec.oedFName.empty()) {
        message = "First Name is Required";
        focus = Field("oedFName");
        return false;
    }
    // Also text the user did not type here (the contact stored last).
    for (TEntryField* f : findChildren<TEntryField*>())
        if (dynamic_cast<const TRecordTextValidator*>(f->validator()))
            if (const QString why = TRecordTextValidator::CodePageRefusal(f->text(), f); !why.isEmpty()) {
                message = why;
                focus = f;
                return false;
            }
    return true;
}

void TfrmAccountInfo::btnOKClick()
{
    // On a refusal the dialog stays open and Rec holds what was typed, while the account and the
    // store keep their old values.
    SaveFromForm();
    // Checked before anything is copied: a refused OK changes nothing.
    QString message;
    QWidget* focus = nullptr;
    if (!Validate(message, focus)) {
        ShowMessage(MessageRequest{this, ApplicationTitle, message, MsgIcon::Error, MsgButtons::Ok});
        if (focus)
            focus->setFocus();
        return;
    }
    CopyToDefaultAccount();
    buffer_->SaveFlag = true;
    // Writes to the shared settings store through the virtual SaveToStore, so a descendant's
    // values are saved too.
    buffer_->SaveToStore(SettingsStore());
    accept();
}

void TfrmAccountInfo::btnCancelClick()
{
    // Clearing SaveFlag keeps a later SaveToStore from writing.
    buffer_->SaveFlag = false;
    reject();
}

void TfrmAccountInfo::btnHelpClick()
{
    ShowHelpContext(HelpTopic, this);
}

bool EditAccountInfo(QWidget* parent)
{
    // The base dialog, with its default buffer on DefaultAccount.
    TfrmAccountInfo dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kelro
