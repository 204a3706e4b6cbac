#include "business/budget_buffer.h"

#include <filesystem>
#include <stdexcept>

#include "business/date_text.h"
#include "engine/core/binary_io.h"
#include "engine/core/currency.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

using R = TBudgetMonthRec;

size_t Index(int code) { return static_cast<size_t>(BudgetAmountIndex(code)); }

void CheckTypeAndMonth(int type, int month)
{
    if (type != BudgetProjected && type != BudgetActual)
        throw std::out_of_range("a budget type is projected (0) or actual (1)");
    if (month < 0 || month >= BudgetMonthCount)
        throw std::out_of_range("a budget month is from 0 (January) to 11 (December)");
}

std::string MonthText(double value) { return CutUtf8(Format("%m", {value}), R::TextChars); }

// A month keeps its totals as text of at most 18 characters, which cuts a
// deficit of a billion or more ("($1,000,000,000.00" without its closing
// parenthesis). Such a text is shown whole from the month's figure; a text
// that is not that figure's (an older file's) is shown as it was stored.
std::string ShownText(const std::string& stored, double value)
{
    const std::string whole = Format("%m", {value});
    return CutUtf8(whole, R::TextChars) == stored ? whole : stored;
}

// The groups in the order of the amount pages' record.
constexpr BudgetGroup kExpenseGroups[] = {BudgetGroup::Shelter,         BudgetGroup::Transportation,
                                          BudgetGroup::HealthPersonalCare, BudgetGroup::FoodClothing,
                                          BudgetGroup::RecreationEducation, BudgetGroup::OtherExpenses};

std::vector<int> CodesInNameOrder(BudgetGroup group)
{
    std::vector<int> codes;
    for (int code : BudgetNameOrder())
        if (BudgetAccounts()[Index(code)].Group == group)
            codes.push_back(code);
    return codes;
}

const TBudgetAccount& Account(int code) { return BudgetAccounts()[Index(code)]; }

} // namespace

TbufBudget::TbufBudget() : TCalcBuffer(BudgetTitle)
{
    InitInputs();
    InitOptions();
    ReadOptions();
    InitPrompts();
}

// ---- records -------------------------------------------------------------------

TTransferList TbufBudget::MainRecord()
{
    TTransferList l;
    const std::vector<int> income = BudgetGroupCodes(BudgetGroup::Income);
    for (int code : income)
        l.Label(std::string("l") + Account(code).Stem, Display.Labels[Index(code)]);
    l.Label("lTotalMonInc", Display.lTotalMonInc).Label("strTotalMonInc", Display.strTotalMonInc);
    l.Label("lSurplusDeficit", Display.lSurplusDeficit).Label("strSurplusDeficit", Display.strSurplusDeficit);
    for (int code : income)
        l.Double(std::string("oed") + Account(code).Stem, Display.Amounts[Index(code)]);
    l.Label("lTotalMonExp", Display.lTotalMonExp).Label("strTotalMonExp", Display.strTotalMonExp);
    // Each group's labels in name order, then its amounts in amount order:
    // only Health & Personal Care tells the two apart.
    for (BudgetGroup group : kExpenseGroups) {
        for (int code : CodesInNameOrder(group))
            l.Label(std::string("l") + Account(code).Stem, Display.Labels[Index(code)]);
        for (int code : BudgetGroupCodes(group))
            l.Double(std::string("oed") + Account(code).Stem, Display.Amounts[Index(code)]);
    }
    return l;
}

TTransferList TbufBudget::PromptRecordList()
{
    TTransferList l;
    for (int g = 0; g < BudgetGroupCount; ++g) {
        const std::vector<int> codes = BudgetGroupCodes(static_cast<BudgetGroup>(g));
        for (int code : codes)
            l.Label(std::string("l") + Account(code).Stem + "Prmpt", Prompts.Labels[Index(code)]);
        for (int code : codes)
            l.String(std::string("oed") + Account(code).Stem + "Prmpt", Prompts.Names[Index(code)], BudgetNameChars);
    }
    return l;
}

TTransferList TbufBudget::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lpromptFile", lpromptFile);
    l.String("oedPromptFile", oedPromptFile, 255).StoredUnder(lpromptFile);
    return l;
}

void TbufBudget::InitInputs()
{
    for (const TBudgetAccount& a : BudgetAccounts())
        Display.Labels[Index(a.Code)] = a.Name;
    Display.lTotalMonInc = "Total Income for Month:";
    Display.lSurplusDeficit = "Surplus or Deficit This Period:";
    Display.lTotalMonExp = "Total Expenses";
    Display.strSurplusDeficit = "strTotalMonInc";
    ClearValues();
}

