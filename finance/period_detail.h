#pragma once
// The Period Detail dialog of the schedule windows, one period at a time:
// its amount and rate can be edited, Prior and Next walk the periods (by
// one, or by a year with "Move by Year"), and an amount or a rate can be
// copied over a range of periods. Everything happens on a working copy of
// the rows; OK writes it back into the window's rows, Cancel forgets it.
//
// Each calculator gives its own record, which of its fields show which of
// the row's, its rules (going round at the ends, the range rule of a copy,
// what OK writes back) and its form's fields; the walking, the copies, the
// buttons and the running of the dialog are shared here.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/round_to.h"
#include "engine/dates/st_date.h"
#include "engine/schedules/cash_flow_errors.h"
#include "engine/schedules/schedule_rows.h"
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
    // Whether the current period's date may be edited: the opening period
    // stands on the series' starting date, an input of the window, and moves
    // only with it.
    virtual bool DateEditable() const = 0;
    // Whether date may stand as the current period's date. The schedule
    // counts the days from one period to the next and numbers its years in
    // date order, so the date must lie after the period before and before
    // the period after. The date the period already has is always taken,
    // so rows a file held out of order can still have their amounts edited.
    virtual bool DateFits(TStDate date) const = 0;
    // Takes the record's values into the current working row.
    virtual void StoreRow() = 0;
    // Stores the current row, then moves one period (or, byYear, to the
    // nearest period a year away) and shows it.
    virtual void MovePrior(bool byYear) = 0;
    virtual void MoveNext(bool byYear) = 0;
    // The record's amount and rate (the fields the copies start from).
    virtual double RecordAmount() const = 0;
    virtual double RecordRate() const = 0;
    // Copies over periods from..to (period numbers, the opening period 0
    // never a target); the shown amount or rate follows when the current
    // period is in the range. Each buffer checks the range its own way:
    // 514 (cash-flow error), Refused or Nothing. Without rates CopyRates
    // copies nothing.
    virtual TCopyRange CopyAmounts(int from, int to, double annualIncrease, double amount) = 0;
    virtual TCopyRange CopyRates(int from, int to, double rate) = 0;
    // Where the rate copy's "From" starts: the current period or the next.
    virtual int RateCopySeed() const = 0;
    // OK: the record into the current row, then every working row back into
    // the caller's rows.
    virtual void CommitRows() = 0;
};

// Where the three calculators' Period Detail dialogs depart from each
// other.
struct TPeriodDetailRules {
    // Prior at the first period and Next at the last go round to the other
    // end (true) or stay (false).
    bool Wraps = true;
    // A copy over a range outside the periods is refused with a message
    // (From in 1 .. rows - 2, To in 2 .. rows - 1, From below To); otherwise
    // From below 1 or To past the last period raise 514 and To below From
    // copies nothing.
    bool RefusesRange = false;
    // The rate copy's From starts at the current period (true) or the next.
    bool RateFromCurrent = false;
    // OK writes every shown field back into the caller's rows (true), or
    // the date, the amount and the rate only.
    bool CommitsAll = false;
};

// The Period Detail buffer over one row type and the dialog's record. The
// record holds the label captions, then oedDate, oedAmt and oedPmtNo (the
// row's date, amount and label), the rate (when the rows have rates) and
// the other money fields the dialog shows; the calculator's buffer names
// them (its List, the rate's field, the shown fields) and its rules.
template <class Row, class Record>
class TPeriodDetailBuffer : public TPeriodDetailCore {
public:
    using RowType = Row;
    using Fields = TScheduleRowLayout<Row>;
    // A money field of the record and the row's field it shows.
    struct Shown {
        double Record::*InRecord;
        double Row::*InRow;
    };

    Record Rec;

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
    bool DateEditable() const override { return index_ > 0; }
    bool DateFits(TStDate date) const override
    {
        const size_t k = static_cast<size_t>(index_);
        if (date == Work[k].Date)
            return true;
        return IsValidStDate(date) && (k == 0 || date > Work[k - 1].Date) &&
               (k + 1 == Work.size() || date < Work[k + 1].Date);
    }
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

    double RecordAmount() const override { return Rec.oedAmt; }
    double RecordRate() const override { return rate_ ? WidenSingle(Rec.*rate_) : 0; }
    int RateCopySeed() const override { return rules_.RateFromCurrent ? Index() : Index() + 1; }

    // Period from .. to gets the amounts a, a x g, a x g^2 ... where g
    // spreads the yearly increase over the payments a year.
    TCopyRange CopyAmounts(int from, int to, double annualIncrease, double amount) override
    {
        const TCopyRange range = CheckRange(from, to);
        if (range != TCopyRange::Apply)
            return range;
        const double growth = PeriodsPerYear > 0 ? annualIncrease / PeriodsPerYear / 100 : 0;
        for (int k = from; k <= to; ++k) {
            Work[static_cast<size_t>(k)].*Fields::Amount = amount;
            if (k == index_)
                Rec.oedAmt = amount;
            amount *= 1 + growth;
        }
        return TCopyRange::Apply;
    }
    TCopyRange CopyRates(int from, int to, double rate) override
    {
        if (!rate_)
            return TCopyRange::Nothing;
        const TCopyRange range = CheckRange(from, to);
        if (range != TCopyRange::Apply)
            return range;
        for (int k = from; k <= to; ++k) {
            Work[static_cast<size_t>(k)].*Fields::Rate = rate;
            if (k == index_)
                Rec.*rate_ = static_cast<float>(rate);
        }
        return TCopyRange::Apply;
    }

