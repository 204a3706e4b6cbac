#include "business/net_worth_buffer.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

#include "engine/amortization/amort_account_rec.h"
#include "engine/core/binary_io.h"
#include "engine/core/currency.h"
#include "engine/core/globals.h"
#include "engine/core/masks.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {

using G = TNetWorthGroup;

const std::array<TNetWorthItem, TbufNetWorth::ItemCount> TbufNetWorth::Items = {{
    {"L1", G::ShortTerm, "C&redit Cards Due?:", "oedCreditCards", "oedCreditCardsPrmpt"},
    {"L2", G::ShortTerm, "Other Charges &Due?:", "oedOtherCharges", "oedOtherChargesPrmpt"},
    {"L3", G::ShortTerm, "Short Term Loans?:", "oedShortTermLoans", "oedShortTermLoansPrmpt"},
    {"L4", G::ShortTerm, "&Taxes Payable?:", "oedTaxes", "oedTaxesPrmpt"},
    {"L5", G::ShortTerm, "Other Short Term Obli&gations?:", "oedOtherShortTerm", "oedOtherShortTermPrmpt"},
    {"L6", G::LongTerm, "Residential &Mortgages?:", "oedResMortgages", "oedResMortgagesPrmpt"},
    {"L7", G::LongTerm, "&Investments Loans?:", "oedInvestmentLoans", "oedInvestmentLoansPrmpt"},
    {"L8", G::LongTerm, "Personal Asset Loa&ns?:", "oedPersonalAssetLoans", "oedPersonalAssetLoansPrmpt"},
    {"L9", G::LongTerm, "Other Long Term O&bligations?:", "oedOtherLongTerm", "oedOtherLongTermPrmpt"},
    {"Q1", G::Liquid, "C&ash On Hand?:", "oedCashOnHand", "oedCashOnHandPrmt"},
    {"Q2", G::Liquid, "Chec&king Balance?:", "oedChecking", "oedCheckingPrmpt"},
    {"Q3", G::Liquid, "Savings Account?", "oedSavings", "oedSavingsPrmpt"},
    {"Q4", G::Liquid, "Short Term &Deposits?:", "oedShortTerm", "oedShortTermPrmpt"},
    {"Q5", G::Liquid, "Cash Value of Life Ins.?:", "oedCashValue", "oedCashValuePrmpt"},
    {"Q6", G::Liquid, "Other Li&quid Assets?:", "oedOtherLiq", "oedOtherLiqPrmpt"},
    {"R1", G::Retirement, "&IRAs?:", "oedIRA", "oedIRAPrmpt"},
    {"R2", G::Retirement, "Keogh Accounts?:", "oedKeoghs", "oedKeoghsPrmpt"},
    {"R3", G::Retirement, "Employer Pensions?:", "oedEmployerPensions", "oedEmployerPensionsPrmpt"},
    {"R4", G::Retirement, "Profit Sharing Plans?:", "oedProfitShare", "oedProfitSharePrmpt"},
    {"R5", G::Retirement, "O&ther Retirement Assets?:", "oedOtherRetirement", "oedOtherRetirementPrmpt"},
    {"I1", G::Investment, "US Sa&vings Bonds?:", "oedUSBonds", "oedUSBondsPrmpt"},
    {"I2", G::Investment, "Term Deposits?:", "oedTermDep", "oedTermDepPrmpt"},
    {"I3", G::Investment, "Stocks && Bonds?:", "oedEquitiesBonds", "oedEquitiesBondsPrmpt"},
    {"I4", G::Investment, "Mutual Funds?:", "oedMutualFunds", "oedMutualFundsPrmpt"},
    {"I5", G::Investment, "Real Estate?:", "oedRealEstate", "oedRealEstatePrmpt"},
    {"I6", G::Investment, "Loa&ns Receivable?:", "oedLoansRec", "oedLoansRecPrmpt"},
    {"I7", G::Investment, "Mortgages Receivable?:", "oedMortRec", "oedMortRecPrmpt"},
    {"I8", G::Investment, "Business Interests?:", "oedBusinesses", "oedBusinessesPrmpt"},
    {"I9", G::Investment, "Other Invest&ment Assets?:", "oedOtherInvstAssets", "oedOtherInvestmentAssetsPrmpt"},
    {"P1", G::Personal, "P&rincipal Residence?:", "oedResidence", "oedResidencePrmpt"},
    {"P2", G::Personal, "Vacation Property?:", "oedVacationProp", "oedVacationPropPrmpt"},
    {"P3", G::Personal, "Furnishin&gs?:", "oedFurnishings", "oedFurnishingsPrmpt"},
    {"P4", G::Personal, "Art && Collectables?:", "oedArt", "oedArtPrmpt"},
    {"P5", G::Personal, "Automobiles?:", "oedAutos", "oedAutosPrmpt"},
    {"P6", G::Personal, "Other Personal Property?:", "oedOtherPerProp", "oedOtherPerPropPrmpt"},
}};

