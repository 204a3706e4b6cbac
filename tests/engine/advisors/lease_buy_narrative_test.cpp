// The lease-versus-buy narrative read as a user reads it: every figure a
// paragraph states is taken from its text, and the paragraph must add up
// from those figures to the cent; every count of payments it names must be
// the count its total covers (the analysis runs over the shorter term).
// The totals are checked against a schedule worked out here independently.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/advisors/lease_buy.h"
#include "engine/core/coded_error.h"
#include "engine/dates/clock.h"

using namespace kelro;

namespace {

using Cents = int64_t;

Currency Money(double v) { return Currency::FromDouble(v); }

// Payments a year of the frequency codes used here: weekly, biweekly,
// monthly, bimonthly, quarterly, semiannual, annual.
int PerYear(int frequency)
{
    switch (frequency) {
    case 2: return 52;
    case 3: return 26;
    case 6: return 12;
    case 7: return 6;
    case 8: return 4;
    case 9: return 2;
    case 10: return 1;
    }
    ADD_FAILURE() << "frequency " << frequency;
    return 12;
}

class FixedClock {
public:
    FixedClock() { SetTodayProvider([] { return DMYtoStDate(15, 6, 2026); }); }
    ~FixedClock() { SetTodayProvider({}); }
};

// ---- reading the text --------------------------------------------------------

const std::string kFigure = R"((\(?\$[0-9,]+\.[0-9]{2}\)?))";

// "$1,234.56" is 123456, "($1,234.56)" is -123456.
Cents FigureCents(const std::string& text)
{
    const bool negative = !text.empty() && text.front() == '(';
    Cents v = 0;
    for (char ch : text)
        if (ch >= '0' && ch <= '9')
            v = v * 10 + (ch - '0');
    return negative ? -v : v;
}

// Every figure in a piece of text, added up.
Cents SumOfFigures(const std::string& text)
{
    static const std::regex figure(kFigure);
    Cents sum = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), figure); it != std::sregex_iterator(); ++it)
        sum += FigureCents((*it)[1]);
    return sum;
}

// "first 36 of the 60" or "60": the count covered and the count named.
struct Count {
    int covered = -1, of = -1;
};
Count CountOf(const std::ssub_match& first, const std::ssub_match& all)
{
    Count c;
    c.of = std::stoi(all.str());
    c.covered = first.matched ? std::stoi(first.str()) : c.of;
    return c;
}

// What the financing paragraph states.
struct FinanceText {
    Count payments, netFor;
    Cents total = 0, outOfPocket = 0, expenseItems = 0, savings = 0, lossSaving = 0, sellingPrice = 0, net = 0,
          pv = 0;
    std::optional<Cents> payoff;
    bool netNamesPayoff = false;
};

// What the lease paragraph states.
struct LeaseText {
    Count payments, netFor;
    std::optional<Cents> spreadTax;
    Cents total = 0, other = 0, savings = 0, gain = 0, gainTax = 0, net = 0, pv = 0;
};

// What the conclusion states.
struct ConclusionText {
    bool leaseCostsMore = false;
    Cents difference = 0, more = 0, less = 0;
};

std::smatch MustMatch(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    EXPECT_TRUE(std::regex_search(text, m, std::regex(pattern))) << pattern << "\n---\n" << text;
    return m;
}

