#pragma once
// Account Information: the contact a report is prepared for, edited just
// before the report prints. OK copies the fields into DefaultAccount and
// stores them as the last-used contact; Skip changes nothing.
//
// The dialog is also a base: the disclosure information, loan details and
// budget information dialogs add fields of their own. A descendant
//   1. derives its buffer from TbufAccountInfo, adds its record fields,
//      overrides Init() (call the base first), List() (take the base's list
//      and append its own slots) and SaveToStore() (call the base, then
//      write its own values);
//   2. derives its form from TfrmAccountInfo, passes its buffer to the base
//      constructor, builds its own controls into ExtraArea() (or beside the
//      account fields in AccountGrid()), and may override Validate(),
//      CopyFromDefaultAccount() / CopyToDefaultAccount() and FormShow().
// Transfers run when the dialog is shown, so every control a descendant
// builds in its constructor is there by then.
#include "engine/amortization/amort_account_rec.h"
#include "platform/entry_fields.h"
#include "platform/transfer.h"
#include "shell/shell_dialog.h"
#include "shell/text_picture.h"

#include <QString>
#include <array>
#include <memory>
#include <string>

class QGridLayout;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

namespace kelro {

class TEntryField;
class TStRegIniEx;

// A text field of the account or loan record, which keeps its text in
// Windows-1252 (the character set of the records' files, and of the loan
// database's tables made here): a letter it has no byte for is refused where
// it is typed, named with the field, and so is a control character the user
// types or pastes; the picture, when one is given, shapes the text as
// TTextPictureValidator does.
class TRecordTextValidator : public TTextPictureValidator, public TRefusalReason {
public:
    TRecordTextValidator(const QString& picture, int maxLength, QWidget* field);
    State validate(QString& input, int& pos) const override;
    QString Why() const override { return why_; }
    // Why text cannot be kept in field (named by its label), empty when it
    // can.
    static QString CodePageRefusal(const QString& text, const QWidget* field);

private:
    QWidget* field_;
    mutable QString why_;
};

// Seeds DefaultAccount at start-up from the store's last-used contact, each
// string cut to its field's width; the account number stays empty.
void SeedDefaultAccount(const TStRegIniEx& store);

class TbufAccountInfo {
public:
    explicit TbufAccountInfo(TAmortAccountRec& account = DefaultAccount());
    virtual ~TbufAccountInfo();
    TbufAccountInfo(const TbufAccountInfo&) = delete;
    TbufAccountInfo& operator=(const TbufAccountInfo&) = delete;

    // Characters each dialog field takes (the extension holds 4 here while
    // the record and the registry hold 10).
    static constexpr int FNameChars = 25, InitialChars = 1, LNameChars = 25, BusinessChars = 40,
                         AdrsChars = 40, CityChars = 40, ZipChars = 10, CountryChars = 40, PhoneChars = 12,
                         ExtnChars = 4, StateChars = 2;

    struct Record {
        // Label captions, in record order.
        std::string lFName, lBusiness, lAdrs1, lAdrs2, lCity, lPhone1, lState, lZip, lCountry, lInitial, lLName,
            lExtn, lPhone2;
        // The contact fields, in record order.
        std::string oedFName, oedInitial, oedLName, oedBusiness, oedAdrs1, oedAdrs2, oedCity, oedZip, oedCountry,
            oedPhone1, oedPhone2, oedExtn, oedState;
    } Rec;

    // Label captions; the contact strings from the account, cut to the
    // dialog's widths.
    virtual void Init();
    // The record's layout: the 13 captions, then the 13 fields.
    virtual TTransferList List();
    // The account's 13 contact strings through the store's setters (each
    // writes only a change).
    virtual void SaveToStore(TStRegIniEx& store) const;

    // The record's contact strings from / into the account.
    void CopyFromAccount();
    void CopyToAccount() const;

    void SetTitle(const QString& title) { title_ = title; }
    const QString& Title() const { return title_; }
    TAmortAccountRec& Account() const { return account_; }

    bool SaveFlag = false;

private:
    TAmortAccountRec& account_;
    QString title_;
};

class TfrmAccountInfo : public TShellDialog {
    Q_OBJECT
public:
    // buffer: a descendant's own buffer; none means the base buffer on
    // DefaultAccount.
    explicit TfrmAccountInfo(QWidget* parent = nullptr, std::unique_ptr<TbufAccountInfo> buffer = nullptr);
    ~TfrmAccountInfo() override;

    static constexpr int HelpButtonContext = 18;
    static constexpr int OkButtonContext = 348;
    static constexpr int HelpTopic = 350;

    TbufAccountInfo& Buffer() const { return *buffer_; }
    QPushButton* OkButton() const { return btnOK_; }
    QPushButton* SkipButton() const { return btnCancel_; }
    TEntryField* Field(const char* name) const;

    // Handlers, public so tests drive them as the window system would.
    virtual void FormShow();
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();

protected:
    void showEvent(QShowEvent* event) override;

    // Where descendants put their controls.
    QGroupBox* AccountBox() const { return box_; }
    QGridLayout* AccountGrid() const { return grid_; }
    QVBoxLayout* ExtraArea() const { return extra_; }

    // Controls to record, and back.
    virtual void SaveFromForm();
    virtual void LoadToForm();
    // Whether the record may be taken; when not, the message to show and the
    // control to focus. The base asks for a first name, and that every field
    // of the record's text (TRecordTextValidator) holds only letters the
    // record can keep.
    virtual bool Validate(QString& message, QWidget*& focus);
    virtual void CopyFromDefaultAccount();
    virtual void CopyToDefaultAccount();

private:
    void BuildAccountFields();
    std::unique_ptr<TbufAccountInfo> buffer_;
    QGroupBox* box_;
    QGridLayout* grid_;
    QVBoxLayout* extra_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
    bool shown_ = false;
};

// Shows the dialog modally; true when it was closed with OK.
bool EditAccountInfo(QWidget* parent = nullptr);

} // namespace kelro
