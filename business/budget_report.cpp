#include "business/budget_report.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/globals.h"
#include "engine/core/text_format.h"
#include "platform/report.h"

namespace kelro {

namespace {

using R = TBudgetMonthRec;

std::string Money(double value) { return Format("%m", {value}); }

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool Blank(const std::string& text) { return Trimmed(text).empty(); }

// A phone number counts only when it holds more than the mask's dashes.
bool PhoneHasDigits(std::string phone)
{
    for (int i = 0; i < 2; ++i) {
        const auto dash = phone.find('-');
        if (dash != std::string::npos)
            phone.erase(dash, 1);
    }
    return !Blank(phone);
}

size_t Utf8Length(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// A label cut where it would run into the amount printed right of it, with
// one blank between. Widths are taken as Courier's, 0.6 of the point size
// a character; a proportional printer font is narrower, so the estimate
// errs on the side of room.
std::string LabelCutBeforeAmount(const TReport& r, const std::string& label, double labelX,
                                 const std::string& amount, double amountRight)
{
    const double character = 0.6 * r.Font().Size / 72.0;
    const double room = amountRight - static_cast<double>(Utf8Length(amount) + 1) * character - labelX;
    const size_t fits = room <= 0 ? 0 : static_cast<size_t>(room / character + 1e-9);
    return Utf8Length(label) > fits ? CutUtf8(label, fits) : label;
}

std::string Label(const TBudgetLabels& labels, int code)
{
    return BudgetReportLabel(code, labels.Accounts[static_cast<size_t>(BudgetAmountIndex(code))]);
}

void CheckMonth(int month)
{
    if (month < 0 || month >= BudgetMonthCount)
        throw std::out_of_range("a budget month must be from 1 to 12");
}

// ---- the monthly budget --------------------------------------------------------

class MonthlyReport {
public:
    MonthlyReport(TReport& report, const TBudgetReportSettings& settings, const TBudgetLabels& labels,
                  const TBudgetMonths& months, const TBudgetPreparedFor& contact)
        : r_(report), s_(settings), labels_(labels), months_(months), contact_(contact)
    {
    }

    void Run();

private:
    // One cell of the two-column expense table.
    struct Cell {
        enum Kind { Empty, Account, GroupTotal, TotalExpenses } What = Empty;
        int Code = 0;
        BudgetGroup Group = BudgetGroup::Shelter;
        const char* Caption = nullptr;
    };
    static Cell A(int code) { return {Cell::Account, code, BudgetGroup::Shelter, nullptr}; }
    static Cell T(BudgetGroup group, const char* caption) { return {Cell::GroupTotal, 0, group, caption}; }
    static Cell E() { return {}; }
    static Cell X() { return {Cell::TotalExpenses, 0, BudgetGroup::Shelter, nullptr}; }

    void PageHeader();
    void Footer();
    void CoverPage();
    void Body(int month, const R& rec, const R& base, const char* typeText);
    void PrintCell(const Cell& cell, const R& rec, const R& base, double labelX, double amountX, double pctX);
    std::string Percent(double amount, double baseAmount, const R& rec) const;
    std::string PreparedForName() const;

    TReport& r_;
    TBudgetReportSettings s_;
    const TBudgetLabels& labels_;
    const TBudgetMonths& months_;
    const TBudgetPreparedFor& contact_;
};

void MonthlyReport::Run()
{
    int first = s_.FirstMonth, last = s_.LastMonth;
    if (s_.RangeChoice == 0)
        first = last = s_.CurrentMonth;
    else if (s_.RangeChoice == 2)
        first = 0, last = 11;
    CheckMonth(first);
    CheckMonth(last);
    const bool projected = s_.PrintWhat == 1 || s_.PrintWhat == 2;
    const bool actual = s_.PrintWhat == 0 || s_.PrintWhat == 2;
    const bool both = s_.PrintWhat == 2;
    s_.PercentBasis = projected ? 0 : 1;

    if (s_.PreparedFor) {
        CoverPage();
        r_.NewPage();
    }
    PageHeader();
    // Every body starts a page under its header, the footer of a page
    // speaks of its body's basis, and no empty page follows the last body.
    for (int m = first;; m = (m + 1) % BudgetMonthCount) {
        const R& p = months_[BudgetProjected][static_cast<size_t>(m)];
        const R& a = months_[BudgetActual][static_cast<size_t>(m)];
        if (projected) {
            Body(m, p, p, BudgetTypeNames[BudgetProjected]);
            if (both)
                s_.PercentBasis = 1;
            if (both || m != last) {
                r_.NewPage();
                PageHeader();
            }
        }
        if (actual) {
            Body(m, a, p, BudgetTypeNames[BudgetActual]);
            if (both)
                s_.PercentBasis = 0;
            if (m != last) {
                r_.NewPage();
                PageHeader();
            }
        }
        if (m == last)
            break;
    }
}

void MonthlyReport::PageHeader()
{
    if (s_.PreparedFor)
        Footer();
    r_.GotoFirstLine();
    r_.NewLine();
    r_.SetBold(true);
    r_.SetFontSize(12);
    r_.SetUnderline(true);
    r_.PrintCenter("Budget Calculator", 4.25);
    r_.SetUnderline(false);
    r_.SetFontSize(10);
    r_.PrintLeft("Prepared On: " + contact_.PreparedOn, 0.3);
    r_.PrintRight(Format("Page: %d", {r_.CurrentPage()}), 7.9);
    r_.SetBold(false);
    for (int i = 0; i < 3; ++i)
        r_.NewLine();
}

std::string MonthlyReport::PreparedForName() const
{
    const TAmortAccountRec& a = contact_.Account;
    std::string name = a.FirstName + " ";
    if (!Blank(a.MiddleInitial))
        name += a.MiddleInitial + ". ";
    if (!Blank(a.LastName))
        name += a.LastName;
    return name;
}

void MonthlyReport::Footer()
{
    // The last three lines above the bottom margin: the note on the
    // percentages, a blank line, who the report is for and by whom. In the
    // 10 points of the page's body, whatever the printer font, so that the
    // note keeps to its line; a line higher where the names take two.
    const TAmortAccountRec& a = contact_.Account;
    const int size = r_.Font().Size;
    r_.SetFontSize(10);
    std::string line = CutUtf8("Prepared For: " + a.FirstName, 39) + " ";
    if (!Blank(a.MiddleInitial))
        line += a.MiddleInitial + ". ";
    if (!Blank(a.LastName))
        line += a.LastName;
    const std::string by = "Prepared By: " + contact_.Preparer;
    const bool oneLine = 0.3 + r_.TextWidth(Trimmed(line) + " ") + r_.TextWidth(by) <= 7.9;
    r_.SetYPos(r_.LastLineY() - (oneLine ? 2 : 3) * r_.LineHeight());
    r_.PrintLeft(s_.PercentBasis == 0
                     ? "*Projected expense percentages are a percent of the projected total income for the month."
                     : "*Actual expense percentages are a percent of the projected budgeted expense.",
                 0.3);
    r_.NewLine();
    r_.NewLine();
    r_.PrintLeft(line, 0.3);
    r_.PrintRight(by, 7.9);
    r_.SetFontSize(size);
}

void MonthlyReport::CoverPage()
{
    const TAmortAccountRec& a = contact_.Account;
    r_.GotoFirstLine();
    for (int i = 0; i < 3; ++i)
        r_.NewLine();
    r_.SetBold(true);
    r_.SetFontSize(12);
    r_.SetUnderline(true);
    r_.PrintCenter("Budget Calculator", 4.25);
    r_.NewLine();
    r_.NewLine();
    r_.SetUnderline(false);
    r_.SetFontSize(10);
    r_.SetBold(false);
    for (int i = 0; i < 3; ++i)
        r_.NewLine();
    r_.SetYPos(r_.PageHeight() / 2);
    const double centre = r_.PageWidth() / 2;
    auto line = [&](const std::string& label, const std::string& value) {
        r_.PrintCenter(Format("%-27s %25s", {label, value}), centre);
        r_.NewLine();
    };
    line("Prepared For:", Trimmed(PreparedForName()));
    if (!Blank(a.Business))
        line("Business:", a.Business);
    if (!Blank(a.Address1))
        line("Address:", a.Address1);
    if (!Blank(a.Address2))
        line("", a.Address2);
    const std::string city = Trimmed(a.City), state = Trimmed(a.State);
    line("", !city.empty() && !state.empty() ? city + ", " + state : city.empty() ? state : city);
    if (!Blank(a.Zip))
        line("", a.Zip);
    if (!Blank(a.Country))
        line("", a.Country);
    if (PhoneHasDigits(a.Phone1))
        line("Phone1:", a.Phone1);
    if (PhoneHasDigits(a.Phone2))
        line("Phone2:", a.Phone2);
    if (!Blank(a.Extension))
        line("Ext:", a.Extension);
    r_.NewLine();
    r_.NewLine();
    line("Prepared By:", contact_.Preparer);
}

std::string MonthlyReport::Percent(double amount, double baseAmount, const R& rec) const
{
    const double divisor = s_.PercentBasis == 0 ? rec.Results[R::TotalIncome] : baseAmount;
    const double pct = divisor != 0 ? amount / divisor * 100 : 0;
    return Format("%3.1f%s", {pct, "%"});
}

void MonthlyReport::PrintCell(const Cell& cell, const R& rec, const R& base, double labelX, double amountX,
                              double pctX)
{
    switch (cell.What) {
    case Cell::Empty: return;
    case Cell::Account: {
        const double amount = rec.Amount(cell.Code);
        const std::string money = Money(amount);
        r_.PrintLeft(LabelCutBeforeAmount(r_, Label(labels_, cell.Code), labelX, money, amountX), labelX);
        r_.PrintRight(money, amountX);
        r_.PrintRight(Percent(amount, base.Amount(cell.Code), rec), pctX);
        return;
    }
    case Cell::GroupTotal: {
        const double amount = rec.GroupTotal(cell.Group);
        r_.SetItalic(true);
        r_.PrintLeft(cell.Caption, labelX);
        r_.PrintRight(Money(amount), amountX);
        r_.PrintRight(Percent(amount, base.GroupTotal(cell.Group), rec), pctX);
        r_.SetItalic(false);
        return;
    }
    case Cell::TotalExpenses:
        r_.SetItalic(true);
        r_.PrintLeft(LabelCutBeforeAmount(r_, labels_.TotalExpenses, labelX, rec.TotalExpensesText, amountX),
                     labelX);
        r_.PrintRight(rec.TotalExpensesText, amountX);
        r_.SetItalic(false);
        return;
    }
}

void MonthlyReport::Body(int month, const R& rec, const R& base, const char* typeText)
{
    using G = BudgetGroup;
    r_.SetBold(true);
    r_.SetUnderline(true);
    r_.PrintLeft(std::string(typeText) + " Budget for the Month of " + BudgetMonthNames[static_cast<size_t>(month)],
                 0.5);
    r_.SetUnderline(false);
    r_.NewLine();
    r_.NewLine();
    r_.PrintLeft("Expenses", 0.5);
    r_.PrintRight("Amount", 3.5);
    r_.PrintRight("Pct.*", 4.1);
    r_.PrintRight("Amount", 7.2);
    r_.PrintRight("Pct.*", 7.8);
    r_.SetBold(false);
    r_.NewLine();
    r_.NewLine();

    const Cell rows[22][2] = {
        {A(1), A(17)},
        {A(2), A(18)},
        {A(3), A(19)},
        {A(4), T(G::FoodClothing, "Food & Clothing Total:")},
        {A(5), E()},
        {A(6), A(20)},
        {A(7), A(21)},
        {T(G::Shelter, "Shelter Total:"), A(22)},
        {E(), A(23)},
        {A(8), A(24)},
        {A(9), A(25)},
        {A(10), T(G::RecreationEducation, "Recreation Total:")},
        {A(11), E()},
        {A(12), A(26)},
        {T(G::Transportation, "Transportation Total:"), A(27)},
        {E(), A(28)},
        {A(13), A(29)},
        {A(14), A(30)},
        {A(15), A(31)},
        {A(16), T(G::OtherExpenses, "Other Expenses Total:")},
        {T(G::HealthPersonalCare, "Personal Care Total:"), E()},
        {E(), X()},
    };
    for (const auto& row : rows) {
        PrintCell(row[0], rec, base, 0.5, 3.5, 4.1);
        PrintCell(row[1], rec, base, 4.3, 7.2, 7.8);
        r_.NewLine();
    }

    r_.NewLine();
    r_.NewLine();
    r_.SetBold(true);
    r_.PrintLeft("Income", 0.5);
    r_.SetBold(false);
    r_.NewLine();
    r_.NewLine();
    for (int code = 41; code <= 46; ++code) {
        PrintCell(A(code), rec, base, 0.5, 3.5, 4.1);
        r_.NewLine();
    }
    r_.SetItalic(true);
    r_.PrintLeft(LabelCutBeforeAmount(r_, labels_.TotalIncome, 0.5, rec.TotalIncomeText, 3.5), 0.5);
    r_.PrintRight(rec.TotalIncomeText, 3.5);
    r_.SetItalic(false);
    r_.NewLine();
    r_.NewLine();
    r_.SetBold(true);
    r_.SetItalic(true);
    r_.PrintLeft(LabelCutBeforeAmount(r_, labels_.Surplus, 0.5, rec.SurplusText, 4.1), 0.5);
    r_.PrintRight(rec.SurplusText, 4.1);
    r_.SetItalic(false);
    r_.SetBold(false);
    r_.NewLine();
    r_.NewLine();
}

} // namespace

std::string BudgetReportLabel(int code, const std::string& label)
{
    std::string text = DeleteFirstChar('&', label);
    if (code == 9 || code == 11 || code == 29)
        text = DeleteFirstChar('&', text);
    return text;
}

void PrintBudgetMonthly(TReport& report, TBudgetReportSettings settings, const TBudgetLabels& labels,
                        const TBudgetMonths& months, const TBudgetPreparedFor& contact)
{
    MonthlyReport(report, settings, labels, months, contact).Run();
}

// ---- cash flows ----------------------------------------------------------------

void PrintBudgetCashFlows(TReport& r, const std::string& title, int type, int firstMonth, int lastMonth,
                          double initialCash, const TBudgetYear& months)
{
    CheckMonth(firstMonth);
    CheckMonth(lastMonth);
    const double centre = r.PageWidth() / 2;
    r.GotoFirstLine();
    r.NewLine();
    r.NewLine();
    r.SetFont("Courier New", 10);
    r.SetBold(true);
    r.PrintCenter(title, centre);
    r.SetBold(false);
    r.NewLine();
    r.NewLine();
    r.PrintRight(Format("Page: %d", {r.CurrentPage()}), 8);
    r.NewLine();
    r.NewLine();
    r.SetBold(true);
    r.SetUnderline(true);
    r.PrintCenter(type == BudgetActual ? "Actual Cash Flows " : "Projected Cash Flows", centre);
    r.SetUnderline(false);
    r.NewLine();
    r.NewLine();
    r.PrintRight("Month", 1);
    r.PrintRight("Cash InFlows", 2.75);
    r.PrintRight("Cash OutFlows", 4.5);
    r.PrintRight("Monthly Diff", 6.25);
    r.PrintRight("Balance", 8);
    r.NewLine();
    r.Line(0.3, r.YPos(), 8.2, r.YPos());
    r.NewLine();
    r.NewLine();
    r.SetBold(false);
    r.PrintRight("Initial Balance:", 7);
    r.PrintRight(Money(initialCash), 8);
    r.NewLine();
    double balance = initialCash;
    for (int m = firstMonth; m <= lastMonth; ++m) {
        const R& rec = months[static_cast<size_t>(m)];
        balance += rec.Results[R::IncomeLessExpenses];
        r.PrintRight(BudgetMonthAbbreviations[static_cast<size_t>(m)], 1);
        r.PrintRight(Money(rec.Results[R::TotalIncome]), 2.75);
        r.PrintRight(Money(rec.Results[R::TotalExpenses]), 4.5);
        r.PrintRight(Money(rec.Results[R::IncomeLessExpenses]), 6.25);
        r.PrintRight(Money(balance), 8);
        r.NewLine();
    }
}

// ---- income and expense analysis ---------------------------------------------------

long long BudgetPercentOf(double projected, double actual)
{
    if (projected == 0)
        return 0;
    return std::llrint(actual / projected * 100);
}

void PrintBudgetAnalysis(TReport& r, const std::string& title, const R& p, const R& a)
{
    const double centre = r.PageWidth() / 2;
    r.GotoFirstLine();
    r.NewLine();
    r.NewLine();
    r.SetFont("Courier New", 10);
    r.PrintRight(Format("Page: %d", {r.CurrentPage()}), 8);
    r.NewLine();
    r.NewLine();
    r.SetBold(true);
    r.PrintCenter(title, centre);
    r.NewLine();
    r.NewLine();
    r.SetUnderline(true);
    r.PrintCenter("INCOME AND EXPENSE ANALYSIS", centre);
    r.SetUnderline(false);
    r.NewLine();
    r.NewLine();
    r.PrintRight("Actual vs", 8);
    r.PrintLeft("INCOME (Excluding Loan Advances)", 0.5);
    r.PrintRight("Projected", 4.5);
    r.PrintRight("Actual", 6.5);
    r.NewLine();
    r.PrintRight("Projected", 8);
    r.NewLine();
    r.SetBold(false);

    auto line = [&](const std::string& label, double projected, double actual) {
        r.PrintLeft(label, 0.5);
        r.PrintRight(Money(projected), 4.5);
        r.PrintRight(Money(actual), 6.5);
        r.PrintRight(Format("%d", {BudgetPercentOf(projected, actual)}) + "%", 8);
        r.NewLine();
    };
    const std::pair<const char*, int> income[] = {
        {"Salaries", 41}, {"Pensions, Allowances", 42}, {"Interest Income", 43},
        {"Real Estate Income", 44}, {"Other Income", 45},
    };
    for (const auto& [label, code] : income)
        line(label, p.Amount(code), a.Amount(code));
    r.SetBold(true);
    line("Total Income", p.Results[R::IncomeExclLoanAdvances], a.Results[R::IncomeExclLoanAdvances]);
    r.NewLine();
    r.PrintLeft("EXPENSES (Excluding savings )", 0.5);
    r.NewLine();
    r.SetBold(false);
    const std::pair<const char*, R::Result> expenses[] = {
        {"Shelter", R::Shelter},
        {"Transportation", R::Transportation},
        {"Health / Personal Care", R::HealthPersonalCare},
        {"Food and Clothing", R::FoodClothing},
        {"Recreation / Education", R::RecreationEducation},
        {"Other Expenses", R::OtherExclSavings},
    };
    for (const auto& [label, result] : expenses)
        line(label, p.Results[result], a.Results[result]);
    r.SetBold(true);
    line("Total Expenses", p.Results[R::ExpensesExclSavings], a.Results[R::ExpensesExclSavings]);
    r.NewLine();
    r.SetBold(false);
    r.SetBold(true);
    line("Income Less Expenses: ", p.Results[R::IncomeExclLoanAdvances] - p.Results[R::ExpensesExclSavings],
         a.Results[R::IncomeExclLoanAdvances] - a.Results[R::ExpensesExclSavings]);
    r.SetBold(false);
}

// ---- clipboard -----------------------------------------------------------------

namespace {

void AppendListing(std::string& text, const R& rec, const TBudgetLabels& labels)
{
    text += "Expenses\r\n\r\n";
    for (int code = 1; code <= 15; ++code) {
        text += Format("%-28s %16.2m\t", {Label(labels, code), rec.Amount(code)});
        text += Format("%-28s %16.2m\r\n", {Label(labels, code + 16), rec.Amount(code + 16)});
    }
    text += Format("%-28s %16.2m\t", {Label(labels, 16), rec.Amount(16)});
    text += Format("%-28s %16s\r\n", {DeleteFirstChar('&', labels.TotalExpenses), rec.TotalExpensesText});
    text += "\r\n\r\nIncome\r\n\r\n";
    for (int code = 41; code <= 46; ++code)
        text += Format("%-35s %16.2m\r\n", {Label(labels, code), rec.Amount(code)});
    text += Format("%-35s %16s\r\n\r\n", {DeleteFirstChar('&', labels.TotalIncome), rec.TotalIncomeText});
    text += Format("%-35s %16s\r\n\r\n", {DeleteFirstChar('&', labels.Surplus), rec.SurplusText});
}

} // namespace

std::string BudgetClipboardText(bool allMonths, int month, const TBudgetLabels& labels, const TBudgetMonths& months)
{
    if (!allMonths)
        CheckMonth(month);
    const int first = allMonths ? 0 : month;
    const int last = allMonths ? BudgetMonthCount - 1 : month;
    std::string text;
    for (int m = first; m <= last; ++m) {
        const std::string name = BudgetMonthNames[static_cast<size_t>(m)];
        text += "\r\n\r\n";
        text += "Projected Budget For " + name + "\r\n\r\n";
        AppendListing(text, months[BudgetProjected][static_cast<size_t>(m)], labels);
        text += "Actual Budget For " + name + "\r\n\r\n";
        AppendListing(text, months[BudgetActual][static_cast<size_t>(m)], labels);
    }
    return text;
}

} // namespace kelro