FinanceText ReadFinance(const std::string& t)
{
    FinanceText f;
    std::smatch m = MustMatch(t, "the total of the (?:first ([0-9]+) of the )?([0-9]+) payments will be " + kFigure +
                                     "\\. ");
    if (m.empty())
        return f;
    f.payments = CountOf(m[1], m[2]);
    f.total = FigureCents(m[3]);
    m = MustMatch(t, "Your out-of-pocket expenses including (.*?) is " + kFigure + "\\. ");
    if (!m.empty()) {
        f.expenseItems = SumOfFigures(m[1]);
        f.outOfPocket = FigureCents(m[2]);
        std::smatch p;
        const std::string items = m[1];
        if (std::regex_search(items, p, std::regex("the payoff of the remaining balance of " + kFigure)))
            f.payoff = FigureCents(p[1]);
        EXPECT_EQ(items.find("tax on the sale of the asset of $"), std::string::npos)
            << "a tax saved named an expense: " << items;
    }
    std::smatch s;
    if (std::regex_search(t, s, std::regex("The total tax savings from (.*?) is " + kFigure + "\\. ")))
        f.savings = FigureCents(s[2]);
    if (std::regex_search(t, s, std::regex("the loss on the sale saves " + kFigure + " in tax\\. ")))
        f.lossSaving = FigureCents(s[1]);
    m = MustMatch(t, "The net cost to finance the use of this asset for (?:the first ([0-9]+) of the )?([0-9]+) "
                     "payments( and the payoff of the remaining balance at the sale)?, .*? the estimated selling "
                     "price of " +
                         kFigure + ", will be " + kFigure + " or expressed in today's money \\(PV\\), that equals " +
                         kFigure + "\\.");
    if (!m.empty()) {
        f.netFor = CountOf(m[1], m[2]);
        f.netNamesPayoff = m[3].matched;
        f.sellingPrice = FigureCents(m[4]);
        f.net = FigureCents(m[5]);
        f.pv = FigureCents(m[6]);
    }
    return f;
}

LeaseText ReadLease(const std::string& t)
{
    LeaseText l;
    std::smatch m = MustMatch(t, "the total of the (?:first ([0-9]+) of the )?([0-9]+) lease payments(?:, with sales "
                                 "tax of " +
                                     kFigure + " spread over them,)? will be " + kFigure + "\\. ");
    if (m.empty())
        return l;
    l.payments = CountOf(m[1], m[2]);
    if (m[3].matched)
        l.spreadTax = FigureCents(m[3]);
    l.total = FigureCents(m[4]);
    m = MustMatch(t, "Other out-of-pocket expenses(?: including (.*?))? will come to " + kFigure + "\\. ");
    if (!m.empty()) {
        l.other = FigureCents(m[2]);
        EXPECT_EQ(l.other, SumOfFigures(m[1])) << "the other expenses add up\n" << t;
    }
    std::smatch s;
    if (std::regex_search(t, s, std::regex("The total tax savings from (.*?) is " + kFigure + "\\. ")))
        l.savings = FigureCents(s[2]);
    if (std::regex_search(t, s,
                          std::regex("sold for a profit of " + kFigure + "\\. \\(There will be a tax liability of " +
                                     kFigure + " as the result of this sale\\.\\) "))) {
        l.gain = FigureCents(s[1]);
        l.gainTax = FigureCents(s[2]);
    }
    m = MustMatch(t, "The net cost to lease this asset for (?:the first ([0-9]+) of the )?([0-9]+) payments, .*?, "
                     "will be " +
                         kFigure + " or expressed in today's money \\(PV\\), that equals " + kFigure + "\\.");
    if (!m.empty()) {
        l.netFor = CountOf(m[1], m[2]);
        l.net = FigureCents(m[3]);
        l.pv = FigureCents(m[4]);
    }
    return l;
}

ConclusionText ReadConclusion(const std::string& t)
{
    ConclusionText c;
    const std::smatch m = MustMatch(t, "the (lease|financing) will cost " + kFigure +
                                           " more than (?:the financing scenario|leasing) \\(" + kFigure + " vs\\. " +
                                           kFigure + "\\)");
    if (m.empty())
        return c;
    c.leaseCostsMore = m[1] == "lease";
    c.difference = FigureCents(m[2]);
    c.more = FigureCents(m[3]);
    c.less = FigureCents(m[4]);
    return c;
}

// ---- the loan and lease worked out independently ------------------------------

// Rounds a / b (b > 0) half away from zero, as money is rounded to cents.
Cents RoundedDiv(__int128 a, __int128 b)
{
    const __int128 q = (a < 0 ? -a : a);
    const __int128 r = (q * 2 + b) / (b * 2);
    return static_cast<Cents>(a < 0 ? -r : r);
}

