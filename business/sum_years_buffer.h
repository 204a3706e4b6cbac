#pragma once
// Buffer of the sum-of-the-years'-digits depreciation calculator: the yearly
// schedule of one asset with its business-use share; case file .sum.
#include "business/depreciation_buffer.h"
#include "engine/depreciation/book_depreciation.h"

namespace kelro {

inline constexpr const char* SumOfYearsTitle = "Sum-of-Years Depreciation Calculator";

class TbufSumofYears : public TBookDepreciationBuffer {
public:
    TbufSumofYears();
    // The business use from the settings.
    void ApplyGlobalDefaults() override;

protected:
    void RunEngine(const TBookDepreciationRecord& r, TDepreciationRows& rows) override;

private:
    TequSumOfYearsDep engine_;
};

} // namespace kelro
