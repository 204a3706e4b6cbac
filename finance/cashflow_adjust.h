#pragma once
// The amount and rate adjust dialog of the schedule windows: every period,
// or one period a year, in an editable grid; one value can be copied over a
// range of them with a yearly increase. OK writes the edited values back
// into the caller's list, which the window then loads into its rows.
#include <cstdint>

#include "finance/schedule_buffer.h"
#include "shell/shell_dialog.h"

class QPushButton;

namespace kelro {

class TTableGrid;

// The dialog's working copy. Plain C++.
class TbufEditCashFlowRate {
public:
    enum : uint8_t { KindAmounts = 0, KindRates = 1 };
    enum : uint8_t { ModeAnnually = 0, ModePeriodically = 1 };

    // Lists the caller's nodes: every one periodically; annually the first
    // and then each node at least a year after the last one listed. Each
    // listed copy keeps the node's place in the caller's list counted from
    // 1. A missing or empty list lists nothing.
    void Load(TAdjustList* rows, int32_t periodsPerYear, uint8_t mode, uint8_t kind);
    // Each listed node's amount (or rate) into the first caller's node with
    // the same label; nodes not listed keep their values.
    void WriteBack() const;
    // Walking the listed nodes in order, each whose position lies in
    // from..to gets the amount, which then grows by the increase (percent a
    // year; spread over the payments a year when every period is listed).
    void SetAmounts(int32_t from, int32_t to, double increase, double amount);
    void SetRates(int32_t from, int32_t to, double rate);

    int Count() const { return static_cast<int>(listed_.size()); }
    const TAdjustNode& Node(int index) const { return listed_[static_cast<size_t>(index)]; }
    // The value shown for a listed node: its amount or its rate.
    double ValueAt(int index) const;
    void SetValueAt(int index, double value);
    // Position of the last listed node, 0 without any.
    int32_t LastPosition() const;
    uint8_t Kind() const { return kind_; }
    uint8_t Mode() const { return mode_; }

private:
    TAdjustList listed_;
    TAdjustList* caller_ = nullptr;
    uint8_t kind_ = KindAmounts;
    uint8_t mode_ = ModePeriodically;
    int32_t periodsPerYear_ = 12;
};

class TfrmEditCashFlowRate : public TShellDialog {
    Q_OBJECT
public:
    // kind: TbufEditCashFlowRate::KindAmounts or KindRates.
    TfrmEditCashFlowRate(uint8_t kind, QWidget* parent = nullptr);

    TbufEditCashFlowRate& Buffer() { return buffer_; }
    TTableGrid* Grid() const { return tblAdjust_; }
    // Fills the grid from the buffer (one row per listed node).
    void ShowList();

    // Copy: the active row's value over its position .. the last position,
    // through the Amount Copy or Interest Rate Copy dialog.
    void btnCopyClick();
    // After the copy dialog's OK: the same as the dialog would apply.
    void ApplyAmountCopy(int from, int to, double increase, double amount);
    void ApplyRateCopy(int from, int to, double rate);

private:
    TbufEditCashFlowRate buffer_;
    uint8_t kind_;
    TTableGrid* tblAdjust_;
    QPushButton* btnClose_;
    QPushButton* btnCancel_;
    QPushButton* btnCopy_;
};

// Runs the dialog on the list; true when it was closed with OK (the list
// then holds the edited values).
bool AdjustScheduleAmounts(TAdjustList* rows, int32_t periodsPerYear, uint8_t mode, QWidget* parent = nullptr);
bool AdjustScheduleRates(TAdjustList* rows, uint8_t mode, QWidget* parent = nullptr);

} // namespace kelro