namespace {

constexpr size_t L1 = TbufNetWorth::L1, Q1 = TbufNetWorth::Q1, R1 = TbufNetWorth::R1, I1 = TbufNetWorth::I1,
                 P1 = TbufNetWorth::P1;

// The groups as the record holds them (first item, count).
struct Run {
    size_t First, Count;
};
constexpr Run kLiabilities{L1, 9}, kLiquid{Q1, 6}, kRetirement{R1, 5}, kInvestment{I1, 9}, kPersonal{P1, 6};

constexpr size_t kHeaderBytes = 1454;
constexpr size_t kRecordBytes = 10776;

// The header block lists the names group by group as L, R, Q, I, P.
std::array<size_t, TbufNetWorth::ItemCount> HeaderOrder()
{
    std::array<size_t, TbufNetWorth::ItemCount> order{};
    size_t n = 0;
    for (Run run : {kLiabilities, kRetirement, kLiquid, kInvestment, kPersonal})
        for (size_t i = 0; i < run.Count; ++i)
            order[n++] = run.First + i;
    return order;
}

// Amounts the engine totals as currency: anything else cannot be added up.
bool InCurrencyRange(double v)
{
    return std::isfinite(v) && std::fabs(v) < 9.2e14;
}

std::string ItemName(const std::string& label, bool dropQuestionMark)
{
    std::string name = DeleteFirstChar('&', label);
    return dropQuestionMark ? DeleteFirstChar('?', name) : name;
}

std::string Trimmed(const std::string& s)
{
    return QString::fromStdString(s).trimmed().toStdString();
}

// "First I. Last", or "First Last" without an initial.
std::string ContactName(const TAmortAccountRec& a)
{
    std::string name = a.FirstName + " ";
    if (!Trimmed(a.MiddleInitial).empty())
        name += a.MiddleInitial + ". ";
    return Trimmed(name + a.LastName);
}

// Today's date through the short date picture (two-digit years where it
// has them).
std::string ShortDateToday()
{
    const std::string mask = GlobalMasks().GetDateMask(false);
    return DateInPicture(Today(), mask.empty() ? "mm/dd/yy" : mask);
}

} // namespace

std::string TNetWorthItem::AmountLabel() const { return std::string("l") + (AmountField + 3); }
std::string TNetWorthItem::PromptLabel() const { return std::string("l") + (PromptField + 3); }

TbufNetWorth::TbufNetWorth() : TCalcBuffer(NetWorthTitle)
{
    InitInputs();
    InitOptions();
    for (size_t i = 0; i < ItemCount; ++i)
        Prompts.Labels[i] = Prompts.Names[i] = Items[i].BuiltInName;
}

// ---- records -----------------------------------------------------------------------

