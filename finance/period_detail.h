#pragma once
// The Period Detail dialog of the schedule windows, one period at a time:
// its amount and rate can be edited, Prior and Next walk the periods (by
// one, or by a year with "Move by Year"), and an amount or a rate can be
// copied over a range of periods. Everything happens on a working copy of
// the rows; OK writes it back into the window's rows, Cancel forgets it.
//
// Each calculator gives its own buffer (record, which fields a row shows
// and takes back, the range rule of a copy) and its own form (its fields);
// the walking, the copies and the buttons are shared here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dates/st_date.h"
#include "engine/schedules/cash_flow_errors.h"
#include "platform/entry_fields.h"
#include "platform/transfer.h"
#include "shell/shell_dialog.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace kelro {

// What a copy's range check decided.
enum class TCopyRange {
    Apply,   // copy
    Nothing, // copy nothing, say nothing (a range that ends before it starts)
    Refused, // tell the user the range is not within the periods
};

// What the form asks of a Period Detail buffer.
class TPeriodDetailCore {
public:
    virtual ~TPeriodDetailCore() = default;

    // The record of the dialog: label captions, then the fields.
    virtual TTransferList List() = 0;
    virtual int Index() const = 0;
    virtual int RowCount() const = 0;
    // Takes the record's values into the current working row.
    virtual void StoreRow() = 0;
    // Stores the current row, then moves one period (or, byYear, to the
    // nearest period a year away) and shows it.
    virtual void MovePrior(bool byYear) = 0;
    virtual void MoveNext(bool byYear) = 0;
    // The record's amount and rate (the fields the copies start from).
    virtual double RecordAmount() const = 0;
    virtual double RecordRate() const { return 0; }
    // Copies over periods from..to (period numbers, the opening period 0
    // never a target); the shown amount or rate follows when the current
    // period is in the range. Each buffer checks the range its own way:
    // 514 (cash-flow error), Refused or Nothing.
    virtual TCopyRange CopyAmounts(int from, int to, double annualIncrease, double amount) = 0;
    virtual TCopyRange CopyRates(int from, int to, double rate) { (void)from, (void)to, (void)rate; return TCopyRange::Nothing; }
    // Where the rate copy's "From" starts: the current period or the next.
    virtual int RateCopySeed() const { return Index() + 1; }
    // OK: the record into the current row, then every working row back into
    // the caller's rows.
    virtual void CommitRows() = 0;
};

// The shared part of a buffer over one row type. Derived buffers give the
// record and how a row is shown and taken back.
template <class Row>
class TPeriodDetailBuffer : public TPeriodDetailCore {
public:
    // Copies every row into the working list and shows the row at index.
    // Raises 520 for a missing list, 519 for an empty one, 514 for an index
    // outside the rows.
    void Load(std::vector<Row>* rows, int index, int periodsPerYear)
    {
        if (!rows)
            RaiseCashFlowError(520);
        if (rows->empty())
            RaiseCashFlowError(519);
        caller_ = rows;
        Work = *rows;
        PeriodsPerYear = periodsPerYear;
        ShowRow(index);
    }
    // Shows a row; 514 outside the rows.
    void ShowRow(int index)
    {
        if (index < 0 || index >= RowCount())
            RaiseCashFlowError(514);
        index_ = index;
        LoadRecord(Work[static_cast<size_t>(index)]);
    }

    int Index() const override { return index_; }
    int RowCount() const override { return static_cast<int>(Work.size()); }
    bool FirstRow() const { return index_ == 0; }
    bool LastRow() const { return index_ == RowCount() - 1; }

    void StoreRow() override { StoreRecord(Work[static_cast<size_t>(index_)]); }
    void MovePrior(bool byYear) override { Step(false, byYear); }
    void MoveNext(bool byYear) override { Step(true, byYear); }

