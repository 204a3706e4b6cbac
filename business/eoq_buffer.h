#pragma once
// Buffer of the economic order quantity calculator: from the cost of writing
// one purchase order, the units used a year, the price of a priced lot, the
// units that price covers and the annual carrying rate, the carrying cost
// and price per unit, the economic order quantity and the instruction how
// many units (or lots) to order. No case file: the last calculation and the
// options live in the registry under the calculator's key.
#include <cstdint>
#include <string>

#include "engine/business/business_equations.h"
#include "shell/calc_buffer.h"

namespace kelro {

inline constexpr const char* EOQTitle = "Economic Ordering Quantity Calculator";

class TbufEOQ : public TCalcBuffer {
public:
    struct Record {
        std::string lCostToWrite, lAnnualUnits, lPrice, lUnitLotSize, lRate, lUnitCarryingCost, lEOQ, lUnitPrice;
        std::string lOrderUnitLots; // the order instruction, empty until a calculation
        double oedCostToWrite = 0;
        float oedAnnualUnits = 0;
        double oedPrice = 0;
        int32_t oedUnitLotSize = 0;
        float oedRate = 0;
        double oedUnitCarryingCost = 0;
        double oedEOQ = 0;
        double oedUnitPrice = 0;
    } Rec;

    struct Options {
        std::string lDefaultPrice, lDefaultUnitLotSize, lDefaultRate;
        double oedDefaultPrice = 0;
        int32_t oedDefaultUnitLotSize = 0;
        float oedDefaultRate = 0;
    } Opt;

    TbufEOQ();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // Raises 604 for a lot size of 0 or below, a carrying cost that is not
    // positive (a price or rate left at 0), inputs that give no real
    // quantity, or more lots than 32 bits count; the record keeps its
    // previous results then.
    void Calculate() override;
    // The three results and the order instruction.
    void ClearResults() override;
    TResultRows Rows() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
    // The eight numbers of the other window (inputs and results); the
    // captions and the order instruction stay.
    void CopyInputsFrom(TCalcBuffer& source) override;

    // "Order 245 units." or "Order 24 lots of 10 units.".
    static std::string OrderText(int32_t lots, int32_t lotSize);

private:
    TequEOQ eoq_;
};

} // namespace kelro
