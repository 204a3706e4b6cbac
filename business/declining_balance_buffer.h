#pragma once
// Buffer of the declining-balance depreciation calculator: the yearly
// schedule of one asset at an acceleration percentage (150, 200 ...) of the
// straight-line rate; case file .dec, which needs a calculated schedule.
#include "business/depreciation_buffer.h"
#include "engine/depreciation/book_depreciation.h"

namespace kelro {

inline constexpr const char* DecBalTitle = "Declining Balance Depreciation Calculator";

class TbufDecBal : public TBookDepreciationBuffer {
public:
    TbufDecBal();
    // The acceleration percentage from the settings.
    void ApplyGlobalDefaults() override;

protected:
    void RunEngine(const TBookDepreciationRecord& r, TDepreciationRows& rows) override;

private:
    TequDecliningBalDep engine_;
};

} // namespace kelro