void TbufBudget::ClearValues()
{
    Display.strTotalMonInc = "0";
    Display.strTotalMonExp = "0";
    Display.Amounts.fill(0);
}

void TbufBudget::InitOptions()
{
    Open = TOpenChoice{};
    Open.rbLastCalc = true;
    Open.rbPublisher = true;
    lpromptFile = "&Prompt File Path:";
    oedPromptFile.clear();
}

void TbufBudget::InitPrompts()
{
    std::error_code error;
    if (!oedPromptFile.empty() && std::filesystem::is_regular_file(oedPromptFile, error)) {
        try {
            LoadPrompts(oedPromptFile);
        } catch (const std::exception&) {
            // A prompt file that is not one leaves the built-in names: the
            // window must open with a complete buffer.
        }
        if (!Prompts.Names[Index(31)].empty())
            return;
    }
    for (const TBudgetAccount& a : BudgetAccounts()) {
        Prompts.Labels[Index(a.Code)] = a.Name;
        Prompts.Names[Index(a.Code)] = a.Name;
    }
}

void TbufBudget::ApplyPrompts() { Display.Labels = Prompts.Names; }

// ---- months --------------------------------------------------------------------

const TBudgetMonthRec& TbufBudget::LoadMonth(int type, int month)
{
    CheckTypeAndMonth(type, month);
    const R& rec = Months[static_cast<size_t>(type)][static_cast<size_t>(month)];
    const R shown = Shown(rec);
    Display.strTotalMonExp = ShownText(shown.TotalExpensesText, shown.Results[R::TotalExpenses]);
    Display.strTotalMonInc = ShownText(shown.TotalIncomeText, shown.Results[R::TotalIncome]);
    Display.strSurplusDeficit = ShownText(shown.SurplusText, shown.Results[R::IncomeLessExpenses]);
    for (const TBudgetAccount& a : BudgetAccounts())
        Display.Amounts[Index(a.Code)] = rec.Amount(a.Code);
    return rec;
}

void TbufBudget::ClearResults()
{
    Display.strTotalMonInc.clear();
    Display.strTotalMonExp.clear();
    Display.strSurplusDeficit.clear();
}

void TbufBudget::StoreMonth(int type, int month)
{
    CheckTypeAndMonth(type, month);
    StoreInto(Months[static_cast<size_t>(type)][static_cast<size_t>(month)]);
}

void TbufBudget::StoreInto(TBudgetMonthRec& rec) const
{
    rec.TotalExpensesText = CutUtf8(Display.strTotalMonExp, R::TextChars);
    rec.TotalIncomeText = CutUtf8(Display.strTotalMonInc, R::TextChars);
    rec.SurplusText = CutUtf8(Display.strSurplusDeficit, R::TextChars);
    for (const TBudgetAccount& a : BudgetAccounts())
        rec.Amount(a.Code) = Display.Amounts[Index(a.Code)];
}

TBudgetMonthRec TbufBudget::Shown(const TBudgetMonthRec& rec) const
{
    // A month never totalled holds no total texts at all.
    TBudgetMonthRec shown = rec;
    if (rec.TotalExpensesText.empty() && rec.TotalIncomeText.empty() && rec.SurplusText.empty())
        RecalculateMonth(shown);
    return shown;
}

TBudgetMonths TbufBudget::MonthsShown() const
{
    TBudgetMonths shown = Months;
    for (TBudgetYear& year : shown)
        for (R& rec : year)
            rec = Shown(rec);
    return shown;
}

void TbufBudget::RecalculateMonth(TBudgetMonthRec& rec) const
{
    std::array<Currency, TequBudget::AmountCount> amounts;
    for (const TBudgetAccount& a : BudgetAccounts())
        amounts[Index(a.Code)] = Currency::FromDouble(rec.Amount(a.Code));
    equation_.Calculate(amounts);
    using T = TequBudget;
    const auto& t = equation_.Totals;
    rec.Results[R::TotalIncome] = t[T::Income];
    rec.Results[R::IncomeExclLoanAdvances] = t[T::IncomeExclLoanAdvances];
    rec.Results[R::Shelter] = t[T::Shelter];
    rec.Results[R::Transportation] = t[T::Transportation];
    rec.Results[R::HealthPersonalCare] = t[T::HealthPersonalCare];
    rec.Results[R::FoodClothing] = t[T::FoodClothing];
    rec.Results[R::RecreationEducation] = t[T::RecreationEducation];
    rec.Results[R::OtherExpenses] = t[T::OtherExpenses];
    rec.Results[R::OtherExclSavings] = t[T::OtherExclSavings];
    rec.Results[R::TotalExpenses] = t[T::TotalExpenses];
    rec.Results[R::ExpensesExclSavings] = t[T::ExpensesExclSavings];
    rec.Results[R::IncomeLessExpenses] = t[T::IncomeLessExpenses];
    rec.TotalExpensesText = MonthText(t[T::TotalExpenses]);
    rec.SurplusText = MonthText(t[T::IncomeLessExpenses]);
    rec.TotalIncomeText = MonthText(t[T::Income]);
}

