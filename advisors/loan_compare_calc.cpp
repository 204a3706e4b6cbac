#include "advisors/loan_compare_calc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelro::loan_compare_calc {

namespace {

constexpr int kHelpContext = 134;

const TAdvisorMenus& Menus()
{
    // "&File" and a "&Help" without an action only.
    static const TAdvisorMenus menus{{}, {}, {}, TAdvisorMenuItem::Does::Nothing};
    return menus;
}

} // namespace

TadvLoanComp::TadvLoanComp(QWidget* owner) : TAdvisorFrame(std::make_unique<TbufLoanCompare>(), owner)
{
    const std::string money = MoneyMask();
    const std::string rate = RateMask();
    QGroupBox* box = AddInputPage("pgInputs", "Inputs", "gbxInputs", " Which loan is most advantageous? ", "1/1",
                                  "Label5");
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(4);
    g->setColumnStretch(3, 1);
    AddText(g, 0, "lText1", 4);
    AddText(g, 1, "lText2", 4);
    g->setRowMinimumHeight(2, 8);
    AddLabel(g, 3, 1, "lLoan1")->setAlignment(Qt::AlignCenter);
    AddLabel(g, 3, 2, "lLoan2")->setAlignment(Qt::AlignCenter);
    const char* labels[] = {"lPV", "lNumPmts", "lRate", "lPYR", "lCmpPYR", "lPoints", "lPointsPaidMthdSimple"};
    QLabel* captions[7];
    for (int i = 0; i < 7; ++i)
        captions[i] = AddLabel(g, 4 + i, 0, labels[i]);
    // Loan 1's fields, then loan 2's, then the years: the order of the Tab key.
    for (int loan = 1; loan <= 2; ++loan) {
        const auto name = [loan](const char* stem) { return stem + std::to_string(loan); };
        auto* pv = new TNumericField(name("oedPV").c_str(), FieldType::Double, money, box);
        auto* n = new TNumericField(name("oedNumPmts").c_str(), FieldType::Integer,
                                    CountMask(loan == 1 ? "iiiiii" : "iiii"), box);
        auto* r = new TNumericField(name("oedRate").c_str(), FieldType::Single, rate, box);
        auto* pyr = new QComboBox(box);
        pyr->setObjectName(name("cbxPYR").c_str());
        auto* cmp = new QComboBox(box);
        cmp->setObjectName(name("cbxCmpPYR").c_str());
        auto* pts = new TNumericField(name("oedPoints").c_str(), FieldType::Single, rate, box);
        auto* paid = new QComboBox(box);
        paid->setObjectName(name("cbxPointsPaidMthdSimple").c_str());
        QWidget* fields[] = {pv, n, r, pyr, cmp, pts, paid};
        const int helps[] = {6, 97, 257, 127, 13, 70, 115};
        for (int i = 0; i < 7; ++i) {
            g->addWidget(fields[i], 4 + i, loan);
            SetHelpContext(fields[i], helps[i]);
        }
        if (loan == 1)
            for (int i = 0; i < 7; ++i)
                captions[i]->setBuddy(fields[i]);
    }
    SetHelpContext(AddNumeric(g, 11, "lSldAfter", "oedSoldAfter", FieldType::Integer, CountMask("ii")), 74);
    g->setRowStretch(12, 1);
    AddText(g, 13, "lText3", 4);

    box = AddResultPage("pgNarrative", "Results", "gbxConclusion", " Our Conclusion ");
    auto* v = new QVBoxLayout(box);
    Memo1 = new QPlainTextEdit(box);
    Memo1->setObjectName("Memo1");
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(Memo1);

    QGridLayout* o = LocalDefaultsGrid();
    SetHelpContext(AddNumeric(o, 0, "lDefaultRate", "oedDefaultRate", FieldType::Single, rate), 9);
    SetHelpContext(AddCombo(o, 1, "lDefaultPYR", "cbxDefaultPYR"), 127);
    SetHelpContext(AddCombo(o, 2, "lDefaultCmpPYR", "cbxDefaultCmpPYR"), 13);
    SetHelpContext(AddNumeric(o, 3, "lDefaultPoints", "oedDefaultPoints", FieldType::Single, rate), 70);
    SetHelpContext(AddCombo(o, 4, "lDefaultPointsPd", "cbxDefaultPointsPd"), 115);

    pgInputs = Page("pgInputs");
    pgNarrative = Page("pgNarrative");
    SetMenus(Menus());
    SetNextCaption("&Calc");
    SetHelpContext(btnPrior, 174);
    SetHelpContext(btnNext, 21);
    SetMainHelpContext(kHelpContext);
}

void TadvLoanComp::EnteringPage(QWidget* page)
{
    TAdvisorFrame::EnteringPage(page);
    if (page == pgOptions)
        return;
    EnablePrior(page != pgInputs);
    EnableNext(page == pgInputs);
    if (page == pgInputs)
        findChild<QWidget*>("oedPV1")->setFocus();
}

void TadvLoanComp::btnNextClick()
{
    if (CurrentPage() != pgInputs)
        return;
    if (CalculateStep())
        ShowPage(pgNarrative);
}

void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::LoanComp, CalculatorModuleOf<TadvLoanComp>());
    CreateCalculatorKeys(TbufLoanCompare::kTitle);
}

} // namespace kelro::loan_compare_calc