    void CommitRows() override
    {
        StoreRow();
        if (!caller_)
            return;
        const size_t n = std::min(caller_->size(), Work.size());
        for (size_t i = 0; i < n; ++i)
            CommitRow(Work[i], (*caller_)[i]);
    }

    std::vector<Row> Work;
    int PeriodsPerYear = 12;

protected:
    // Prior at the first period and Next at the last go round to the other
    // end (true) or stay (false).
    virtual bool Wraps() const = 0;
    virtual void LoadRecord(const Row& row) = 0;
    virtual void StoreRecord(Row& row) = 0;
    virtual void CommitRow(const Row& work, Row& caller) = 0;

    // Period from .. to gets the amounts a, a x g, a x g^2 ... where g
    // spreads the yearly increase over the payments a year; amount(row)
    // names the field.
    template <class AmountOf, class ShowAmount>
    void SpreadAmounts(int from, int to, double annualIncrease, double amount, AmountOf amountOf, ShowAmount show)
    {
        const double growth = PeriodsPerYear > 0 ? annualIncrease / PeriodsPerYear / 100 : 0;
        for (int k = from; k <= to; ++k) {
            amountOf(Work[static_cast<size_t>(k)]) = amount;
            if (k == index_)
                show(amount);
            amount *= 1 + growth;
        }
    }

private:
    void Step(bool forward, bool byYear)
    {
        StoreRow();
        const int last = RowCount() - 1;
        int next = index_;
        if (byYear) {
            // The nearest period one year (and less than two) away.
            const TStDate from = Work[static_cast<size_t>(index_)].Date;
            for (int k = forward ? index_ + 1 : index_ - 1; k >= 0 && k <= last; k += forward ? 1 : -1)
                if (DateDiff(from, Work[static_cast<size_t>(k)].Date).Years == 1) {
                    next = k;
                    break;
                }
        } else if (forward) {
            next = index_ < last ? index_ + 1 : (Wraps() ? 0 : last);
        } else {
            next = index_ > 0 ? index_ - 1 : (Wraps() ? last : 0);
        }
        ShowRow(next);
    }

    std::vector<Row>* caller_ = nullptr;
    int index_ = 0;
};

// The dialog. A calculator's form builds its fields with the Add...
// helpers in its constructor (names as its record lists them).
class TPeriodDetailForm : public TShellDialog {
    Q_OBJECT
public:
    TPeriodDetailForm(TPeriodDetailCore& buffer, QWidget* parent);

    // Shows the record; the date field is editable only when datesEditable.
    void Setup(bool datesEditable);

    // Buttons, public so tests drive them as the window system would.
    void btnPriorClick();
    void btnNextClick();
    void btnCloseClick();
    void btnCopyAmountClick();
    void btnCopyRateClick();
    // What the copy dialogs would do after OK.
    void ApplyAmountCopy(int from, int to, double annualIncrease, double amount);
    void ApplyRateCopy(int from, int to, double rate);

    QCheckBox* chbxAnnual = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnCopyAmount = nullptr;
    QToolButton* btnCopyRate = nullptr;

protected:
    // One row of the field grid: the label and its field.
    TEntryField* AddText(const char* label, const char* field, int maxLength);
    TEntryField* AddDate(const char* label, const char* field);
    // An editable amount with the copy button beside it.
    TEntryField* AddAmount(const char* label, const char* field);
    // An editable rate (single) with the copy button beside it.
    TEntryField* AddRate(const char* label, const char* field);
    // A read-only money field.
    TEntryField* AddMoney(const char* label, const char* field);
    // Call at the end of the derived constructor: the dialog's least size.
    void FinishLayout(int width, int height);

    void SaveFromForm();
    void LoadToForm();

private:
    QLabel* AddLabel(const char* name, int row);
    void ShowRangeRefused();

    TPeriodDetailCore& buffer_;
    QGridLayout* grid_ = nullptr;
    TEntryField* date_ = nullptr;
    TEntryField* amount_ = nullptr;
    TEntryField* rate_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace kelro
