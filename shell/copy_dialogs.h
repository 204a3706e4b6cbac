#pragma once
// Two small dialogs that spread one value over a range of schedule periods:
// an amount with a yearly increase, and an interest rate. The caller seeds the
// fields, shows the dialog modally and, after OK, reads the fields back and
// applies the copy to its rows itself; the dialogs do no arithmetic.
#include "platform/transfer.h"
#include "shell/shell_dialog.h"

#include <string>

namespace kelro {

class TNumericField;

// The label captions of the Amount Copy dialog (its only record).
class TbufCopyAmount {
public:
    TbufCopyAmount() { Init(); }
    void Init();
    struct Record {
        std::string lAmount, lAnnualIncrease, lCopyFrom, lCopyTo;
    } Rec;
    TTransferList List();
};

// The label captions of the Interest Rate Copy dialog.
class TbufCopyRate {
public:
    TbufCopyRate() { Init(); }
    void Init();
    struct Record {
        std::string lRate, lCopyFrom, lCopyTo;
    } Rec;
    TTransferList List();
};

class TfrmCopyAmount : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmCopyAmount(QWidget* parent = nullptr);

    static constexpr int HelpTopic = 351;

    void SetValues(int copyFrom, int copyTo, double amount, double annualIncrease);
    double GetAmount() const;
    double GetAnnualIncrease() const;  // percent
    int GetCopyFrom() const;
    int GetCopyTo() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadToForm();
    TbufCopyAmount buffer_;
    TNumericField* oedExtraAmt_;
    TNumericField* oedAnnualIncrease_;
    TNumericField* oedCopyFrom_;
    TNumericField* oedCopyTo_;
};

class TfrmCopyRate : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmCopyRate(QWidget* parent = nullptr);

    static constexpr int HelpTopic = 351;

    void SetValues(int copyFrom, int copyTo, double rate);
    double GetRate() const;  // percent
    int GetCopyFrom() const;
    int GetCopyTo() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadToForm();
    TbufCopyRate buffer_;
    TNumericField* oedRate_;
    TNumericField* oedCopyFrom_;
    TNumericField* oedCopyTo_;
};

} // namespace kelro
