// The include checks themselves, on made-up files: each rule must catch the
// include that breaks it and let its neighbours through, or the test over
// the real tree proves nothing.
#include <gtest/gtest.h>

#include "architecture/include_rules.h"

namespace kelro::architecture {
namespace {

TEST(ReadIncludes, FindsQuotedAndAngledIncludesWithTheirLines)
{
    const std::string text = "#pragma once\n"
                             "#include \"engine/core/currency.h\"\n"
                             "  #  include <QString>  // a comment\n"
                             "// #include \"shell/commented_out.h\"\n"
                             "const char* s = \"#include \\\"not/an/include.h\\\"\";\n"
                             "#include<vector>\n";
    const std::vector<TInclude> includes = ReadIncludes(text);
    ASSERT_EQ(includes.size(), 3u);
    EXPECT_EQ(includes[0].Line, 2);
    EXPECT_EQ(includes[0].Target, "engine/core/currency.h");
    EXPECT_TRUE(includes[0].Quoted);
    EXPECT_EQ(includes[1].Line, 3);
    EXPECT_EQ(includes[1].Target, "QString");
    EXPECT_FALSE(includes[1].Quoted);
    EXPECT_EQ(includes[2].Line, 6);
    EXPECT_EQ(includes[2].Target, "vector");
}

struct RuleCase {
    const char* name;
    const char* file;
    const char* include; // "<x>" or a quoted path
    const char* rule;    // empty: allowed
};

class LayerRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LayerRules, CatchOnlyTheIncludesThatPointUpOrSideways)
{
    const RuleCase& c = GetParam();
    const std::string spelled = c.include[0] == '<' ? c.include : "\"" + std::string(c.include) + "\"";
    const std::vector<TViolation> found = CheckFile(c.file, ReadIncludes("\n#include " + spelled + "\n"));
    if (std::string(c.rule).empty()) {
        EXPECT_TRUE(found.empty()) << Describe(found.front());
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Describe(found[0]), std::string(c.file) + ":2: #include " + spelled + ": " + c.rule);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LayerRules,
    ::testing::Values(
        RuleCase{"EngineTakesNoQt", "engine/core/money.cpp", "<QString>", "engine/ is standard C++ only: no Qt"},
        RuleCase{"EngineTakesNoQtModuleHeader", "engine/dates/st_date.h", "<QtCore/QDate>",
                 "engine/ is standard C++ only: no Qt"},
        RuleCase{"EngineTakesTheStandardLibrary", "engine/core/money.cpp", "<vector>", ""},
        RuleCase{"EngineIncludesNoPlatform", "engine/tvm/pmt_roi.cpp", "platform/report.h",
                 "engine/ includes only engine/"},
        RuleCase{"EngineIncludesNoShell", "engine/core/globals.h", "shell/settings_store.h",
                 "engine/ includes only engine/"},
        RuleCase{"PlatformTakesQt", "platform/report_qt.cpp", "<QPrinter>", ""},
        RuleCase{"PlatformIncludesTheEngine", "platform/transfer.h", "engine/dates/st_date.h", ""},
        RuleCase{"PlatformIncludesNoShell", "platform/help.cpp", "shell/settings_store.h",
                 "platform/ includes only platform/ and engine/"},
        RuleCase{"PlatformIncludesNoCalculator", "platform/help.cpp", "finance/interest_calc.h",
                 "platform/ includes only platform/ and engine/"},
        RuleCase{"ShellIncludesPlatform", "shell/calc_frame.cpp", "platform/transfer_qt.h", ""},
        RuleCase{"ShellIncludesNoCalculator", "shell/kelro55_main.cpp", "loans/loan_calc.h",
                 "shell/ includes only shell/, platform/ and engine/"},
        RuleCase{"CalculatorIncludesTheShell", "finance/pv_calc.h", "shell/calc_frame.h", ""},
        RuleCase{"CalculatorIncludesItsOwnFolder", "loans/loan_calc.h", "loans/loan_window.h", ""},
        RuleCase{"CalculatorIncludesNoOtherCalculatorFolder", "finance/irr_calc.cpp", "loans/loan_buffer.h",
                 "finance/ includes only finance/, shell/, platform/ and engine/"},
        RuleCase{"AdvisorIncludesNoBusinessWindow", "advisors/break_even_calc.cpp", "business/eoq_buffer.h",
                 "advisors/ includes only advisors/, shell/, platform/ and engine/"},
        RuleCase{"AmortizationIncludesItsLoanDatabase", "amortization/amort_calc.cpp",
                 "amortization/loan_db/amort_data_form.h", ""},
        RuleCase{"AmortizationIncludesTheShell", "amortization/amort_calc.h", "shell/loan_frame.h", ""},
        RuleCase{"AmortizationIncludesNoLoanCalculator", "amortization/amort_calc.h", "loans/loan_window.h",
                 "amortization/ includes only amortization/, amortization/loan_db/, shell/, platform/ and engine/"},
        RuleCase{"LoansIncludeNoAmortization", "loans/loan_calc.cpp", "amortization/amort_buffer.h",
                 "loans/ includes only loans/, shell/, platform/ and engine/"},
        RuleCase{"LoanDatabaseIncludesTheShell", "amortization/loan_db/loan_db_hooks.cpp", "shell/kelro55_main.h",
                 ""},
        RuleCase{"LoanDatabaseIncludesNothingOfTheSchedule", "amortization/loan_db/amort_data_form.cpp",
                 "amortization/amort_buffer.h",
                 "amortization/loan_db/ includes only amortization/loan_db/, shell/, platform/ and engine/"},
        RuleCase{"ShellIncludesNoLoanDatabase", "shell/progress_window.cpp", "amortization/loan_db/amort_dm.h",
                 "shell/ includes only shell/, platform/ and engine/"},
        RuleCase{"AppIncludesEveryCalculatorFolder", "app/calculator_modules.cpp", "advisors/advisors_modules.h",
                 ""},
        RuleCase{"AppIncludesTheLoanDatabase", "app/main.cpp", "amortization/loan_db/loan_db_hooks.h", ""},
        RuleCase{"IncludesAreWrittenFromTheRoot", "shell/calc_frame.cpp", "calc_buffer.h",
                 "includes are written from the repository root (\"engine/core/currency.h\")"},
        RuleCase{"TestsAreNotChecked", "tests/shell/calc_frame_test.cpp", "finance/pv_calc.h", ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    EngineFamilies, LayerRules,
    ::testing::Values(
        RuleCase{"OwnFamily", "engine/amortization/amort_schd.cpp", "engine/amortization/balloon.h", ""},
        RuleCase{"FamilyBelow", "engine/amortization/amort_schd.h", "engine/loans/loan_equations.h", ""},
        RuleCase{"DatesOnCore", "engine/dates/st_date.cpp", "engine/core/globals.h", ""},
        RuleCase{"CoreIncludesNoFamily", "engine/core/globals.cpp", "engine/dates/st_date.h",
                 "engine/core/ includes only the families below it: nothing"},
        RuleCase{"LoansBelowSchedules", "engine/loans/loan_equations.cpp", "engine/schedules/finance_schd.h",
                 "engine/loans/ includes only the families below it: core/, dates/ and tvm/"},
        RuleCase{"BusinessBesideLoans", "engine/business/business_equations.cpp", "engine/loans/loan_equations.h",
                 "engine/business/ includes only the families below it: core/, dates/ and tvm/"},
        RuleCase{"DepreciationBesideFixedIncome", "engine/depreciation/macrs.cpp", "engine/fixed_income/bond.h",
                 "engine/depreciation/ includes only the families below it: core/, dates/ and tvm/"},
        RuleCase{"AdvisorsOnTop", "engine/advisors/lease_buy.cpp", "engine/depreciation/macrs.h", ""},
        RuleCase{"NothingIncludesAdvisors", "engine/amortization/amort_schd.cpp", "engine/advisors/refinance.h",
                 "engine/amortization/ includes only the families below it: core/, dates/, tvm/, loans/ and "
                 "schedules/"},
        RuleCase{"UnknownFamilyIncluded", "engine/tvm/pmt_roi.cpp", "engine/misc/helpers.h",
                 "engine/misc/ is not a family of the engine's table (tests/architecture)"},
        RuleCase{"FileInNoFamily", "engine/stray.cpp", "engine/core/globals.h",
                 "the engine's files live in its family folders"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- circles

TSourceTree Tree(std::initializer_list<std::pair<const char*, std::vector<const char*>>> files)
{
    TSourceTree tree;
    for (const auto& [file, targets] : files) {
        std::string text;
        for (const char* target : targets)
            text += std::string("#include \"") + target + "\"\n";
        tree[file] = ReadIncludes(text);
    }
    return tree;
}

TEST(Circles, AFilePairIncludingItselfIsNoCircle)
{
    EXPECT_TRUE(FindCircles(Tree({{"shell/a.h", {}}, {"shell/a.cpp", {"shell/a.h"}}})).empty());
}

TEST(Circles, DownwardChainIsNoCircle)
{
    EXPECT_TRUE(FindCircles(Tree({{"shell/a.cpp", {"shell/b.h"}},
                                  {"shell/b.h", {}},
                                  {"shell/b.cpp", {"shell/b.h", "shell/c.h"}},
                                  {"shell/c.h", {}}}))
                    .empty());
}

TEST(Circles, TwoPairsThatIncludeEachOtherThroughTheirSourcesAreOneCircle)
{
    // The header includes nothing: the circle runs through the .cpp files,
    // as settings_store and font_ex did.
    const auto circles = FindCircles(Tree({{"shell/font.h", {}},
                                           {"shell/font.cpp", {"shell/font.h", "shell/store.h"}},
                                           {"shell/store.h", {}},
                                           {"shell/store.cpp", {"shell/store.h", "shell/font.h"}}}));
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0], "shell/font -> shell/store (shell/font.cpp:2) -> shell/font (shell/store.cpp:2)");
}

TEST(Circles, ThreeStepCircleIsNamedStepByStep)
{
    const auto circles = FindCircles(Tree({{"shell/a.h", {"shell/b.h"}},
                                           {"shell/b.h", {"shell/c.h"}},
                                           {"shell/c.cpp", {"shell/c.h", "shell/a.h"}},
                                           {"shell/c.h", {}},
                                           {"shell/d.h", {"shell/a.h"}}}));
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0],
              "shell/a -> shell/b (shell/a.h:1) -> shell/c (shell/b.h:1) -> shell/a (shell/c.cpp:2)");
}

TEST(Circles, IncludesOfFilesOutsideTheTreeAreIgnored)
{
    EXPECT_TRUE(FindCircles(Tree({{"shell/a.h", {"gtest/gtest.h"}}})).empty());
}

} // namespace
} // namespace kelro::architecture
