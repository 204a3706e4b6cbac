#include "business/date_text.h"

#include "engine/core/masks.h"

namespace kelro {

std::string CaseDateText(TStDate date)
{
    const std::string mask = GlobalMasks().GetDateMask(true);
    return DateInPicture(date, mask.empty() ? "mm/dd/yyyy" : mask);
}

} // namespace kelro
