#pragma once
// The household budget's accounts, its month record and its files.
//
// 37 accounts: 31 expenses (codes 1-31, 31 the savings) and 6 income
// (codes 41-46, 46 the loan advances). Two orders must not be confused:
//   amount order  1-31, then 41-46: month records and the engine;
//   name order    41-46, 1-12, 14, 15, 16, 13, 17-31: the labels of the
//                 amount pages and the 37 names of every budget file.
// Only Health & Personal Care differs: its names run Medicines, Doctor &
// Dentist, Personal Grooming, Health Insurance while its amounts start with
// Health Insurance.
//
// Files share a 1,166-byte header (signature "Budget", versions, the 37
// names as 31-byte short strings in name order):
//   .bdg 1.1  header + for each month the projected and the actual month
//             record: 12,110 bytes;
//   .bdg 1.0  header + 12 actual expense blocks, 12 projected expense blocks,
//             12 actual income blocks, 12 projected income blocks (read only);
//   .bdp      the header alone;
//   Last.bdg  as .bdg 1.1.
// Plain C++: the buffer, the reports and the tests use it without the GUI.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelro {

class ByteReader;
class ByteWriter;

inline constexpr size_t BudgetAccountCount = 37;
inline constexpr size_t BudgetExpenseCount = 31;
inline constexpr size_t BudgetIncomeCount = 6;
inline constexpr int BudgetMonthCount = 12;

enum class BudgetGroup { Income, Shelter, Transportation, HealthPersonalCare, FoodClothing, RecreationEducation, OtherExpenses };
inline constexpr int BudgetGroupCount = 7;

struct TBudgetAccount {
    int Code;
    // The controls of the account are named from it: "MortRentPmt" gives
    // oedMortRentPmt, lMortRentPmt, lMortRentPmtPrmpt and oedMortRentPmtPrmpt.
    const char* Stem;
    const char* Name; // built-in name, accelerator and "&&" included
    BudgetGroup Group;
};

// The 37 accounts in amount order.
const std::array<TBudgetAccount, BudgetAccountCount>& BudgetAccounts();
// The position (0-36) of an account code in amount order; -1 for no account.
int BudgetAmountIndex(int code);
// The 37 codes in name order.
const std::array<int, BudgetAccountCount>& BudgetNameOrder();
// The codes of one group, in amount order.
std::vector<int> BudgetGroupCodes(BudgetGroup group);

// "January" .. "December", "Jan" .. "Dec", "Projected" / "Actual",
// "Expenses" / "Income".
extern const std::array<const char*, 12> BudgetMonthNames;
extern const std::array<const char*, 12> BudgetMonthAbbreviations;
extern const std::array<const char*, 2> BudgetTypeNames;
extern const std::array<const char*, 2> BudgetPageNames;

// Projected and actual.
enum BudgetType { BudgetProjected = 0, BudgetActual = 1 };

// One month of one type: its amounts, the results of its last calculation
// and three of them as text. 456 bytes in memory of the original and on
// disk; texts are short strings of at most 18 characters.
struct TBudgetMonthRec {
    static constexpr size_t ByteSize = 456;
    static constexpr size_t TextChars = 18;

    // The results, in record order (offsets 360-448).
    enum Result {
        TotalIncome,
        IncomeExclLoanAdvances,
        Shelter,
        Transportation,
        HealthPersonalCare,
        FoodClothing,
        RecreationEducation,
        OtherExpenses,
        OtherExclSavings,
        TotalExpenses,
        ExpensesExclSavings,
        IncomeLessExpenses,
        ResultCount
    };

    std::string TotalExpensesText;                   // offset 0
    std::array<double, BudgetExpenseCount> Expenses{}; // offset 24, codes 1-31
    std::string TotalIncomeText;                     // offset 272
    std::string SurplusText;                         // offset 291: income less expenses
    std::array<double, BudgetIncomeCount> Income{};  // offset 312, codes 41-46
    std::array<double, ResultCount> Results{};       // offset 360

    // The amount of an account code (1-31, 41-46).
    double Amount(int code) const;
    double& Amount(int code);
    // The total of a group of expenses, as the last calculation left it.
    double GroupTotal(BudgetGroup group) const;

    void Encode(ByteWriter& out) const;
    // Raises EBinaryFormat on a short buffer or a number that is not finite.
    static TBudgetMonthRec Decode(ByteReader& in);

    bool operator==(const TBudgetMonthRec&) const = default;
};

using TBudgetYear = std::array<TBudgetMonthRec, BudgetMonthCount>;
// [type][month]: projected (0) and actual (1), January (0) to December (11).
using TBudgetMonths = std::array<TBudgetYear, 2>;

// ---- files -------------------------------------------------------------------

inline constexpr size_t BudgetNameChars = 30;
inline constexpr size_t BudgetHeaderBytes = 19 + BudgetAccountCount * (BudgetNameChars + 1); // 1,166
inline constexpr size_t BudgetCaseFileBytes = BudgetHeaderBytes + 24 * TBudgetMonthRec::ByteSize; // 12,110
inline constexpr size_t BudgetExpenseBlockBytes = 272;
inline constexpr size_t BudgetIncomeBlockBytes = 88;
inline constexpr size_t BudgetOldCaseFileBytes =
    BudgetHeaderBytes + 24 * (BudgetExpenseBlockBytes + BudgetIncomeBlockBytes); // 9,806

// What a budget file holds. Names are in amount order here, like every
// other list of the buffer; the files keep them in name order.
struct TBudgetFile {
    std::array<std::string, BudgetAccountCount> Names;
    TBudgetMonths Months{};
};

// A version 1.1 case file (and Last.bdg): header, then the 24 records.
// Names are cut to 30 characters.
std::vector<uint8_t> EncodeBudgetFile(const TBudgetFile& file);
// A prompt file: the header alone.
std::vector<uint8_t> EncodeBudgetPrompts(const std::array<std::string, BudgetAccountCount>& names);

enum class BudgetFileKind { Prompts, Case, Last };

// Reads a whole budget file. Case: a version 1.1 file of 12,110 bytes, or
// a version 1.0 file of 9,806 bytes converted to month records (results
// 0). Last: a version 1.1 file only. Prompts: the header of a version 1.1
// prompt file (1,166 bytes) or case file (12,110 bytes). Anything
// else (another signature or version, another size, a number that is not
// finite) raises EBinaryFormat naming the reason; nothing is returned half
// read.
TBudgetFile DecodeBudgetFile(std::span<const uint8_t> bytes, BudgetFileKind kind);

} // namespace kelro