// A level-payment loan of `amount` cents at rateMilli thousandths of a
// percent a year: the payment is the annuity formula rounded to cents, each
// period's interest the balance times the periodic rate rounded to cents,
// and the last payment clears the balance.
struct Loan {
    Cents payment = 0;
    std::vector<Cents> payments, balances; // after each payment
};
Loan Schedule(Cents amount, int64_t rateMilli, int n, int perYear)
{
    Loan loan;
    const __int128 den = static_cast<__int128>(100000) * perYear; // rate = rateMilli / den a period
    const long double r = static_cast<long double>(rateMilli) / static_cast<long double>(den);
    const long double exact = amount * r / (1 - std::pow(1 + r, -static_cast<long double>(n)));
    loan.payment = static_cast<Cents>(std::llround(exact));
    Cents balance = amount;
    for (int k = 1; k <= n; ++k) {
        const Cents interest = RoundedDiv(static_cast<__int128>(balance) * rateMilli, den);
        const Cents pay = k < n ? loan.payment : balance + interest;
        balance -= pay - interest;
        loan.payments.push_back(pay);
        loan.balances.push_back(balance);
    }
    return loan;
}

struct Terms {
    Cents price = 0, down = 0, leasePayment = 0;
    int64_t loanRateMilli = 0, leaseTaxMilli = 0; // thousandths of a percent
};

// Everything the narrative states, checked: each paragraph adds up from its
// own figures, each count is the count its total covers, and the totals are
// those of the independent schedule.
void ExpectNarrativeAddsUp(const TadvLeaseBuy& lb, const TLeaseBuyInputs& in, const Terms& terms)
{
    const int loanN = in.LoanPayments, leaseN = in.LeasePayments;
    const int covered = std::min(loanN, leaseN);
    const int perYear = PerYear(in.LoanFrequency);

    const FinanceText f = ReadFinance(lb.Texts[1]);
    EXPECT_EQ(f.payments.of, loanN);
    EXPECT_EQ(f.payments.covered, covered);
    EXPECT_EQ(f.netFor.of, loanN);
    EXPECT_EQ(f.netFor.covered, covered);
    const Loan loan = Schedule(terms.price - terms.down, terms.loanRateMilli, loanN, perYear);
    Cents paid = 0;
    for (int k = 0; k < covered; ++k)
        paid += loan.payments[static_cast<size_t>(k)];
    EXPECT_EQ(f.total, -paid) << "the total of the payments it names\n" << lb.Texts[1];
    const Cents balance = loan.balances[static_cast<size_t>(covered - 1)];
    if (covered < loanN) {
        ASSERT_TRUE(f.payoff.has_value()) << lb.Texts[1];
        EXPECT_EQ(*f.payoff, -balance);
        EXPECT_TRUE(f.netNamesPayoff) << lb.Texts[1];
    } else {
        EXPECT_FALSE(f.payoff.has_value()) << lb.Texts[1];
        EXPECT_FALSE(f.netNamesPayoff) << lb.Texts[1];
    }
    EXPECT_EQ(f.outOfPocket, f.total + f.expenseItems) << lb.Texts[1];
    EXPECT_EQ(f.net, f.outOfPocket + f.savings + f.lossSaving + f.sellingPrice) << lb.Texts[1];

    const LeaseText l = ReadLease(lb.Texts[2]);
    EXPECT_EQ(l.payments.of, leaseN);
    EXPECT_EQ(l.payments.covered, covered);
    EXPECT_EQ(l.netFor.of, leaseN);
    EXPECT_EQ(l.netFor.covered, covered);
    const bool spread = in.AcquisitionTiming == 1 || in.LeaseTaxTiming == 1;
    const Cents leaseTax = RoundedDiv(static_cast<__int128>(terms.price) * terms.leaseTaxMilli, 100000);
    const Cents spreadTax = spread ? leaseTax : 0;
    if (spreadTax != 0) {
        ASSERT_TRUE(l.spreadTax.has_value()) << lb.Texts[2];
        EXPECT_EQ(*l.spreadTax, -spreadTax);
    } else {
        EXPECT_FALSE(l.spreadTax.has_value()) << lb.Texts[2];
    }
    EXPECT_EQ(l.total, -(covered * terms.leasePayment + spreadTax)) << lb.Texts[2];
    EXPECT_EQ(l.net, l.total + l.other + l.savings + l.gain + l.gainTax) << lb.Texts[2];

    if (in.DiscountRate == 0) {
        EXPECT_EQ(f.pv, f.net);
        EXPECT_EQ(l.pv, l.net);
    }
    // Each side costs its present value's outflow: one that comes out ahead
    // costs less than nothing.
    const ConclusionText c = ReadConclusion(lb.Texts[3]);
    const Cents financeCost = -f.pv, leaseCost = -l.pv;
    EXPECT_EQ(c.leaseCostsMore, leaseCost > financeCost) << lb.Texts[3];
    EXPECT_EQ(c.more, c.leaseCostsMore ? leaseCost : financeCost) << lb.Texts[3];
    EXPECT_EQ(c.less, c.leaseCostsMore ? financeCost : leaseCost) << lb.Texts[3];
    EXPECT_EQ(c.difference, c.more - c.less) << lb.Texts[3];

    // Money is in cents every year, on both sides.
    for (int y = 0; y < TadvLeaseBuy::Columns; ++y)
        for (double v : {lb.FinanceTaxSavings[y], lb.LeaseTaxSavings[y], lb.PurchaseCashFlow[y], lb.LeaseCashFlow[y],
                         lb.LeasePaymentsYear[y], lb.PurchasePropertyTax[y], lb.LeasePropertyTax[y]})
            EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6) << "year " << y << ": " << v;
}

