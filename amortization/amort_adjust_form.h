#pragma once
// The adjustments dialog of the amortization schedule: one kind of value of
// a calculated schedule (the regular payment, the extra payment, the rate or
// the accrual rate) in a table of three cells a row, for every period or
// for one period a year. The user edits cells or copies one value over a
// range of periods; OK writes the cells back into the schedule lines, a
// changed yearly value reaching the periods up to the next yearly cell.
// The lines change only on OK and take effect at the window's next ReCalc.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/amortization/amort_flex_row.h"
#include "engine/core/global_types.h"
#include "platform/transfer.h"
#include "shell/shell_dialog.h"

class QLabel;
class QPushButton;

namespace kelro {

class TTableGrid;
struct TCellMove;

// The table's cells and what OK does with them. Plain C++.
class TbufAmortAdjust {
public:
    enum : uint8_t { KindPayment = 0, KindExtraPayment = 1, KindRate = 2, KindAccrualRate = 3 };
    static constexpr int CellsPerRow = 3;
    using TCellRow = std::array<TAmortCashFlowRecEx, CellsPerRow>;

    // byPeriod: true for a cell per line, false for one a year. The cells
    // are the lines whose index lies a whole number of years (of
    // periodsPerYear lines) from selectedPeriod. Raises schedule error 229
    // without a line list and 225 for an empty one.
    void Setup(TFlexAmortRows* lines, uint8_t kind, int32_t periodsPerYear, int32_t selectedPeriod, bool byPeriod);

    // The value a line holds for the kind.
    static double ValueOf(const TFlexAmortRow& line, uint8_t kind);
    static void SetValueOf(TFlexAmortRow& line, uint8_t kind, double value);

    int RowCount() const { return static_cast<int>(Cells.size()); }
    TAmortCashFlowRecEx& Cell(int row, int slot) { return Cells[static_cast<size_t>(row)][static_cast<size_t>(slot)]; }
    int LineCount() const { return lines_ ? static_cast<int>(lines_->size()) : 0; }

    // Periods from..to of the table get amount, growing by the annual
    // increase (percent) from one listed period to the next: spread over
    // the periods of a year in the periodic table, a whole year's increase
    // from one yearly cell to the next. False, nothing copied, when from
    // or to lies outside 1 .. the last line.
    bool CopyAmounts(int32_t from, int32_t to, double annualIncrease, double amount);
    bool CopyRates(int32_t from, int32_t to, double rate);

    // Only the periodic payment tables, whose dates can be edited: the
    // message naming the first period dated before the one above it, or
    // empty when the dates run in order.
    std::string DateSequenceError() const;
    // The cells into the lines: date and value of each line a cell stands
    // for (a changed regular payment becomes the user's); a changed yearly
    // payment, rate or accrual rate is carried forward to the lines up to
    // the next cell (past the last cell, to the end of the schedule); a
    // yearly extra payment stays in its own period.
    void WriteBack();

    std::vector<TCellRow> Cells;
    uint8_t Kind = KindPayment;
    bool ByPeriod = true;
    int32_t PeriodsPerYear = 12;
    int32_t Step = 1;
    int32_t Phase = 0;

private:
    double GrowthFactor(double annualIncrease) const;
    TFlexAmortRows* lines_ = nullptr;
};

// The caption of lInfo, the dialog's only record.
class TcbPaymentsDetail {
public:
    TcbPaymentsDetail() { Rec.lInfo = "Please use the [Tab] key to move cursor"; }
    struct Record {
        std::string lInfo;
    } Rec;
    TTransferList List()
    {
        TTransferList l;
        l.Label("lInfo", Rec.lInfo);
        return l;
    }
};

class TfrmAdjustments : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmAdjustments(QWidget* owner = nullptr);
    ~TfrmAdjustments() override;

    static constexpr int HelpTopic = 345;

    // Sets up the table for the lines and shows the dialog modally; the
    // modal result. Raises 229 / 225 (no lines) before anything shows.
    int Execute(TFlexAmortRows* lines, uint8_t kind, int32_t periodsPerYear, int32_t selectedPeriod, bool byPeriod);
    // The set-up Execute does, without showing (tests and screenshots).
    void Prepare(TFlexAmortRows* lines, uint8_t kind, int32_t periodsPerYear, int32_t selectedPeriod, bool byPeriod);

    TbufAmortAdjust& Buffer() { return buffer_; }

    // Handlers, public so tests drive them as the window system would.
    void btnCloseClick();
    void btnCopyClick();
    void btnHelpClick();
    // What the copy dialogs' OK leads to.
    void ApplyAmountCopy(int32_t from, int32_t to, double annualIncrease, double amount);
    void ApplyRateCopy(int32_t from, int32_t to, double rate);

    TTableGrid* tblAdjustments = nullptr;
    QLabel* lInfo = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void SizeColumns();
    void ActiveCellMoving(TCellMove& m);
    bool Editable(int column) const;
    void ShowRangeRefused();
    // Period of the cell under the cursor; 1 outside the cells.
    int32_t ActivePeriod();
    double ActiveValue();

    TbufAmortAdjust buffer_;
    TcbPaymentsDetail captions_;
    bool shown_ = false;
};

} // namespace kelro