TTransferList TbufNetWorth::MainRecord()
{
    TTransferList l;
    l.Label("lTotalLiabilities", Rec.lTotalLiabilities).Label("strTotalLiabilities", Rec.strTotalLiabilities);
    l.Label("lNetWorth", Rec.lNetWorth).Label("strNetWorth", Rec.strNetWorth);
    const auto group = [&](Run run) {
        for (size_t i = run.First; i < run.First + run.Count; ++i)
            l.Label(Items[i].AmountLabel(), Rec.Labels[i]);
        for (size_t i = run.First; i < run.First + run.Count; ++i)
            l.Double(Items[i].AmountField, Rec.Amounts[i]);
    };
    group(kLiabilities);
    l.Label("lTotalAssets", Rec.lTotalAssets).Label("strTotalAssets", Rec.strTotalAssets);
    group(kLiquid);
    group(kRetirement);
    group(kInvestment);
    group(kPersonal);
    return l;
}

TTransferList TbufNetWorth::PromptList()
{
    TTransferList l;
    for (Run run : {kLiabilities, kRetirement, kLiquid, kInvestment, kPersonal}) {
        for (size_t i = run.First; i < run.First + run.Count; ++i)
            l.Label(Items[i].PromptLabel(), Prompts.Labels[i]);
        for (size_t i = run.First; i < run.First + run.Count; ++i)
            l.String(Items[i].PromptField, Prompts.Names[i], NameChars);
    }
    return l;
}

TTransferList TbufNetWorth::OptionsRecord()
{
    TTransferList l;
    AddOpenChoice(l);
    l.Label("lpromptFile", PromptFile.lpromptFile);
    l.String("oedPromptFile", PromptFile.oedPromptFile, 255).StoredUnder(PromptFile.lpromptFile);
    return l;
}

void TbufNetWorth::InitInputs()
{
    Rec = Record{};
    Rec.lTotalLiabilities = Rec.strTotalLiabilities = "Total Liabilities:";
    Rec.lNetWorth = Rec.strNetWorth = "Net Worth:";
    Rec.lTotalAssets = Rec.strTotalAssets = "Total Assets:";
    for (size_t i = 0; i < ItemCount; ++i)
        Rec.Labels[i] = Items[i].BuiltInName;
}

void TbufNetWorth::InitOptions()
{
    Open = TOpenChoice{};
    PromptFile = PromptFileOption{};
    PromptFile.lpromptFile = "&Prompt File Path:";
}

void TbufNetWorth::CopyInputsFrom(TCalcBuffer& source) { MainRecord().SetImage(source.MainRecord().Image()); }

// ---- names ----------------------------------------------------------------------

void TbufNetWorth::InitPrompts()
{
    const std::string& path = PromptFile.oedPromptFile;
    if (!path.empty()) {
        try {
            if (LoadPrompts(path) && !Prompts.Names[R1].empty())
                return;
        } catch (const ECaseFile&) {
            // A prompt file that has gone is no reason not to open.
        }
    }
    for (size_t i = 0; i < ItemCount; ++i)
        Prompts.Labels[i] = Prompts.Names[i] = Items[i].BuiltInName;
}

void TbufNetWorth::ApplyPrompts() { Rec.Labels = Prompts.Names; }

std::vector<uint8_t> TbufNetWorth::HeaderBlock() const
{
    ByteWriter w(kHeaderBytes);
    w.Bytes(TCalcFileHeader::For(NetWorthCalcRec).Encode());
    for (size_t i : HeaderOrder())
        w.ShortString(Prompts.Names[i], NameChars);
    return w.Take();
}

bool TbufNetWorth::LoadPrompts(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    if (bytes.size() != kHeaderBytes && bytes.size() != kHeaderBytes + kRecordBytes)
        return false;
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header || !header->Matches(NetWorthCalcRec))
        return false;
    ByteReader in(std::span<const uint8_t>(bytes).subspan(TCalcFileHeader::Size));
    std::array<std::string, ItemCount> names;
    for (size_t i : HeaderOrder())
        names[i] = in.ShortString(NameChars);
    Prompts.Labels = Prompts.Names = names;
    Rec.Labels = names;
    return true;
}

void TbufNetWorth::SavePrompts(const std::string& path) const { WriteFileAtomically(path, HeaderBlock()); }

// ---- calculation ----------------------------------------------------------------

