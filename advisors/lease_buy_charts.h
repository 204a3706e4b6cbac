#pragma once
// The three sensitivity charts of the lease-versus-buy advisor: how the
// present values of buying and of leasing move when the asset price, the
// loan rate or the lease payment varies from half to one and a half times
// its value, in steps of 10 %. Plain figures; the charts window draws them.
#include <utility>
#include <vector>

namespace kelro {

// What the charts start from: three inputs of the record (as last
// transferred from the window) and the three figures of the last
// calculation.
struct TLeaseBuyChartInputs {
    double Price = 0, LoanRate = 0, LeasePayment = 0;
    double NetPurchaseCost = 0, NetLeaseCost = 0, TotalLoanInterest = 0;
};

struct TLeaseBuyChart {
    std::vector<std::pair<double, double>> Purchase, Lease; // (x, y) points
    double BottomMin = 0, BottomMax = 0, LeftMin = 0, LeftMax = 0;
};

// Raises advisor error 125 unless the price is above 0 and both costs are
// -1 or less (nothing was calculated).
void CheckChartInputs(const TLeaseBuyChartInputs& in);

// x from |base x 0.5| while x <= |base x 1.5|, times 1.1 a step (12 points
// for any positive base). A base of 0 or below gives no points: the
// stepping would never end.
TLeaseBuyChart AssetPriceChart(const TLeaseBuyChartInputs& in);
TLeaseBuyChart LoanRateChart(const TLeaseBuyChartInputs& in);
TLeaseBuyChart LeasePaymentChart(const TLeaseBuyChartInputs& in);

} // namespace kelro
