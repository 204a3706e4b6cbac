#pragma once
// The Purchasing Power Calculator window: an initial amount, a first and a
// last year, and a grid of the span's inflation rates three years to a row,
// each rate editable; Calc gives the value equal to the initial amount and
// the actual value of the initial amount at the end of the span.
#include "business/pur_pwr_buffer.h"
#include "platform/table_grid.h"
#include "shell/calc_frame.h"

class QAction;
class QMenuBar;

namespace kelro {

class TcalcPurPwr : public TCalcFrame {
    Q_OBJECT
public:
    explicit TcalcPurPwr(QWidget* owner = nullptr);
    TbufPurPwr& Buf() const { return static_cast<TbufPurPwr&>(Buffer()); }

    TTableGrid* tblInflationRates = nullptr;
    TEntryField* oedFirstYear = nullptr;
    TEntryField* oedLastYear = nullptr;
    QMenuBar* mnuPurchaseingPower = nullptr;
    QAction* mnuTabSetting = nullptr;
    QAction* Clearcashflows1 = nullptr;
    QAction* mnuReset = nullptr;

    // The table index of the first year the grid shows, -1 for none.
    int FirstIndex() const { return firstIndex_; }

    // The grid's view of the span on screen: its first year's row and one
    // grid row for every three years. Raises 603 for a first year before
    // 1960 and then changes nothing.
    void UpdateOvcTable();
    // Before the cursor moves: it rests only on rate cells, wrapping round
    // the grid's edges.
    void tblInflationRatesActiveCellMoving(TCellMove& move) const;

    void btnCalcClick() override;
    void btnUndoClick() override;
    void btnResetClick() override;
    void mnuTabSettingClick();
    void Clearcashflows1Click();
    void mnuResetClick();

protected:
    void FormShow() override;
    void TransferFromForm() override;
    void AfterLoad() override;
    void closeEvent(QCloseEvent* event) override;

private:
    TCellValue CellData(int row, int column) const;
    void CellEdited(int row, int column, const TCellValue& value);
    // The table row a cell shows, or nullptr.
    const TInflationRec* CellRow(int row, int column) const;
    // The year a field shows, as typed so far.
    static int YearOnScreen(TEntryField* field);
    // What the window rebuilds itself after writing the years.
    void RebuildView();
    void oedFirstYearError();
    void oedLastYearError();
    bool Confirm(const QString& text);

    int firstIndex_ = -1;
    int shownYears_ = 0;
};

namespace pur_pwr_calc2 {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace pur_pwr_calc2

} // namespace kelro
