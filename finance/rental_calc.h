#pragma once
// The rental income analysis calculator window: 30 inputs on the Inputs
// page, the yearly schedule on the Schedule page, the buttons below the
// pages.
#include "finance/rental_buffer.h"
#include "platform/table_grid.h"
#include "shell/calc_frame.h"

class QAction;
class QLabel;

namespace kelro {

class TcalcRentalAnalysis : public TCalcFrame {
    Q_OBJECT
public:
    explicit TcalcRentalAnalysis(QWidget* owner = nullptr);
    TbufRentalAnalysis& Buf() const { return static_cast<TbufRentalAnalysis&>(Buffer()); }

    void btnCalcClick() override;
    void btnPrintClick() override;
    void btnCopyClick() override;
    void btnHelpClick() override;
    void PageControl1Change(int index) override;

    // Selling price and appreciation: a positive one empties and disables
    // the other; the appreciation as it is typed, the future value when its
    // field is left.
    void oedAnnualAppreciationChange(const QString& text);
    void oedFVExit();
    TCellValue tblCFGetCellData(int row, int column) const;

    QWidget* pgSchedule = nullptr;
    TTableGrid* tblCF = nullptr;
    QAction* mnuExit = nullptr;

    // "Date of sale ..." holding periods of this many whole years or more.
    static constexpr int MaxHoldingYears = TschRentalAnalysis::MaxHoldingYears;

protected:
    void TransferToForm() override;
    void AfterResultsCleared() override;

private:
    void BuildInputs();
    void BuildSchedule();
    void MoveButtonsBelowThePages();
    // The future value and the appreciation (with their labels) enabled
    // as the other's value allows.
    void ApplyInterlock();
    void Inform(const QString& text);

    TEntryField* oedFV_ = nullptr;
    TEntryField* oedAnnualAppreciation_ = nullptr;
    TEntryField* oedSaleDate_ = nullptr;
    QLabel* lFV_ = nullptr;
    QLabel* lAnnualAppreciation_ = nullptr;
};

namespace rental_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace rental_calc

} // namespace kelro