void TbufBudget::Calculate(int type, int month)
{
    CheckTypeAndMonth(type, month);
    R& rec = Months[static_cast<size_t>(type)][static_cast<size_t>(month)];
    // Totalled on a copy: an amount too large for currency changes nothing.
    R next = rec;
    StoreInto(next);
    RecalculateMonth(next);
    rec = next;
}

void TbufBudget::CopyPriorMonth(int month, int type, bool incomePage)
{
    CheckTypeAndMonth(type, month);
    const int prior = month == 0 ? BudgetMonthCount - 1 : month - 1;
    const R& from = Months[static_cast<size_t>(type)][static_cast<size_t>(prior)];
    R next = Months[static_cast<size_t>(type)][static_cast<size_t>(month)];
    if (incomePage) {
        Display.strTotalMonInc = from.TotalIncomeText;
        Display.strSurplusDeficit = from.SurplusText;
        for (int code : BudgetGroupCodes(BudgetGroup::Income))
            Display.Amounts[Index(code)] = next.Amount(code) = from.Amount(code);
        next.TotalIncomeText = CutUtf8(Display.strTotalMonInc, R::TextChars);
        next.SurplusText = CutUtf8(Display.strSurplusDeficit, R::TextChars);
    } else {
        Display.strTotalMonExp = from.TotalExpensesText;
        for (int code = 1; code <= static_cast<int>(BudgetExpenseCount); ++code)
            Display.Amounts[Index(code)] = next.Amount(code) = from.Amount(code);
        next.TotalExpensesText = CutUtf8(Display.strTotalMonExp, R::TextChars);
    }
    // The month keeps its other part; its totals follow the copied amounts.
    RecalculateMonth(next);
    Months[static_cast<size_t>(type)][static_cast<size_t>(month)] = next;
}

void TbufBudget::SumMonths(int first, int last, int type)
{
    CheckTypeAndMonth(type, first);
    CheckTypeAndMonth(type, last);
    Report.FirstMonth = first;
    Report.LastMonth = last;
    R& sum = Sums[static_cast<size_t>(type)];
    sum = R{};
    for (int m = first; m <= last; ++m) {
        const R& rec = Months[static_cast<size_t>(type)][static_cast<size_t>(m)];
        for (size_t i = 0; i < BudgetExpenseCount; ++i)
            sum.Expenses[i] += rec.Expenses[i];
        for (size_t i = 0; i < BudgetIncomeCount; ++i)
            sum.Income[i] += rec.Income[i];
        for (size_t i = 0; i < R::ResultCount; ++i)
            sum.Results[i] += rec.Results[i];
    }
}

void TbufBudget::SetReportMonth(bool isLast, int month)
{
    CheckTypeAndMonth(BudgetProjected, month);
    (isLast ? Report.LastMonth : Report.FirstMonth) = month;
}

void TbufBudget::CopyInputsFrom(TCalcBuffer& source)
{
    if (auto* other = dynamic_cast<TbufBudget*>(&source))
        Display = other->Display;
}

// ---- files ---------------------------------------------------------------------

std::array<std::string, BudgetAccountCount> TbufBudget::CutNames(
    const std::array<std::string, BudgetAccountCount>& names) const
{
    std::array<std::string, BudgetAccountCount> cut;
    for (size_t i = 0; i < cut.size(); ++i)
        cut[i] = CutUtf8(names[i], BudgetNameChars);
    return cut;
}

void TbufBudget::RefuseFile(const std::string&) { RaiseBusinessError(601); }

void TbufBudget::TakeFile(const TBudgetFile& file)
{
    Display.Labels = file.Names;
    Months = file.Months;
}