void TbufNetWorth::Calculate()
{
    std::array<Currency, TequNetWorth::AmountCount> amounts;
    for (size_t i = 0; i < ItemCount; ++i)
        amounts[i] = Currency::FromDouble(Rec.Amounts[i]); // halves to even
    worth_.Calculate(amounts);
    Rec.strTotalAssets = Format("%16.2m", {worth_.Totals[TequNetWorth::TotalAssets]});
    Rec.strTotalLiabilities = Format("%16.2m", {worth_.Totals[TequNetWorth::TotalLiabilities]});
    Rec.strNetWorth = Format("%16.2m", {worth_.Totals[TequNetWorth::NetWorth]});
}

void TbufNetWorth::ClearResults()
{
    Rec.strTotalAssets.clear();
    Rec.strTotalLiabilities.clear();
    Rec.strNetWorth.clear();
}

// ---- files ----------------------------------------------------------------------

void TbufNetWorth::RefuseFile(const std::string&) { RaiseBusinessError(601); }

void TbufNetWorth::SaveToFile(const std::string& path)
{
    std::vector<uint8_t> bytes = HeaderBlock();
    const std::vector<uint8_t> image = MainRecord().Image();
    bytes.insert(bytes.end(), image.begin(), image.end());
    WriteFileAtomically(path, bytes);
}

void TbufNetWorth::LoadFromFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header || !header->Matches(NetWorthCalcRec))
        RefuseFile("the file is of another type or version");
    if (bytes.size() != kHeaderBytes + kRecordBytes)
        RefuseFile("the file's size is not that of its version");
    ByteReader in(std::span<const uint8_t>(bytes).subspan(TCalcFileHeader::Size));
    std::array<std::string, ItemCount> names;
    for (size_t i : HeaderOrder())
        names[i] = in.ShortString(NameChars);
    // Check the record on a copy: only a whole, sound record replaces ours.
    TbufNetWorth scratch;
    try {
        scratch.MainRecord().SetImage(std::span<const uint8_t>(bytes).subspan(kHeaderBytes));
    } catch (const EBinaryFormat& e) {
        RefuseFile(e.what());
    }
    if (!std::all_of(scratch.Rec.Amounts.begin(), scratch.Rec.Amounts.end(), InCurrencyRange))
        RefuseFile("an amount is beyond the currency range");
    Rec = scratch.Rec;
    Rec.Labels = names; // the names of the header win over those in the record
}

// ---- last calculation -------------------------------------------------------------

void TbufNetWorth::SaveLast()
{
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(QString::fromStdString(CalculatorKey()));
    store.WriteString("Total Liabilities:", QString::fromStdString(Rec.strTotalLiabilities));
    store.WriteString("Net Worth:", QString::fromStdString(Rec.strNetWorth));
    for (size_t i = 0; i < ItemCount; ++i)
        store.WriteFloat(Items[i].BuiltInName, Rec.Amounts[i]);
}

void TbufNetWorth::LoadLast()
{
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(QString::fromStdString(CalculatorKey()));
    std::array<double, ItemCount> amounts{};
    for (size_t i = 0; i < ItemCount; ++i) {
        amounts[i] = store.ReadFloat(Items[i].BuiltInName, Rec.Amounts[i]);
        if (!InCurrencyRange(amounts[i]))
            throw std::runtime_error(std::string("The stored amount of ") + ItemName(Items[i].BuiltInName, true) +
                                     " is not a usable number.");
    }
    Rec.Amounts = amounts;
    // The stored texts are the totals of these amounts; calculating again
    // also gives the total assets text, which is not stored.
    Calculate();
}

// ---- clipboard ----------------------------------------------------------------------

