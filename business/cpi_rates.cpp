#include "business/cpi_rates.h"

namespace kelro {

// 1960-2002 as the calculator has always carried them; 2003 on the CPI-U
// (all urban consumers, U.S. city average, all items) December-to-December
// changes, the kind the carried figures from 1995 on are.
const std::array<float, LastCpiYear - FirstCpiYear + 1> CpiRates = {
    1.6f,  1.0f,  1.1f, 1.2f, 1.3f,  1.7f, 2.9f, 2.9f, 4.2f, 5.4f,  // 1960-1969
    5.9f,  4.3f,  3.3f, 6.2f, 11.0f, 9.1f, 5.8f, 6.5f, 7.6f, 11.5f, // 1970-1979
    13.5f, 10.4f, 6.1f, 3.2f, 4.3f,  3.6f, 1.9f, 3.7f, 4.1f, 4.8f,  // 1980-1989
    5.4f,  4.2f,  3.0f, 3.0f, 2.6f,  2.5f, 3.3f, 1.7f, 1.6f, 2.7f,  // 1990-1999
    3.4f,  1.6f,  2.4f, 1.9f, 3.3f,  3.4f, 2.5f, 4.1f, 0.1f, 2.7f,  // 2000-2009
    1.5f,  3.0f,  1.7f, 1.5f, 0.8f,  0.7f, 2.1f, 2.1f, 1.9f, 2.3f,  // 2010-2019
    1.4f,  7.0f,  6.5f, 3.4f, 2.9f,  2.7f,                          // 2020-2025
};

} // namespace kelro