// ---- the table of analyses -------------------------------------------------------

// A plain purchase and lease of `price` with no tax, no discount, a 5-year
// 200 % declining balance life and the given terms; rows change the rest.
TLeaseBuyInputs Base(double price, float rate, int16_t loanN, double leasePayment, int16_t leaseN)
{
    TLeaseBuyInputs in;
    in.Price = Money(price);
    in.LoanRate = rate;
    in.LoanPayments = loanN;
    in.BusinessUsePct = 100;
    in.DepreciableLife = 5;
    in.DepreciationMethod = TequMACRSDep::Method200DB;
    in.LeasePayment = Money(leasePayment);
    in.LeasePayments = leaseN;
    in.OptionPrice = Money(price); // no gain unless a row says so
    return in;
}

struct NarrativeRow {
    const char* name;
    TLeaseBuyInputs (*make)();
    std::vector<std::string> says; // sentences with figures worked out by hand
};
void PrintTo(const NarrativeRow& r, std::ostream* os) { *os << r.name; }

Terms TermsOf(const TLeaseBuyInputs& in)
{
    Terms t;
    t.price = std::llround(in.Price.ToExtended() * 100);
    t.down = std::llround(in.DownPayment.ToExtended() * 100);
    t.leasePayment = std::llround(in.LeasePayment.ToExtended() * 100);
    t.loanRateMilli = std::llround(static_cast<double>(in.LoanRate) * 1000);
    t.leaseTaxMilli = std::llround(static_cast<double>(in.LeaseSalesTaxRate) * 1000);
    // A financed sales tax is part of the loan.
    if (in.FinanceSalesTax)
        t.down -= RoundedDiv(static_cast<__int128>(t.price) * std::llround(static_cast<double>(in.SalesTaxRate) * 1000),
                             100000);
    return t;
}

class LeaseBuyNarrativeTable : public ::testing::TestWithParam<NarrativeRow> {};

