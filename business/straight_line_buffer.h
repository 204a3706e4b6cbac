#pragma once
// Buffer of the straight-line depreciation calculator: the yearly
// straight-line schedule of one asset with its business-use share; case
// file .sld.
#include "business/depreciation_buffer.h"
#include "engine/depreciation/book_depreciation.h"

namespace kelro {

inline constexpr const char* SLDepTitle = "Straight Line Depreciation Calculator";

class TbufSLDep : public TBookDepreciationBuffer {
public:
    TbufSLDep();
    // The business use from the settings.
    void ApplyGlobalDefaults() override;

protected:
    void RunEngine(const TBookDepreciationRecord& r, TDepreciationRows& rows) override;

private:
    TequStraightLineDep engine_;
};

} // namespace kelro
