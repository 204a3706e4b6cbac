#include "business/budget_month.h"

#include <stdexcept>

#include "engine/core/binary_io.h"
#include "engine/core/global_types.h"

namespace kelro {

namespace {

using G = BudgetGroup;

constexpr std::array<TBudgetAccount, BudgetAccountCount> kAccounts = {{
    {1, "MortRentPmt", "&Mortgage/Rent Payments?:", G::Shelter},
    {2, "PropTaxes", "Property Ta&xes?:", G::Shelter},
    {3, "HouseIns", "House Insurance?:", G::Shelter},
    {4, "Utilities", "Electric, Gas && Water?:", G::Shelter},
    {5, "Tele", "Telephone?:", G::Shelter},
    {6, "HouseMaintenance", "Home Maintenance?:", G::Shelter},
    {7, "Furniture", "Furniture && Appliances?:", G::Shelter},
    {8, "CarPmts", "Car Payments?:", G::Transportation},
    {9, "Gas", "&Gas && Oil?:", G::Transportation},
    {10, "CarInsLicense", "Car &Insurance, License etc?:", G::Transportation},
    {11, "CarRepairs", "Car &Repairs && Maintenance?:", G::Transportation},
    {12, "OtherTrans", "&Buses, Taxies, Parking etc.:", G::Transportation},
    {13, "HealthIns", "He&alth Insurance?:", G::HealthPersonalCare},
    {14, "Meds", "Medicines, Glasses etc?:", G::HealthPersonalCare},
    {15, "DocDentistFees", "Doctor && Dentist Fees?:", G::HealthPersonalCare},
    {16, "PersonalGroom", "Personal Grooming?:", G::HealthPersonalCare},
    {17, "Groceries", "Groceries?:", G::FoodClothing},
    {18, "Restaurants", "Restaurant Meals?:", G::FoodClothing},
    {19, "Clothes", "Clothes && Laundry?:", G::FoodClothing},
    {20, "Vacations", "Vacations && Travel?:", G::RecreationEducation},
    {21, "Clubs", "Clubs && Membership Fees?:", G::RecreationEducation},
    {22, "Entertainment", "Movies, Sho&ws, Events etc?:", G::RecreationEducation},
    {23, "Entertaining", "Entertaining?:", G::RecreationEducation},
    {24, "Education", "Education, Boo&ks etc?:", G::RecreationEducation},
    {25, "Babysitting", "Babysitting && Child Care?:", G::RecreationEducation},
    {26, "LifeIns", "Life Insurance?:", G::OtherExpenses},
    {27, "LoanPmts", "Loan Payments?:", G::OtherExpenses},
    {28, "Charity", "Charitable Gifts?:", G::OtherExpenses},
    {29, "Vises", "Li&quor && Cigarettes?:", G::OtherExpenses},
    {30, "Misc", "Miscellaneous?:", G::OtherExpenses},
    {31, "Investments", "Sa&vings, IRAs etc?:", G::OtherExpenses},
    {41, "Saleries", "S&alaries?:", G::Income},
    {42, "Pensions", "Pensions and Allo&wances?:", G::Income},
    {43, "InterestInc", "&Interest Income?:", G::Income},
    {44, "RealEstateInc", "&Real Estate Income?:", G::Income},
    {45, "OtherInc", "Other Inco&me?:", G::Income},
    {46, "LoanAdvances", "Loan Ad&vances?:", G::Income},
}};

constexpr std::array<int, BudgetAccountCount> kNameOrder = {
    41, 42, 43, 44, 45, 46,                  // income
    1, 2, 3, 4, 5, 6, 7,                     // shelter
    8, 9, 10, 11, 12,                        // transportation
    14, 15, 16, 13,                          // health and personal care, health insurance last
    17, 18, 19,                              // food and clothing
    20, 21, 22, 23, 24, 25,                  // recreation and education
    26, 27, 28, 29, 30, 31,                  // other expenses
};

void WriteText(ByteWriter& out, const std::string& text) { out.ShortString(text, TBudgetMonthRec::TextChars); }

std::string ReadText(ByteReader& in) { return in.ShortString(TBudgetMonthRec::TextChars); }

// Offsets 0-271 of a month record, which a version 1.0 expense block
// holds as they are.
void ReadExpenseBlock(ByteReader& in, TBudgetMonthRec& rec)
{
    rec.TotalExpensesText = ReadText(in);
    in.Skip(5);
    for (double& v : rec.Expenses)
        v = in.FiniteF64();
}

// Offsets 272-359 of a month record, from a version 1.0 income block.
void ReadIncomeBlock(ByteReader& in, TBudgetMonthRec& rec)
{
    rec.TotalIncomeText = ReadText(in);
    rec.SurplusText = ReadText(in);
    in.Skip(2);
    for (double& v : rec.Income)
        v = in.FiniteF64();
}

std::array<std::string, BudgetAccountCount> ReadNames(ByteReader& in)
{
    std::array<std::string, BudgetAccountCount> names;
    for (int code : kNameOrder)
        names[static_cast<size_t>(BudgetAmountIndex(code))] = in.ShortString(BudgetNameChars);
    return names;
}

void WriteHeader(ByteWriter& out, const std::array<std::string, BudgetAccountCount>& names)
{
    const auto header = TCalcFileHeader::For(BudgetCalcRec).Encode();
    out.Bytes(header);
    for (int code : kNameOrder)
        out.ShortString(names[static_cast<size_t>(BudgetAmountIndex(code))], BudgetNameChars);
}

} // namespace

const std::array<const char*, 12> BudgetMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 12> BudgetMonthAbbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<const char*, 2> BudgetTypeNames = {"Projected", "Actual"};
const std::array<const char*, 2> BudgetPageNames = {"Expenses", "Income"};

const std::array<TBudgetAccount, BudgetAccountCount>& BudgetAccounts() { return kAccounts; }

int BudgetAmountIndex(int code)
{
    if (code >= 1 && code <= 31)
        return code - 1;
    if (code >= 41 && code <= 46)
        return static_cast<int>(BudgetExpenseCount) + code - 41;
    return -1;
}

const std::array<int, BudgetAccountCount>& BudgetNameOrder() { return kNameOrder; }

std::vector<int> BudgetGroupCodes(BudgetGroup group)
{
    std::vector<int> codes;
    for (const TBudgetAccount& a : kAccounts)
        if (a.Group == group)
            codes.push_back(a.Code);
    return codes;
}

// ---- month record ----------------------------------------------------------------

double TBudgetMonthRec::Amount(int code) const
{
    const int i = BudgetAmountIndex(code);
    if (i < 0)
        throw std::out_of_range("no budget account has the code " + std::to_string(code));
    return i < static_cast<int>(BudgetExpenseCount) ? Expenses[static_cast<size_t>(i)]
                                                    : Income[static_cast<size_t>(i) - BudgetExpenseCount];
}

double& TBudgetMonthRec::Amount(int code)
{
    const int i = BudgetAmountIndex(code);
    if (i < 0)
        throw std::out_of_range("no budget account has the code " + std::to_string(code));
    return i < static_cast<int>(BudgetExpenseCount) ? Expenses[static_cast<size_t>(i)]
                                                    : Income[static_cast<size_t>(i) - BudgetExpenseCount];
}

double TBudgetMonthRec::GroupTotal(BudgetGroup group) const
{
    switch (group) {
    case G::Income: return Results[TotalIncome];
    case G::Shelter: return Results[Shelter];
    case G::Transportation: return Results[Transportation];
    case G::HealthPersonalCare: return Results[HealthPersonalCare];
    case G::FoodClothing: return Results[FoodClothing];
    case G::RecreationEducation: return Results[RecreationEducation];
    case G::OtherExpenses: return Results[OtherExpenses];
    }
    return 0;
}

void TBudgetMonthRec::Encode(ByteWriter& out) const
{
    const size_t start = out.Size();
    WriteText(out, TotalExpensesText);
    out.Zeros(5);
    for (double v : Expenses)
        out.F64(v);
    WriteText(out, TotalIncomeText);
    WriteText(out, SurplusText);
    out.Zeros(2);
    for (double v : Income)
        out.F64(v);
    for (double v : Results)
        out.F64(v);
    if (out.Size() - start != ByteSize)
        throw std::logic_error("budget month record is not 456 bytes");
}

TBudgetMonthRec TBudgetMonthRec::Decode(ByteReader& in)
{
    TBudgetMonthRec rec;
    ReadExpenseBlock(in, rec);
    ReadIncomeBlock(in, rec);
    for (double& v : rec.Results)
        v = in.FiniteF64();
    return rec;
}

// ---- files ---------------------------------------------------------------------

std::vector<uint8_t> EncodeBudgetFile(const TBudgetFile& file)
{
    ByteWriter out(BudgetCaseFileBytes);
    WriteHeader(out, file.Names);
    for (int m = 0; m < BudgetMonthCount; ++m) {
        file.Months[BudgetProjected][static_cast<size_t>(m)].Encode(out);
        file.Months[BudgetActual][static_cast<size_t>(m)].Encode(out);
    }
    return out.Take();
}

std::vector<uint8_t> EncodeBudgetPrompts(const std::array<std::string, BudgetAccountCount>& names)
{
    ByteWriter out(BudgetHeaderBytes);
    WriteHeader(out, names);
    return out.Take();
}

TBudgetFile DecodeBudgetFile(std::span<const uint8_t> bytes, BudgetFileKind kind)
{
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header || bytes.size() < BudgetHeaderBytes)
        throw EBinaryFormat("the file is shorter than a budget file's header");
    if (header->Signature != BudgetCalcRec.Signature || header->Major != BudgetCalcRec.Major)
        throw EBinaryFormat("the file is not a budget file");
    const bool current = header->Minor == BudgetCalcRec.Minor;
    const bool old = header->Minor == 0;
    const size_t size = bytes.size();
    switch (kind) {
    case BudgetFileKind::Prompts:
        if (!current || (size != BudgetHeaderBytes && size != BudgetCaseFileBytes))
            throw EBinaryFormat("the file is not a budget prompt file of version 1.1");
        break;
    case BudgetFileKind::Last:
        if (!current || size != BudgetCaseFileBytes)
            throw EBinaryFormat("the file is not a budget file of version 1.1");
        break;
    case BudgetFileKind::Case:
        if (!(current && size == BudgetCaseFileBytes) && !(old && size == BudgetOldCaseFileBytes))
            throw EBinaryFormat("the file is not a budget file of version 1.0 or 1.1 of its proper size");
        break;
    }

    ByteReader in(bytes);
    in.Seek(TCalcFileHeader::Size);
    TBudgetFile file;
    file.Names = ReadNames(in);
    if (kind == BudgetFileKind::Prompts)
        return file;
    if (current) {
        for (int m = 0; m < BudgetMonthCount; ++m) {
            file.Months[BudgetProjected][static_cast<size_t>(m)] = TBudgetMonthRec::Decode(in);
            file.Months[BudgetActual][static_cast<size_t>(m)] = TBudgetMonthRec::Decode(in);
        }
        return file;
    }
    // Version 1.0 keeps each half of a month in its own block, actual
    // before projected.
    for (int type : {BudgetActual, BudgetProjected})
        for (TBudgetMonthRec& rec : file.Months[static_cast<size_t>(type)])
            ReadExpenseBlock(in, rec);
    for (int type : {BudgetActual, BudgetProjected})
        for (TBudgetMonthRec& rec : file.Months[static_cast<size_t>(type)])
            ReadIncomeBlock(in, rec);
    return file;
}

} // namespace kelro
