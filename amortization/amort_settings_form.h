#pragma once
// The loan settings the amortization window keeps off its input page:
// "Amortization Schedule Settings" (rate basis, acceleration, points,
// last-period, weekend and month-end rules, the US rule, twice-monthly
// days, odd-days and short-period interest), and the three small dialogs
// of one-time fees, initial interest-only periods and the balloon. The
// window passes its buffer's values in and reads them back; none of them
// keeps anything itself.
#include <array>
#include <cstdint>
#include <string>

#include "platform/transfer.h"
#include "shell/shell_dialog.h"

class QComboBox;
class QGridLayout;
class QPushButton;

namespace kelro {

class TEntryField;

// The settings dialog's record: fourteen captions, then the twelve lists.
class TbufAmortSettings {
public:
    TbufAmortSettings() { Init(); }
    // Captions, the lists' items and the dialog's own starting choices.
    void Init();
    TTransferList List();

    struct Record {
        std::string lRateBasis, lAccelMthd, lPointsPaidMthd, lAdjustLastMthd, lUSRule, lTwiceMonthly,
            lWeekendAdjust, lLastDayMonthMthd, lLongPeriodSettings, lLongInterestPmtMthd, lLongInterestCalcMthd,
            lShortPeriodSettings, lShortInterestPmtMthd, lShortInterestCalcMthd;
        TComboSlot cbxRateBasis, cbxAccelMthd, cbxPointsAre, cbxAdjustLastMthd, cbxUSRule, cbxTwiceMonthly,
            cbxWeekendAdjust, cbxLastDayMonthMthd, cbxLongInterestPmtMthd, cbxLongInterestCalcMthd,
            cbxShortInterestPmtMthd, cbxShortInterestCalcMthd;
    } Rec;
};

class TfrmAmortSettings : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmAmortSettings(QWidget* owner = nullptr);

    static constexpr int HelpTopic = 330;

    // The codes as the amortization buffer keeps them: points paid how and
    // the short-period calculation count from 1, the others are the lists'
    // item indexes. A code outside its list selects nothing.
    void SetSettings(uint8_t rateBasis, uint8_t acceleration, uint8_t pointsPaidHow, uint8_t twiceMonthlyRule,
                     uint8_t weekendAdjust, uint8_t lastPeriodAdjust, uint8_t lastDayOfMonth,
                     uint8_t oddDaysPaidWhen, uint8_t oddDaysCalc, uint8_t shortPeriodPaidHow,
                     uint8_t shortPeriodCalc, uint8_t usRule);
    // Item indexes of the record; GetShortPeriodCalc is the index + 1 (the
    // buffer's setter of points paid how adds its 1 itself).
    uint8_t GetRateBasis() const;
    uint8_t GetAcceleration() const;
    uint8_t GetPointsPaidHow() const;
    uint8_t GetTwiceMonthlyRule() const;
    uint8_t GetWeekendAdjust() const;
    uint8_t GetLastPeriodAdjust() const;
    int32_t GetUSRule() const;
    uint8_t GetLastDayOfMonth() const;
    uint8_t GetOddDaysPaidWhen() const;
    uint8_t GetOddDaysCalc() const;
    uint8_t GetShortPeriodPaidHow() const;
    uint8_t GetShortPeriodCalc() const;

    // Set by any change of a list after the dialog showed; Cancel, Esc and
    // the close box clear it. The window applies the settings by it alone.
    bool Modified = false;

    TbufAmortSettings& Buffer() { return buffer_; }
    QComboBox* Combo(const char* name) const;

    void LoadToForm();
    void SaveFromForm();
    void btnCloseClick();
    void btnCancelClick();
    void btnHelpClick();

    QPushButton* btnClose = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    TbufAmortSettings buffer_;
    bool loading_ = false;
};

// ---- the three value dialogs ------------------------------------------------------

class TcbOneTimeFees {
public:
    TcbOneTimeFees() { Init(); }
    void Init();
    TTransferList List();
    struct Record {
        std::string lOneInfo, lOneTimeText;
    } Rec;
};

class TcbIntOnlyPeriods {
public:
    TcbIntOnlyPeriods() { Init(); }
    void Init();
    TTransferList List();
    struct Record {
        std::string lOneInfo, lOnlyPeriods;
    } Rec;
};

class TcbBalloonInfo {
public:
    TcbBalloonInfo() { Init(); }
    void Init();
    TTransferList List();
    struct Record {
        std::string lBalloonPeriod, lBalloonAmount, lHelpText1, lHelpText2;
    } Rec;
};

// What the three share: OK and Help only; whatever way the dialog closes,
// the fields are read into the results, which the caller then stores.
class TfrmAmortValueDialog : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmAmortValueDialog(QWidget* owner);

    QPushButton* btnOK = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void Closing(int result) override;
    // The record's captions onto the form; the fields into the results.
    virtual void LoadToForm() = 0;
    virtual void ReadFields() = 0;
    // Rows of label and field above the buttons.
    QGridLayout* Grid() const { return grid_; }
    void SetHelpTopic(int topic);

private:
    QGridLayout* grid_;
    int topic_ = 0;
};

class TfrmOneTimeFees : public TfrmAmortValueDialog {
    Q_OBJECT
public:
    explicit TfrmOneTimeFees(QWidget* owner = nullptr);
    // Shows the dialog modally with the fees; the modal result.
    int Execute(double fees);
    void Prepare(double fees);
    double Fees = 0;
    TEntryField* oedOneTimeFees = nullptr;

protected:
    void LoadToForm() override;
    void ReadFields() override;

private:
    TcbOneTimeFees buffer_;
};

class TfrmIntOnlyPeriods : public TfrmAmortValueDialog {
    Q_OBJECT
public:
    explicit TfrmIntOnlyPeriods(QWidget* owner = nullptr);
    int Execute(int32_t periods);
    void Prepare(int32_t periods);
    // The loan's term (0: still to be solved): a count beyond what it
    // allows is refused in the field, with the reason.
    void LimitToTerm(int32_t term);
    int32_t Periods = 0;
    TEntryField* oedIntOnlyPeriods = nullptr;

protected:
    void LoadToForm() override;
    void ReadFields() override;

private:
    TcbIntOnlyPeriods buffer_;
};

class TfrmBalloonInfo : public TfrmAmortValueDialog {
    Q_OBJECT
public:
    explicit TfrmBalloonInfo(QWidget* owner = nullptr);
    int Execute(int32_t period, double amount);
    void Prepare(int32_t period, double amount);
    // As the interest-only dialog's: a period after the term is refused.
    void LimitToTerm(int32_t term);
    int32_t EnteredPeriod = 0;
    double EnteredAmount = 0;
    TEntryField* oedBalloonPeriod = nullptr;
    TEntryField* oedBalloonAmount = nullptr;

protected:
    void LoadToForm() override;
    void ReadFields() override;

private:
    TcbBalloonInfo buffer_;
};

} // namespace kelro