std::string TbufNetWorth::ClipboardText()
{
    const auto name = [&](size_t i) { return ItemName(Rec.Labels[i], false); };
    const auto sum = [&](Run run) {
        return std::accumulate(Rec.Amounts.begin() + run.First, Rec.Amounts.begin() + run.First + run.Count, 0.0L);
    };
    const auto left = [&](size_t i) { return Format("%-25s %16.2m\t", {name(i), Rec.Amounts[i]}); };
    const auto right = [&](size_t i) { return Format("%-25s %16.2m\r\n", {name(i), Rec.Amounts[i]}); };

    std::string text = ClipboardHeader();
    text += "Assets\r\n\r\n";
    for (size_t k = 0; k < 5; ++k)
        text += left(R1 + k) + right(Q1 + k);
    text += Format("%-25s %16s\t", {"", ""}) + Format("%-25s %16.2m\r\n\r\n", {name(Q1 + 5), Rec.Amounts[Q1 + 5]});
    text += Format("%-25s %16.2m\t", {"TOTAL RETIREMENT ASSETS:", sum(kRetirement)});
    text += Format("%-25s %16.2m\r\n\r\n", {"TOTAL LIQUID ASSETS:", sum(kLiquid)});
    for (size_t k = 0; k < 6; ++k)
        text += left(I1 + k) + right(P1 + k);
    for (size_t k = 6; k < 9; ++k)
        text += right(I1 + k);
    text += Format("%-25s %16.2m\t", {"TOTAL INVESTMENT ASSETS", sum(kInvestment)});
    text += Format("%-25s %16.2m\r\n\r\n", {"TOTAL PERSONAL ASSETS:", sum(kPersonal)});
    const std::string totalAssets = QString::fromStdString(Caption(Rec.lTotalAssets)).toUpper().toStdString();
    text += Format("%-25s %16s\r\n\r\n", {totalAssets, Rec.strTotalAssets});
    text += "Liabilities\r\n\r\n";
    for (size_t k = 0; k < 9; ++k)
        text += Format(k < 8 ? "%-30s %16.2m\r\n" : "%-30s %16.2m\r\n\r\n", {name(L1 + k), Rec.Amounts[L1 + k]});
    text += Format("%-30s %16s\r\n\r\n", {Caption(Rec.lTotalLiabilities), Rec.strTotalLiabilities});
    text += Format("%-30s %16s", {Caption(Rec.lNetWorth), Rec.strNetWorth});
    return text;
}

// ---- report --------------------------------------------------------------------------

ReportPageSetup TbufNetWorth::PageSetup() const
{
    ReportPageSetup setup;
    setup.MarginBottom = 0.5;
    return setup;
}

