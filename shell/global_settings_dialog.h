#pragma once
// Global Settings: the global calculator defaults of the settings store, the
// data and database folders and the preparer's name. The form keeps its own
// record of label captions and control values; nothing is stored until OK,
// and OK writes only values that changed.
#include "platform/transfer.h"
#include "shell/shell_dialog.h"

#include <array>
#include <string>

class QComboBox;
class QTabWidget;

namespace kelro {

class TStRegIniEx;

// The form's transfer record: each page's label captions, then its controls.
struct TGlobalSettingsRec {
    // Captions of the 35 labels, pages 1 to 3 in row order.
    std::array<std::string, 35> Captions;

    // Page 1.
    float oedDefaultRate = 0;
    float oedDefaultPoints = 0;
    TComboSlot cbxDefaultPointsAre;
    TComboSlot cbxDefaultCmpPYR;
    TComboSlot cbxDefaultAmortMthd;
    TComboSlot cbxDefaultRateBasis;
    TComboSlot cbxUSRule;
    TComboSlot cbxDefaultDaysPerYear;  // item 0 "Actual/360" = rate basis 3
    std::string oedDataPath;           // at most 255 characters
    std::string oedPreparedBy;         // at most 40
    std::string oedDatabasePath;       // at most 255
    TComboSlot cbxDefaultPYR;
    // Page 2.
    TComboSlot cbxDefaultAccelMthd;
    int16_t oedDefaultAccelPct = 0;
    int32_t oedDefaultUnitLotSize = 0;
    TComboSlot cbxDefaultRateType;  // "Reserved: ": disabled, never selected, never stored
    TComboSlot cbxDefaultStartingDate;
    TComboSlot cbxDefaultTwiceMonthly;
    TComboSlot cbxDefaultLongInterestPmtMthd;
    TComboSlot cbxDefaultLongInterestCalcMthd;
    TComboSlot cbxDefaultShortInterestPmtMthd;
    TComboSlot cbxDefaultShortInterestCalcMthd;
    TComboSlot cbxDefaultPmtMthd;
    // Page 3.
    int16_t oedDefaultBusinessUsePct = 0;
    TComboSlot cbxDefaultDepreciationMthd;
    TComboSlot cbxDefaultIRSConvention;
    double oedDefaultPV = 0;
    TComboSlot cbxDefaultTaxEffect;
    float oedDefaultFIR = 0;
    float oedDefaultSIR = 0;
    TComboSlot cbxDefaultDeduct;
    float oedDefaultDiscountRate = 0;
    double oedDefaultPrice = 0;
    float oedDefaultMarginalTaxRate = 0;
    float oedDefaultInflationRate = 0;

    // Captions, item lists and every value from the store.
    void LoadFromStore(const TStRegIniEx& store);
    // The publisher's values; the folders become the first-run folders of
    // the store's environment, the preparer empty.
    void SetPublisherValues(const TStRegIniEx& store);
    // Every value through its setter (each writes only a change).
    void SaveToStore(TStRegIniEx& store) const;
    // The record's layout: page by page, captions then controls.
    TTransferList List();
};

// The label of each row: object name and caption, pages 1 to 3 in row order.
struct TGlobalSettingsRow {
    const char* Label;
    const char* Caption;
    const char* Control;
    // 'c' combo box, 'r' rate (single), 'i' 16-bit integer, 'l' 32-bit
    // integer, 'm' money (double), 's' text of at most MaxLength characters.
    char Kind;
    int MaxLength = 0;
};
extern const std::array<TGlobalSettingsRow, 35> GlobalSettingsRows;

class TfrmGlobalSettings : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmGlobalSettings(QWidget* owner = nullptr);

    TGlobalSettingsRec& Record() { return rec_; }
    QTabWidget* Pages() const { return pages_; }

    void btnPublisherClick();
    // Stores every value and closes; a figure typed that its field refuses
    // stores nothing and keeps the dialog open on that field.
    void btnOKClick();
    void btnDataFileBrowseClick();
    void btnDatabaseBrowseClick();
    void TransferToForm();
    void TransferFromForm();

private:
    void FormCreate();
    void Browse(const char* fieldName);

    TGlobalSettingsRec rec_;
    QTabWidget* pages_;
};

// The main window's "Global Options...".
void ShowGlobalSettings(QWidget* owner);

} // namespace kelro