    std::vector<Row> Work;
    int PeriodsPerYear = 12;

protected:
    // rate: the record's rate field, nullptr when the rows have none.
    TPeriodDetailBuffer(TPeriodDetailRules rules, float Record::*rate, std::vector<Shown> shown)
        : rules_(rules), rate_(rate), shown_(std::move(shown))
    {
    }

private:
    void LoadRecord(const Row& row)
    {
        Rec.oedDate = row.Date;
        Rec.oedAmt = row.*Fields::Amount;
        Rec.oedPmtNo = row.Label;
        if (rate_)
            Rec.*rate_ = static_cast<float>(row.*Fields::Rate);
        for (const Shown& s : shown_)
            Rec.*s.InRecord = row.*s.InRow;
    }
    void StoreRecord(Row& row) const
    {
        row.Date = Rec.oedDate;
        row.*Fields::Amount = Rec.oedAmt;
        row.Label = CutLabel(Rec.oedPmtNo, Row::LabelCapacity);
        // A rate nobody touched keeps every digit the row had.
        if (rate_ && static_cast<float>(row.*Fields::Rate) != Rec.*rate_)
            row.*Fields::Rate = WidenSingle(Rec.*rate_);
        for (const Shown& s : shown_)
            row.*s.InRow = Rec.*s.InRecord;
    }
    void CommitRow(const Row& work, Row& caller) const
    {
        caller.Date = work.Date;
        caller.*Fields::Amount = work.*Fields::Amount;
        if (rate_)
            caller.*Fields::Rate = work.*Fields::Rate;
        if (!rules_.CommitsAll)
            return;
        caller.Label = work.Label;
        for (const Shown& s : shown_)
            caller.*s.InRow = work.*s.InRow;
    }
    TCopyRange CheckRange(int from, int to) const
    {
        const int n = RowCount();
        if (rules_.RefusesRange)
            return from >= 1 && from <= n - 2 && to >= 2 && to <= n - 1 && from < to ? TCopyRange::Apply
                                                                                        : TCopyRange::Refused;
        if (from < 1 || to > n - 1)
            RaiseCashFlowError(514);
        return from <= to ? TCopyRange::Apply : TCopyRange::Nothing;
    }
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
            next = index_ < last ? index_ + 1 : (rules_.Wraps ? 0 : last);
        } else {
            next = index_ > 0 ? index_ - 1 : (rules_.Wraps ? last : 0);
        }
        ShowRow(next);
    }

    TPeriodDetailRules rules_;
    float Record::*rate_ = nullptr;
    std::vector<Shown> shown_;
    std::vector<Row>* caller_ = nullptr;
    int index_ = 0;
};

// The dialog. A calculator's form builds its fields with the Add...
// helpers in its constructor (names as its record lists them).
class TPeriodDetailForm : public TShellDialog {
    Q_OBJECT
public:
    TPeriodDetailForm(TPeriodDetailCore& buffer, QWidget* parent);

    // What the dialog says of a date that would put the periods out of order.
    static constexpr const char* kDateRefused =
        "Date must be later than previous period's date,\n\r\n\rand it must be before next period's date.";

    // Shows the record; the date field is editable only when datesEditable
    // (and never in the opening period).
    void Setup(bool datesEditable);

    // Buttons, public so tests drive them as the window system would.
    // Prior, Next and OK take a date only where it fits between the
    // periods beside it; otherwise the dialog says so and stays on the
    // period with the date typed.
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
    // The date field takes typing in the periods whose dates may change.
    void ShowDateEditable();
    // False, with the reason shown and the focus on the date, when the date
    // typed does not fit between the periods beside it.
    bool DateAccepted();

    TPeriodDetailCore& buffer_;
    QGridLayout* grid_ = nullptr;
    TEntryField* date_ = nullptr;
    TEntryField* amount_ = nullptr;
    TEntryField* rate_ = nullptr;
    bool datesEditable_ = false;
    int width_ = 0;
    int height_ = 0;
};

// Runs a calculator's dialog (a form with Setup(rows, index, datesEditable,
// periodsPerYear) and Buffer()) on rows; true when it was closed with OK,
// and only then are the rows changed. index comes back as the period shown
// last.
template <class Form, class Row>
bool RunPeriodDetail(std::vector<Row>& rows, int& index, int periodsPerYear, bool datesEditable, QWidget* parent)
{
    Form dialog(parent);
    dialog.Setup(&rows, index, datesEditable, periodsPerYear);
    const bool ok = dialog.exec() == QDialog::Accepted;
    index = dialog.Buffer().Index();
    return ok;
}

} // namespace kelro