namespace {

// The whole file checked and its months totalled before the buffer takes
// any of it; a failure of either is the file's fault.
TBudgetFile ReadBudgetFile(const std::string& path, BudgetFileKind kind, TbufBudget& buffer)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    try {
        TBudgetFile file = DecodeBudgetFile(bytes, kind);
        // Months whose stored totals do not follow from their amounts (a
        // version 1.0 file keeps none) are totalled again; the others stay
        // byte for byte as they were saved.
        if (kind != BudgetFileKind::Prompts)
            for (TBudgetYear& year : file.Months)
                for (TBudgetMonthRec& rec : year) {
                    TBudgetMonthRec totalled = rec;
                    buffer.RecalculateMonth(totalled);
                    if (totalled.Results != rec.Results)
                        rec = totalled;
                }
        return file;
    } catch (const EBinaryFormat& e) {
        buffer.RefuseFile(e.what());
    } catch (const ECodedError& e) {
        // An amount too large for currency.
        buffer.RefuseFile(e.what());
    }
    throw ECaseFile("The file cannot be read.");
}

} // namespace

void TbufBudget::SaveToFile(const std::string& path)
{
    TBudgetFile file;
    file.Names = CutNames(Prompts.Names);
    file.Months = Months;
    WriteFileAtomically(path, EncodeBudgetFile(file));
}

void TbufBudget::LoadFromFile(const std::string& path) { TakeFile(ReadBudgetFile(path, BudgetFileKind::Case, *this)); }

void TbufBudget::SavePrompts(const std::string& path)
{
    WriteFileAtomically(path, EncodeBudgetPrompts(CutNames(Prompts.Names)));
}

void TbufBudget::LoadPrompts(const std::string& path)
{
    const TBudgetFile file = ReadBudgetFile(path, BudgetFileKind::Prompts, *this);
    Prompts.Labels = file.Names;
    Prompts.Names = file.Names;
}

void TbufBudget::SaveLast()
{
    TBudgetFile file;
    file.Names = CutNames(Display.Labels);
    file.Months = Months;
    WriteFileAtomically(LastFilePath(BudgetCalcRec), EncodeBudgetFile(file));
}

void TbufBudget::LoadLast()
{
    const std::string path = LastFilePath(BudgetCalcRec);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return;
    TakeFile(ReadBudgetFile(path, BudgetFileKind::Last, *this));
}

// ---- reports and clipboard ---------------------------------------------------------

TBudgetLabels TbufBudget::Labels() const
{
    return TBudgetLabels{Display.Labels, Display.lTotalMonInc, Display.lSurplusDeficit, Display.lTotalMonExp};
}

ReportPageSetup TbufBudget::PageSetup() const
{
    ReportPageSetup setup;
    if (report_ == ReportKind::Monthly) {
        setup.MarginTop = 0;
        setup.MarginBottom = 1.0;
        setup.MarginLeft = 0.5;
        setup.MarginRight = 0.5;
    }
    return setup;
}

void TbufBudget::PrintReport(ReportKind kind)
{
    report_ = kind;
    TCalcBuffer::Print();
}

void TbufBudget::Print()
{
    // Checked before the report system starts: the page loop needs months
    // of the year.
    CheckTypeAndMonth(BudgetProjected, Report.CurrentMonth);
    if (Report.RangeChoice == 1) {
        CheckTypeAndMonth(BudgetProjected, Report.FirstMonth);
        CheckTypeAndMonth(BudgetProjected, Report.LastMonth);
    }
    PrintReport(ReportKind::Monthly);
}

void TbufBudget::PrintCashFlows(int type)
{
    CheckTypeAndMonth(type, Report.FirstMonth);
    CheckTypeAndMonth(type, Report.LastMonth);
    Report.PercentBasis = type;
    PrintReport(ReportKind::CashFlows);
}

void TbufBudget::PrintAnalysis()
{
    const int first = Report.FirstMonth, last = Report.LastMonth;
    SumMonths(first, last, BudgetProjected);
    SumMonths(first, last, BudgetActual);
    PrintReport(ReportKind::Analysis);
}

void TbufBudget::OnPrint(TReport& report)
{
    switch (report_) {
    case ReportKind::Monthly: {
        TBudgetPreparedFor contact{DefaultAccount(), SettingsStore().Preparer().toStdString(), CaseDateText(Today())};
        PrintBudgetMonthly(report, Report, Labels(), MonthsShown(), contact);
        break;
    }
    case ReportKind::CashFlows:
        PrintBudgetCashFlows(report, Title(), Report.PercentBasis, Report.FirstMonth, Report.LastMonth, InitialCash,
                             Months[static_cast<size_t>(Report.PercentBasis)]);
        break;
    case ReportKind::Analysis:
        PrintBudgetAnalysis(report, Title(), Sums[BudgetProjected], Sums[BudgetActual]);
        break;
    }
}

std::string TbufBudget::ClipboardText(bool allMonths, int month) const
{
    return BudgetClipboardText(allMonths, month, Labels(), MonthsShown());
}

} // namespace kelro