void TbufNetWorth::OnPrint(TReport& report)
{
    const TAmortAccountRec& account = DefaultAccount();
    const std::string preparer = SettingsStore().Preparer().toStdString();
    const auto money = [](double v) { return Format("%m", {v}); };
    const double w = TabWidthForFontSize(report.Font().Size);
    report.ClearTabs();
    report.SetTab(4.25 - w, TabJustify::Left, w, 2);
    report.SetTab(4.25, TabJustify::Right, w, 2);

    // Cover page.
    report.SetYPos(1.5);
    report.SetBold(true);
    report.SetUnderline(true);
    report.PrintCenter(Title(), 4.25);
    report.SetUnderline(false);
    report.SetBold(false);
    if (PreparedFor) {
        std::vector<std::pair<std::string, std::string>> lines;
        lines.emplace_back("Prepared For:", ContactName(account));
        if (!Trimmed(account.Business).empty())
            lines.emplace_back("Business:", account.Business);
        if (!Trimmed(account.Address1).empty())
            lines.emplace_back("Address:", account.Address1);
        if (!Trimmed(account.Address2).empty())
            lines.emplace_back("", account.Address2);
        const std::string city = Trimmed(account.City), state = Trimmed(account.State);
        lines.emplace_back("", !city.empty() && !state.empty() ? city + ", " + state : Trimmed(city + state));
        if (!Trimmed(account.Zip).empty())
            lines.emplace_back("", account.Zip);
        if (!Trimmed(account.Country).empty())
            lines.emplace_back("", account.Country);
        // A phone field that holds only its mask's dashes is empty.
        const auto dialled = [](const std::string& phone) {
            return Trimmed(DeleteFirstChar('-', DeleteFirstChar('-', phone)));
        };
        if (!dialled(account.Phone1).empty())
            lines.emplace_back(DeleteFirstChar('&', "P&hone1:"), account.Phone1);
        if (!dialled(account.Phone2).empty())
            lines.emplace_back("Phone2:", account.Phone2);
        if (!Trimmed(account.Extension).empty())
            lines.emplace_back(DeleteFirstChar('&', "E&xt:"), account.Extension);
        // 8.5 inches down, or higher where a large printer font would take
        // the block past the page's last line.
        const double lastStart = report.LastLineY() - static_cast<double>(lines.size() + 2) * report.LineHeight();
        report.SetYPos(std::max(std::min(8.5, lastStart), report.YPos() + report.LineHeight()));
        const auto line = [&](const std::string& label, const std::string& value) {
            report.PrintLn(Format("\t%-18s %30s", {label, value}));
        };
        for (const auto& [label, value] : lines)
            line(label, value);
        report.NewLine();
        report.NewLine();
        line("Prepared By:", preparer);
    }

    // Statement page, with its heading.
    report.NewPage();
    report.NewLine();
    report.NewLine();
    report.PrintLeft("Prepared For: " + ContactName(account), 0.3);
    report.PrintRight("Prepared By: " + preparer, 7.8);
    report.NewLine();
    report.NewLine();
    report.NewLine();
    report.SetBold(true);
    report.PrintLeft("Prepared On: " + ShortDateToday(), 0.3);
    report.SetUnderline(true);
    report.PrintCenter(Title(), 4.25);
    report.SetUnderline(false);
    report.PrintRight(Format("Page: %d", {report.CurrentPage()}), 7.8);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();

    const auto heading = [&](const char* text) {
        report.SetBold(true);
        report.PrintLeft(text, 1.0);
        report.SetBold(false);
        report.NewLine();
    };
    const auto items = [&](Run run) {
        for (size_t i = run.First; i < run.First + run.Count; ++i) {
            report.PrintLeft(ItemName(Rec.Labels[i], true), 1.5);
            report.PrintRight(money(Rec.Amounts[i]), 5.5);
            report.NewLine();
        }
    };
    const auto total = [&](const char* label, TequNetWorth::Total which, bool lineBetween = false) {
        report.PrintLeft(label, 2.5);
        if (lineBetween)
            report.NewLine();
        report.PrintRight(money(worth_.Totals[which]), 7.8);
        report.NewLine();
        report.NewLine();
    };
    const auto grandTotal = [&](const char* label, TequNetWorth::Total which) {
        report.PrintRight(label, 5.5);
        report.PrintRight(money(worth_.Totals[which]), 7.8);
    };

    report.NewLine();
    heading("ASSETS");
    items(kRetirement);
    total("TOTAL RETIREMENT ASSETS", TequNetWorth::RetirementAssets);
    items(kInvestment);
    total("TOTAL INVESTMENT ASSETS", TequNetWorth::InvestmentAssets, true);
    items(kLiquid);
    total("TOTAL LIQUID ASSETS", TequNetWorth::LiquidAssets);
    items(kPersonal);
    total("TOTAL PERSONAL ASSETS", TequNetWorth::PersonalAssets);
    report.SetBold(true);
    grandTotal("TOTAL ASSETS", TequNetWorth::TotalAssets);
    report.NewLine();
    report.NewLine();
    report.NewLine();
    report.SetBold(false);

    heading("LIABILITIES");
    items({L1, 5});
    total("TOTAL SHORT TERM LIABILITIES", TequNetWorth::ShortTermLiabilities);
    items({L1 + 5, 4});
    total("TOTAL LONG TERM LIABILITIES", TequNetWorth::LongTermLiabilities);
    report.SetBold(true);
    grandTotal("TOTAL LIABILITIES", TequNetWorth::TotalLiabilities);
    report.NewLine();
    grandTotal("NET WORTH", TequNetWorth::NetWorth);
    report.SetBold(false);
}

} // namespace kelro
