#pragma once
// Budget Information: shown before every monthly budget report. It takes
// the "Prepared For" contact (the account dialog's fields) and chooses the
// months (the current one, a range From..To, or all twelve) and the types
// (projected, actual or both) to print. The choices are kept under the
// "Budget Account Information" key; the contact goes into DefaultAccount
// for the report only, never into the settings store.
#include <cstdint>
#include <string>

#include "shell/account_dialog.h"

class QLabel;
class QRadioButton;

namespace kelro {

class TNumericField;

inline constexpr const char* BudgetInfoKeyName = "Budget Account Information";

class TbufBdgInfo : public TbufAccountInfo {
public:
    TbufBdgInfo();

    // After the account dialog's 26 slots, in record order.
    std::string lFrom, lTo;
    bool rbCurrent = true, rbRange = false, rbAll = false;
    int8_t oedFrom = 1, oedTo = 12;
    bool rbProjected = false, rbActual = false, rbBoth = true;

    // Captions; empty contact fields; Current Month and Both, months 1-12.
    void Init() override;
    TTransferList List() override;
    // This dialog stores no contact value.
    void SaveToStore(TStRegIniEx&) const override {}

    // The eight choices under the dialog's key. A stored choice that is not
    // one button of its group, or a month outside 1-12, keeps the value of
    // Init.
    void WriteOptions() const;
    void ReadOptions();
};

class TfrmBudgetAccountInfo : public TfrmAccountInfo {
    Q_OBJECT
public:
    explicit TfrmBudgetAccountInfo(QWidget* parent = nullptr);

    TbufBdgInfo& Buf() const { return static_cast<TbufBdgInfo&>(Buffer()); }

    // What the caller prints, set by OK or Skip; 0 until then.
    int RangeChoice = 0; // 0 current month, 1 range, 2 all months
    int PrintWhat = 0;   // 0 actual, 1 projected, 2 both
    int From = 0;        // 1-12
    int To = 0;          // 1-12
    // True after Skip (the dialog is rejected by Skip, its close box and Esc
    // alike).
    bool Skipped = false;

    void FormShow() override;
    // OK: the contact and the choices are taken, unless the first name is
    // empty or a range month lies outside 1-12 (then nothing is taken and
    // the dialog stays open).
    void btnCloseClick();
    // Skip: no contact; the choices are read (months checked as for OK).
    void btnCancelClick();
    // From and To enabled only with Range.
    void rbCurrentClick();
    // Leaving To before From: "Invalid month range", the focus back on From
    // (the user may have typed the months the wrong way round). Nothing is
    // refused: OK takes such a range, which the reports print over the
    // year's end (November to February). False when the box was shown.
    bool oedToExit();

protected:
    void CopyFromDefaultAccount() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False with the message and the field to focus when Range is chosen
    // and From or To is not a month.
    bool MonthsValid(QString& message, QWidget*& focus) const;
    void TakeResults();
    void Refuse(const QString& message, QWidget* focus);
    // To has been left: its check runs once the event that left it is
    // done (after the mouse button is up, so a click is never cut in two by
    // the box).
    void ToLeft();
    // OK and Skip pressed from To leave it too: the check comes first.
    bool CheckToBeforeClosing();

    bool toCheckDue_ = false;
    bool awaitingRelease_ = false;
    bool warning_ = false;

    QRadioButton* rbCurrent_;
    QRadioButton* rbRange_;
    QRadioButton* rbAll_;
    QLabel* lFrom_;
    QLabel* lTo_;
    TNumericField* oedFrom_;
    TNumericField* oedTo_;
};

} // namespace kelro