TEST_P(LeaseBuyNarrativeTable, EveryParagraphAddsUpAndNamesTheCountItCovers)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    const TLeaseBuyInputs in = GetParam().make();
    lb.Calculate(in);
    ExpectNarrativeAddsUp(lb, in, TermsOf(in));
    std::string all;
    for (const auto& t : lb.Texts)
        all += t;
    for (const std::string& s : GetParam().says)
        EXPECT_NE(all.find(s), std::string::npos) << s << "\n---\n" << all;
    for (const auto& line : lb.Narrative)
        EXPECT_LE(line.size(), 85u) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Analyses, LeaseBuyNarrativeTable,
    ::testing::Values(
        // 18,341 at 9.5 % over 60 months: ROUND(PMT(0.095/12; 60; -18341); 2)
        // = 385.20; the analysis stops at the lease's 36 months: 36 x 385.20
        // = 13,867.20 paid, and the balance after them (Python decimal
        // schedule, each month's interest rounded to cents) 8,389.19 paid off
        // at the sale. Book value after three years (IRS Table A-1, 20, 32,
        // 19.2 %), in cents: 18,341 - 3,668.20 - 5,869.12 - 3,521.47 =
        // 5,282.21. Net cost -13,867.20 - 8,389.19 + 5,282.21 = -16,974.18;
        // the lease 36 x 420 = 15,120.00.
        NarrativeRow{"loan_longer_60_of_36",
                     [] { return Base(18341, 9.5f, 60, 420, 36); },
                     {"the total of the first 36 of the 60 payments will be ($13,867.20). ",
                      "At the sale, after the first 36 payments, it is expected that the asset will have a fair "
                      "market value (adjusted basis) of $5,282.21. ",
                      "including the payoff of the remaining balance of ($8,389.19) and the total of the periodic "
                      "payment is ($22,256.39). ",
                      "for the first 36 of the 60 payments and the payoff of the remaining balance at the sale, ",
                      "will be ($16,974.18) or expressed",
                      "the total of the 36 lease payments will be ($15,120.00). ",
                      "the financing will cost $1,854.18 more than leasing ($16,974.18 vs. $15,120.00)"}},
        // 15,000 at 6 % over 60 months, 289.99, against a 48-month lease: 48 x
        // 289.99 = 13,919.52 and a balance of 3,369.55 left (Python decimal).
        // Book value after four years 15,000 x 17.28 % = 2,592.00: net cost
        // -13,919.52 - 3,369.55 + 2,592.00 = -14,697.07; lease 48 x 300.
        NarrativeRow{"loan_longer_60_of_48",
                     [] { return Base(15000, 6, 60, 300, 48); },
                     {"the total of the first 48 of the 60 payments will be ($13,919.52). ",
                      "the payoff of the remaining balance of ($3,369.55)",
                      "will be ($14,697.07) or expressed",
                      "the financing will cost $297.07 more than leasing ($14,697.07 vs. $14,400.00)"}},
        // 32,000 with 2,000 down at 6 % over 36 months: 912.66 a month, the
        // last 912.55 (Python decimal), 32,855.65 in all. The lease of 42 x
        // 560 with 6 % sales tax, 1,920.00, spread over the 36 payments the
        // analysis covers: 36 x 560 + 1,920 = 22,080.00. Book value after
        // three years 32,000 x 28.8 % = 9,216: net cost -2,000 - 32,855.65 +
        // 9,216 = -25,639.65.
        NarrativeRow{"lease_longer_42_of_36_tax_spread",
                     [] {
                         auto in = Base(32000, 6, 36, 560, 42);
                         in.DownPayment = Money(2000);
                         in.LeaseSalesTaxRate = 6;
                         in.LeaseTaxTiming = 1;
                         return in;
                     },
                     {"the total of the 36 payments will be ($32,855.65). ",
                      " At the end of the financing, it is expected",
                      "the total of the first 36 of the 42 lease payments, with sales tax of ($1,920.00) spread over "
                      "them, will be ($22,080.00). ",
                      "The net cost to lease this asset for the first 36 of the 42 payments, ",
                      "the financing will cost $3,559.65 more than leasing ($25,639.65 vs. $22,080.00)"}},
        // 20,000 with 5,000 down at 6 % over 48 months (352.28, the last
        // 352.06: 16,909.22), all business use, 25 % on income and on the
        // sale, 5-year 200 % declining balance (4,000, 6,400, 3,840, 2,304).
        // Interest by year (Python decimal): 806.95, 596.00, 372.03, 134.24.
        // Each year's tax saving in cents: 25 % of 4,806.95 = 1,201.7375 ->
        // 1,201.74; 1,749.00; 25 % of 4,212.03 = 1,053.0075 -> 1,053.01;
        // 609.56: 4,613.31. Net cost -21,909.22 + 4,613.31 + 3,456.00 =
        // -13,839.91. Lease 48 x 365 = 17,520, saving 25 % = 4,380; bought
        // for 3,000 at a book value of 3,456: a gain of 456, taxed 114; net
        // -17,520 + 4,380 + 456 - 114 = -12,798.00.
        NarrativeRow{"cents_of_each_years_saving",
                     [] {
                         auto in = Base(20000, 6, 48, 365, 48);
                         in.DownPayment = Money(5000);
                         in.OrdinaryTaxRate = 25;
                         in.SaleTaxRate = 25;
                         in.Depreciate = true;
                         in.OptionPrice = Money(3000);
                         return in;
                     },
                     {"the total of the 48 payments will be ($16,909.22). ",
                      "including downpayment of ($5,000.00) and the total of the periodic payment is ($21,909.22). ",
                      "The total tax savings from depreciation and the interest deduction is $4,613.31. ",
                      "selling price of $3,456.00, will be ($13,839.91) or expressed in today's money (PV), that "
                      "equals ($13,839.91).",
                      "sold for a profit of $456.00. (There will be a tax liability of ($114.00)",
                      "will be ($12,798.00) or expressed",
                      "the financing will cost $1,041.91 more than leasing ($13,839.91 vs. $12,798.00)"}},
        // Equal terms of 42 months: three years and six periods. The part
        // year's book value in cents: 20,000 x (100 - 20 - 32 - 19.2 - 11.52 /
        // 2) % = 4,608.00. Property tax 1.5 % of 16,000, 9,600, 5,760 and half
        // of 1.5 % of 4,608 (69.12 / 2 = 34.56): 504.96 on either side; the
        // miscellaneous expense 4 x 120 = 480; acquisition costs and the lease
        // sales tax (5 % of 20,000) paid at the end.
        NarrativeRow{"equal_terms_part_year_costs_last",
                     [] {
                         auto in = Base(20000, 7.25f, 42, 480, 42);
                         in.DownPayment = Money(1500);
                         in.DiscountRate = 7;
                         in.OrdinaryTaxRate = 30;
                         in.SaleTaxRate = 15;
                         in.Depreciate = true;
                         in.PropertyTaxRate = 1.5f;
                         in.PropertyTaxOnPurchase = in.PropertyTaxOnLease = true;
                         in.AcquisitionCosts = Money(600);
                         in.AcquisitionTiming = 2;
                         in.LeaseSalesTaxRate = 5;
                         in.LeaseTaxTiming = 2;
                         in.MiscAnnualExpense = Money(120);
                         in.TerminationFee = Money(300);
                         in.RefundableDeposit = Money(500);
                         in.OptionPrice = Money(4000);
                         return in;
                     },
                     {"fair market value (adjusted basis) of $4,608.00. ", "property tax of ($504.96)",
                      "up front acquisition costs of ($600.00), applicable sales tax of ($1,000.00), miscellaneous "
                      "periodic lease expenses of ($480.00), property taxes of ($504.96) and end-of-lease expenses "
                      "of ($300.00) will come to ($2,884.96). ",
                      "sold for a profit of $608.00. (There will be a tax liability of ($91.20)"}},
        // A loan shorter than the lease sold below its book value: a loss of
        // 2,880 - 1,500 = 1,380 saves 20 % = 276.00 in tax, told as a saving.
        NarrativeRow{"loan_shorter_sold_at_a_loss",
                     [] {
                         auto in = Base(10000, 8, 36, 300, 48);
                         in.OrdinaryTaxRate = 30;
                         in.SaleTaxRate = 20;
                         in.Depreciate = true;
                         in.OverridePurchaseEnd = true;
                         in.PurchaseEndValue = Money(1500);
                         in.AcquisitionCosts = Money(250);
                         in.AcquisitionTiming = 1;
                         in.LeaseSalesTaxRate = 4;
                         return in;
                     },
                     {"the total of the 36 payments will be ",
                      "the loss on the sale saves $276.00 in tax. ",
                      "the total of the first 36 of the 48 lease payments, with sales tax of ($400.00) spread over "
                      "them, will be ($11,200.00). "}},
        // Quarterly: a loan of 20 quarters against a lease of 12, sold above
        // book value (a tax owed on the gain is an expense), acquisition
        // costs deducted at the start and the lease tax paid then.
        NarrativeRow{"quarterly_loan_longer_sold_at_a_gain",
                     [] {
                         auto in = Base(48000, 5.875f, 20, 2400, 12);
                         in.LoanFrequency = in.LeaseFrequency = 8;
                         in.DownPayment = Money(8000);
                         in.SalesTaxRate = 7;
                         in.DiscountRate = 9;
                         in.BusinessUsePct = 80;
                         in.OrdinaryTaxRate = 28;
                         in.SaleTaxRate = 15;
                         in.Depreciate = true;
                         in.OverridePurchaseEnd = true;
                         in.PurchaseEndValue = Money(20000);
                         in.AcquisitionCosts = Money(900);
                         in.LeaseSalesTaxRate = 7;
                         in.OptionPrice = Money(10000);
                         return in;
                     },
                     {"the total of the first 12 of the 20 payments will be ",
                      "the payoff of the remaining balance of (",
                      "tax on the sale of the asset of (",
                      "up front acquisition costs of ($900.00) and applicable sales tax of ($3,360.00) will come to "}},
        // A lease that comes out ahead: 36 x 100 = 3,600 paid, the asset
        // bought for nothing at its book value of 20,000 x 28.8 % = 5,760 and
        // sold: +2,160. The loan, 20,000 at 6 % over 36 months (608.44, the
        // last payment clearing the balance; Python decimal) pays 21,903.82:
        // -21,903.82 + 5,760 = -16,143.82. The financing costs 16,143.82 +
        // 2,160.00 = 18,303.82 more, not the difference of the two amounts.
        NarrativeRow{"lease_comes_out_ahead",
                     [] {
                         auto in = Base(20000, 6, 36, 100, 36);
                         in.OptionPrice = Money(0);
                         return in;
                     },
                     {"will be $2,160.00 or expressed in today's money (PV), that equals $2,160.00.",
                      "the financing will cost $18,303.82 more than leasing ($16,143.82 vs. ($2,160.00)). All "
                      "things being equal, it seems that leasing is the best course to follow. "}},
        // Weekly, the lease the longer, a financed sales tax, no business use.
        NarrativeRow{"weekly_lease_longer_no_business_use",
                     [] {
                         auto in = Base(9000, 11.5f, 104, 95, 156);
                         in.LoanFrequency = in.LeaseFrequency = 2;
                         in.SalesTaxRate = 6.5f;
                         in.FinanceSalesTax = true;
                         in.BusinessUsePct = 0;
                         in.DiscountRate = 4.5f;
                         in.MiscAnnualExpense = Money(75);
                         return in;
                     },
                     {"the amount being financed, including sales tax, is $9,585.00",
                      "Since sales or use taxes are being financed, the total include $585.00",
                      "the total of the first 104 of the 156 lease payments will be ($9,880.00). "}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a sweep of random analyses --------------------------------------------------

// 400 analyses drawn from a fixed seed over every frequency the years can
// hold, terms of every relation, each timing, taxes, property tax, sales
// taxes, deposits, overrides above and below book value and options above
// and below it. Each narrative must add up and name the counts it covers.
TEST(LeaseBuyNarrativeSweep, EveryParagraphAddsUpAndNamesTheCountItCovers)
{
    FixedClock clock;
    std::mt19937 rng(91);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto chance = [&](int percent) { return pick(1, 100) <= percent; };
    const int frequencies[] = {2, 3, 6, 6, 6, 7, 8, 9, 10};
    int analysed = 0, differentTerms = 0;
    for (int run = 0; run < 400; ++run) {
        TLeaseBuyInputs in;
        Terms terms;
        in.LoanFrequency = in.LeaseFrequency = static_cast<uint8_t>(frequencies[pick(0, 8)]);
        const int perYear = PerYear(in.LoanFrequency);
        const int longest = std::min(373, 30 * perYear);
        in.LoanPayments = static_cast<int16_t>(pick(1, longest));
        in.LeasePayments = chance(25) ? in.LoanPayments : static_cast<int16_t>(pick(1, longest));
        differentTerms += in.LoanPayments != in.LeasePayments;
        terms.price = chance(50) ? pick(10, 2000) * 10000LL : pick(100000, 20000000);
        in.Price = Currency::FromRaw(terms.price * 100);
        terms.down = chance(60) ? pick(0, static_cast<int>(terms.price / 2)) : 0;
        in.DownPayment = Currency::FromRaw(terms.down * 100);
        terms.loanRateMilli = pick(250, 18000);
        in.LoanRate = static_cast<float>(terms.loanRateMilli / 1000.0);
        in.SalesTaxRate = chance(50) ? static_cast<float>(pick(0, 9000) / 1000.0) : 0;
        in.FinanceSalesTax = chance(40);
        // Rates as users type them, mostly whole (a quarter of a cent is
        // where a figure rounded late shows), sometimes with decimals.
        const auto rate = [&](int most) {
            return static_cast<float>(chance(70) ? pick(0, most) : pick(0, most * 1000) / 1000.0);
        };
        in.DiscountRate = chance(40) ? 0 : rate(15);
        const int uses[] = {100, 100, 100, 50, 75, 80, 90};
        in.BusinessUsePct = static_cast<int16_t>(chance(10) ? 0 : chance(70) ? uses[pick(0, 6)] : pick(1, 100));
        in.OrdinaryTaxRate = rate(45);
        in.SaleTaxRate = rate(35);
        in.PropertyTaxRate = chance(50) ? static_cast<float>(pick(0, 3000) / 1000.0) : 0;
        in.PropertyTaxOnPurchase = chance(60);
        in.PropertyTaxOnLease = chance(60);
        in.Depreciate = chance(70);
        in.DepreciableLife = chance(30) ? 0 : static_cast<float>(pick(3, 15));
        in.DepreciationMethod = static_cast<uint8_t>(pick(0, 2));
        if (in.BusinessUsePct > 50 && chance(20))
            in.Section179 = Currency::FromRaw(static_cast<int64_t>(pick(0, static_cast<int>(terms.price / 10))) * 100);
        in.AcquisitionTiming = static_cast<uint8_t>(pick(0, 2));
        in.LeaseTaxTiming = static_cast<uint8_t>(pick(0, 2));
        terms.leasePayment = pick(1000, static_cast<int>(std::max<Cents>(2000, terms.price / 12)));
        in.LeasePayment = Currency::FromRaw(terms.leasePayment * 100);
        terms.leaseTaxMilli = chance(50) ? pick(0, 9000) : 0;
        in.LeaseSalesTaxRate = static_cast<float>(terms.leaseTaxMilli / 1000.0);
        in.RefundableDeposit = Currency::FromRaw(chance(40) ? pick(0, 200000) * 100LL : 0);
        in.AcquisitionCosts = Currency::FromRaw(chance(50) ? pick(0, 300000) * 100LL : 0);
        in.MiscAnnualExpense = Currency::FromRaw(chance(40) ? pick(0, 100000) * 100LL : 0);
        in.TerminationFee = Currency::FromRaw(chance(40) ? pick(0, 100000) * 100LL : 0);
        in.OverridePurchaseEnd = chance(30);
        in.PurchaseEndValue = Currency::FromRaw(pick(0, static_cast<int>(terms.price)) * 100LL);
        in.OverrideLeaseEnd = chance(30);
        in.LeaseEndValue = Currency::FromRaw(pick(0, static_cast<int>(terms.price)) * 100LL);
        in.OptionPrice = Currency::FromRaw(pick(0, static_cast<int>(terms.price)) * 100LL);

        // The figures drawn are the figures the inputs hold.
        ASSERT_EQ(TermsOf(in).loanRateMilli, terms.loanRateMilli);
        ASSERT_EQ(TermsOf(in).leaseTaxMilli, terms.leaseTaxMilli);
        ASSERT_EQ(TermsOf(in).leasePayment, terms.leasePayment);
        TadvLeaseBuy lb(std::optional<TAutoTables>{});
        try {
            lb.Calculate(in);
        } catch (const ECodedError&) {
            continue; // an analysis the engine refuses (a 179 deduction over the cost, ...)
        }
        ++analysed;
        SCOPED_TRACE("run " + std::to_string(run));
        ExpectNarrativeAddsUp(lb, in, TermsOf(in));
        if (::testing::Test::HasFailure())
            break; // one analysis' failures are enough to read
    }
    EXPECT_GE(analysed, 350);
    EXPECT_GE(differentTerms, 250);
}

} // namespace
