#include "engine/schedules/rental_schd.h"

#include <algorithm>
#include <cmath>

#include "engine/schedules/cash_flow_errors.h"

namespace kelro {
namespace {

// Money arithmetic rounds every sum and product to the 1/10000, ties to even.
Currency Round(long double value) { return Currency::FromDouble(value); }
long double X(Currency c) { return c.ToExtended(); }

// With the sale booked in its own calendar month, a holding period of under
// 40 whole years spans at most 481 months (closing at a month end, selling
// late in the 480th month after it) and 41 calendar years.
constexpr int kMaxMonths = 12 * TschRentalAnalysis::MaxHoldingYears + 1;
constexpr int kMaxYears = TschRentalAnalysis::MaxHoldingYears + 1;

struct Mortgage {
    Currency amount;
    double rate = 0; // percent
    int32_t payments = 0;
    uint8_t method = mpNormal;
};

bool FinitePercents(const TRentalAnalysisInputs& in)
{
    for (double v : {in.BusinessUse, in.Appreciation, in.Rate1, in.Points1, in.TaxBracket, in.ExpenseIncrease,
                     in.PropertyTaxIncrease, in.UsefulLife, in.SellingCosts, in.Rate2, in.Points2, in.RentIncrease,
                     in.Occupancy})
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

void TschRentalAnalysis::Calculate(std::vector<TRentalYearRow>* rows, const TRentalAnalysisInputs& in)
{
    if (rows == nullptr)
        RaiseCashFlowError(520);
    if (!IsValidStDate(in.ClosingDate) || !IsValidStDate(in.SaleDate) || in.Method1 > mpInterestOnly ||
        in.Method2 > mpInterestOnly || in.TaxEffect > teNoDepreciation || in.Payments1 < 0 || in.Payments2 < 0 ||
        !FinitePercents(in))
        RaiseCashFlowError(512);
    if (in.ClosingDate >= in.SaleDate)
        RaiseCashFlowError(513);
    const TStDateDiff held = DateDiff(in.ClosingDate, in.SaleDate);
    if (held.Years >= MaxHoldingYears)
        RaiseCashFlowError(532);

    // Working storage: months 1..T and years 1..41 (slot 0 unused).
    std::array<Currency, kMaxMonths + 1> deductions{}, cashOut{}, cashIn{};
    std::array<Currency, kMaxYears + 1> yearCashIn{}, yearCashOut{}, yearResult{};

    // Holding period, in calendar months: month 1 is the closing month and
    // the sale is booked in the month (and so the calendar year) it falls in.
    int closeDay, closeMonth, closeYear, saleDay, saleMonth, saleYear;
    StDateToDMY(in.ClosingDate, closeDay, closeMonth, closeYear);
    StDateToDMY(in.SaleDate, saleDay, saleMonth, saleYear);
    const int T = 12 * (saleYear - closeYear) + (saleMonth - closeMonth) + 1;
    const int F = 13 - closeMonth; // months of the first calendar year
    const int S = saleMonth;
    if (T < 1 || T > kMaxMonths || saleYear - closeYear + 1 > kMaxYears)
        RaiseCashFlowError(532);

    // Selling price: grown by whole years of appreciation unless given.
    Currency fv = in.FutureValue;
    if (fv.Raw() == 0) {
        fv = in.Price;
        for (int y = 0; y < held.Years; ++y)
            fv = Round(X(fv) * (1 + in.Appreciation / 100));
    }

    const bool taxed = in.TaxEffect != teNotConsidered;
    const double bracket = taxed ? in.TaxBracket : 0;

    const Currency points1 = Round(in.Points1 / 100 * X(in.Mortgage1));
    const Currency points2 = Round(in.Points2 / 100 * X(in.Mortgage2));

    auto monthlyPayment = [&](const Mortgage& m) -> Currency {
        if (m.amount.Raw() <= 0 || m.payments <= 0 || m.rate < 0)
            return Currency();
        if (m.rate == 0) // no interest: the principal alone, spread over the term
            return m.method == mpInterestOnly ? Currency() : Round(X(m.amount) / m.payments);
        switch (m.method) {
        case mpNormal:
            return loan_.LoanPayment(m.payments, m.amount,
                                     static_cast<double>(rate_.PeriodicRate(6, 6, m.rate / 100, rateBasis_)));
        case mpInterestOnly: return Round(X(m.amount) * (m.rate / 100 / 12));
        default: return Round(X(m.amount) / m.payments);
        }
    };

    // Runs one mortgage over the months it is paid within the holding period
    // and returns the balance still owed at the sale.
    auto runMortgage = [&](const Mortgage& m) -> Currency {
        Currency balance = m.amount;
        if (m.amount.Raw() == 0 || m.payments == 0)
            return balance;
        const Currency payment = monthlyPayment(m);
        const int months = std::min(m.payments, T);
        const long double i = m.rate / 100 / 12;
        for (int month = 1; month <= months; ++month) {
            Currency interest;
            switch (m.method) {
            case mpNormal:
                interest = Round(i * X(balance));
                balance = Round(X(balance) - (X(payment) - X(interest)));
                cashOut[month] += payment;
                break;
            case mpFixed:
                interest = Round(i * X(balance));
                cashOut[month] += Round(X(payment) + X(interest));
                balance = Round(X(balance) - X(payment));
                break;
            default:
                interest = payment;
                cashOut[month] += payment;
                break;
            }
            if (taxed)
                deductions[month] += interest;
        }
        if (m.method == mpInterestOnly && months > 0) {
            // The principal is repaid in the mortgage's last month within
            // the holding period.
            cashOut[months] += m.amount;
            balance = Currency();
        }
        return balance;
    };
    const Currency balance1 = runMortgage({in.Mortgage1, in.Rate1, in.Payments1, in.Method1});
    const Currency balance2 = runMortgage({in.Mortgage2, in.Rate2, in.Payments2, in.Method2});

    // Points are paid at closing; with all tax advantages they are deducted
    // evenly over each mortgage's term (only the months held count).
    cashOut[1] += points1 + points2;
    if (in.TaxEffect == teAllAdvantages) {
        auto spread = [&](Currency points, int32_t payments) {
            if (payments <= 0)
                return;
            const Currency share = Round(X(points) / payments);
            for (int month = 1; month <= std::min(payments, T); ++month)
                deductions[month] += share;
        };
        spread(points1, in.Payments1);
        spread(points2, in.Payments2);
    }

    // Rents and expenses grow on each anniversary month of the closing.
    long double rent = in.Occupancy / 100 * X(in.MonthlyRents);
    long double expenses = X(in.MonthlyExpenses);
    for (int month = 1; month <= T; ++month) {
        if (month > 12 && month % 12 == 1) {
            rent *= 1 + in.RentIncrease / 100;
            expenses *= 1 + in.ExpenseIncrease / 100;
        }
        cashIn[month] = Round(rent);
        cashOut[month] = Round(X(cashOut[month]) + expenses);
        if (taxed)
            deductions[month] = Round(X(deductions[month]) + expenses);
    }

    // The sale: the selling price replaces that month's rent; selling costs
    // and both remaining balances are paid out of it.
    const long double sellingCosts = in.SellingCosts / 100 * X(fv);
    cashIn[T] = fv;
    if (taxed)
        deductions[T] += Round(sellingCosts + X(in.Price));
    cashOut[T] = Round(sellingCosts + X(cashOut[T]) + X(balance1) + X(balance2));

    const double life = in.UsefulLife;
    Currency depreciation;
    if (in.TaxEffect == teAllAdvantages && life > 0 && in.BusinessUse > 0)
        depreciation = Round(X(Round(X(in.DepreciationBasis) + X(in.Improvements))) * in.BusinessUse / 100 / life);
    const long double d = X(depreciation);
    const double lifeFraction = life - std::floor(life);

    // Fold the months into calendar years.
    Currency ci, co, dd;
    int y = 1;
    Currency propertyTax = in.PropertyTaxes;
    for (int month = 1; month <= T; ++month) {
        ci += cashIn[month];
        co += cashOut[month];
        dd += deductions[month];
        const bool closes = month == F || (month > F && (month - F) % 12 == 0) || month == T;
        if (!closes)
            continue;
        yearCashIn[y] = ci;
        long double tax = X(propertyTax);
        if (month == F)
            tax = tax * F / 12;
        else if (month == T)
            tax = tax * S / 12;
        yearCashOut[y] = Round(X(co) + tax);
        Currency taxable = Round(X(ci) - (tax + X(dd)));
        if (in.TaxEffect == teAllAdvantages) {
            const double year = y;
            if (y == 1 && F < 12)
                taxable = Round(X(taxable) - d * F / 12);
            else if (year <= life)
                taxable = Round(X(taxable) - d);
            else if (year == life + 1 && F < 12)
                taxable = Round(X(taxable) - d * (12 - F) / 12);
            else if (life < year && year < life + 1 && lifeFraction > 0) {
                taxable = Round(X(taxable) - lifeFraction * d);
                if (F < 12)
                    taxable = Round(X(taxable) - d * (12 - F) / 12);
            }
        }
        if (taxable < -in.AllowableLosses)
            taxable = -in.AllowableLosses;
        yearResult[y] = -taxable;
        ci = co = dd = Currency();
        ++y;
        propertyTax = Round(X(propertyTax) + X(propertyTax) * in.PropertyTaxIncrease / 100);
    }

    // The down payment and the improvements leave in the first year; they are
    // capital, not part of any year's taxable result.
    yearCashOut[1] = Round(X(in.Improvements) + (X(in.Price) - (X(in.Mortgage1) + X(in.Mortgage2))) + X(yearCashOut[1]));

    std::vector<TRentalYearRow> result;
    result.reserve(static_cast<size_t>(saleYear - closeYear + 1));
    double cumulative = 0;
    for (int year = closeYear, k = 1; year <= saleYear; ++year, ++k) {
        TRentalYearRow row;
        row.Year = year;
        row.Months = k == 1 ? F : year == saleYear ? S : 12;
        row.ActualCashIn = yearCashIn[k].ToDouble();
        row.ActualCashOut = yearCashOut[k].ToDouble();
        row.NetTaxEffect = bracket / 100 * yearResult[k].ToDouble();
        row.AfterTaxCF = row.ActualCashIn - row.ActualCashOut + row.NetTaxEffect;
        cumulative += row.AfterTaxCF;
        row.CumulativeCF = cumulative;
        result.push_back(row);
    }
    *rows = std::move(result);
}

} // namespace kelro
