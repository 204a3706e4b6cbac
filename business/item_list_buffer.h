#pragma once
// What the gross profit and weighted average buffers share: a list of 50
// sold items (description, quantity, unit cost, unit selling price and the
// two row totals), the case files that hold the record and the rows, the
// Last file, and the listing of the items on the clipboard and the report.
// Each calculator adds its record, its engine and its totals.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/business/business_equations.h"
#include "shell/calc_buffer.h"

namespace kelro {

class TItemListBuffer : public TCalcBuffer {
public:
    static constexpr int RowCount = 50;
    // Characters of a description the grid lets the user type.
    static constexpr int DescriptionChars = 24;

    TItemListBuffer(std::string baseTitle, const TCalculatorRec& fileRec);

    // The item rows in list order; 50 from creation and after InitRows.
    std::vector<TItemRec> Items;

    // 50 empty rows numbered 1 to 50.
    void InitRows();
    // The row at a zero-based index, or nullptr.
    TItemRec* GetRow(int index);
    // Total cost and total selling price of one row from its quantity and
    // unit values; nothing for a missing row.
    void RecalcRow(int index);
    // The rows the totals cover, and so the rows the clipboard and the
    // report list: every row with a quantity (a row with quantity 0 is a
    // blank line, skipped).
    std::vector<TItemRec> CountedRows() const;

    TTransferList OptionsRecord() override;
    void InitOptions() override;

    // The listing and the totals, each field of a line apart from the next
    // by a tab and every figure whole, whatever its size; a tab or line
    // break in a description or label shows as a blank.
    std::string ClipboardText() override;
    // The listing and the totals in columns: each figure right-aligned at
    // its column's end, printed whole where it stands a blank clear of the
    // one before it, else as a run of '#' with its sign.
    void OnPrint(TReport& report) override;

    const TCalculatorRec* FileRec() const override { return &fileRec_; }
    bool KeepsLastFile() const override { return true; }
    // Header, the record, the row count (50) and the rows.
    void SaveToFile(const std::string& path) override;
    // Reads a file of this calculator's version 1.1, or a version 1.0 file
    // of either item-list calculator (only its 50 quantities and unit
    // values are taken). The whole file is checked first: a wrong type or
    // version, a size that does not match, more than 50 rows, a row number
    // outside 1 to 50, a number that is not finite, amounts whose totals
    // are not, or quantities whose total does not fit its 32 bits (blank
    // rows anywhere), raise error 601 and leave the buffer as it was. Then
    // Calculate.
    void LoadFromFile(const std::string& path) override;
    [[noreturn]] void RefuseFile(const std::string& why) override;
    // The other window's whole record, labels included; the rows stay.
    void CopyInputsFrom(TCalcBuffer& source) override;

protected:
    // A figure of the totals under the listing, with its label; the figure
    // as the copy and the report show it.
    struct TTotal {
        std::string Label;
        std::string Figure;
    };
    // The totals, a line each of two (left and right).
    virtual std::vector<std::array<TTotal, 2>> Totals() = 0;
    // The width of the left labels' field in the copy.
    virtual int ClipboardLabelWidth() const = 0;
    // True when the engine gives finite results over these rows.
    virtual bool CalculatesFinite(std::vector<TItemRec> rows) const = 0;

private:
    void ReadCurrent(std::span<const uint8_t> body);
    void ReadVersion10(std::span<const uint8_t> body, const std::string& signature);
    void PrintPageHeader(TReport& report) const;
    void PrintTotals(TReport& report);

    const TCalculatorRec& fileRec_;
};

// The image a version 1.0 file of the calculator with this signature holds
// after its header ("grs" 53680 bytes, "avg" 54212); 0 for another.
size_t ItemListVersion10ImageSize(const std::string& signature);

} // namespace kelro
