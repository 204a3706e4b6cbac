#include "advisors/refinance_calc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelro::refinance_calc {

namespace {

constexpr int kHelpContext = 31;

QGridLayout* GridOf(QGroupBox* box)
{
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(2, 1);
    return grid;
}

const TAdvisorMenus& Menus()
{
    using Does = TAdvisorMenuItem::Does;
    static const TAdvisorMenus menus{
        {{"&Narrative", "mnuNarrativeRpt", Does::ShowPage, "pgNarrative"}},
        {{"General Info", "mnuGenInfo", Does::ShowPage, "pgGeneral"},
         {"Current Financing", "mnuCurrent", Does::ShowPage, "pgCurrent"},
         {"Possible Financing", "mnuPossible", Does::ShowPage, "pgPossible"},
         {"Narrative", "mnuNarrative", Does::ShowPage, "pgNarrative"},
         {"", "", Does::Separator},
         {"Options", "mnuOptions", Does::Nothing},
         {"", "", Does::Separator},
         {"Prior", "mnuPrior", Does::Prior},
         {"Next", "mnuNext", Does::Next}},
        {},
        Does::Nothing,
    };
    return menus;
}

} // namespace

TadvRefinance::TadvRefinance(QWidget* owner) : TAdvisorFrame(std::make_unique<TbufRefinance>(), owner)
{
    const std::string money = MoneyMask();
    const std::string rate = RateMask();

    QGroupBox* box = AddInputPage("pgGeneral", "General Information", "gbxGeneral", " General Information ", "1/3");
    QGridLayout* g = GridOf(box);
    AddText(g, 0, "lGenInfo1");
    AddText(g, 1, "lGenInfo2");
    g->setRowMinimumHeight(2, 8);
    SetHelpContext(AddSimple(g, 3, "lAsset", "oedAsset", 30), 244);
    SetHelpContext(AddCombo(g, 4, "lDeduct", "cbxDeduct"), 76);
    SetHelpContext(AddCombo(g, 5, "lPntsAre", "cbxPointsAre"), 78);
    SetHelpContext(AddNumeric(g, 6, "lSldAfter", "oedSoldAfter", FieldType::Integer, CountMask("ii,iii")), 74);
    SetHelpContext(AddNumeric(g, 7, "lProTaxBracket", "oedProTaxBracket", FieldType::Single, rate), 82);
    SetHelpContext(AddNumeric(g, 8, "lDiscRate", "oedDiscountRate", FieldType::Single, rate), 84);
    AddCombo(g, 9, "lInvestDifference", "cbxInvestDifference");
    g->setRowStretch(10, 1);
    AddText(g, 11, "lGenInfo3");
    AddText(g, 12, "lGenInfo4");

    box = AddInputPage("pgCurrent", "Current Financing", "gbxCurrent", " Current Financing Information ", "2/3");
    g = GridOf(box);
    AddText(g, 0, "lLeaseInfo1");
    AddText(g, 1, "lLeaseInfo2");
    g->setRowMinimumHeight(2, 8);
    AddSimple(g, 3, "lCurrentLender", "oedCurrentLender", 30);
    AddNumeric(g, 4, "lCurrentloanbalance", "oedCurrentloanbalance", FieldType::Double, money);
    SetHelpContext(AddNumeric(g, 5, "lPmtsRem", "oedPmtsRemaining", FieldType::Integer, CountMask("ii,iiii")), 63);
    SetHelpContext(AddNumeric(g, 6, "lCurrentRate", "oedCurrentRate", FieldType::Single, rate), 9);
    SetHelpContext(AddCombo(g, 7, "lCurrentPYR", "cbxCurrentPYR"), 127);
    g->setRowStretch(8, 1);

    box = AddInputPage("pgPossible", "Possible Financing", "gbxPossible", " Possible Financing ", "3/3");
    g = GridOf(box);
    AddText(g, 0, "lPurchaseInfo1");
    AddText(g, 1, "lPurchaseInfo2");
    g->setRowMinimumHeight(2, 8);
    SetHelpContext(AddSimple(g, 3, "lPossibleLender", "oedPossibleLender", 30), 347);
    SetHelpContext(AddNumeric(g, 4, "lNewPV", "oedNewPV", FieldType::Double, money), 65);
    SetHelpContext(AddNumeric(g, 5, "lNumPmts", "oedNumPmts", FieldType::Integer, CountMask("ii,iiii")), 157);
    SetHelpContext(AddNumeric(g, 6, "lPossibleRate", "oedPossibleRate", FieldType::Single, rate), 81);
    SetHelpContext(AddCombo(g, 7, "lPossiblePYR", "cbxPossiblePYR"), 127);
    SetHelpContext(AddNumeric(g, 8, "lPoints", "oedPoints", FieldType::Single, rate), 70);
    SetHelpContext(AddNumeric(g, 9, "lMisc", "oedMisc", FieldType::Double, money), 71);
    SetHelpContext(AddNumeric(g, 10, "lPenalty", "oedPenalty", FieldType::Double, money), 192);
    g->setRowStretch(11, 1);

    box = AddResultPage("pgNarrative", "Results", "gbxResults", " Results ");
    auto* v = new QVBoxLayout(box);
    Memo1 = new QPlainTextEdit(box);
    Memo1->setObjectName("Memo1");
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(Memo1);

    QGridLayout* o = LocalDefaultsGrid();
    AddCombo(o, 0, "lDefaultCurrentPyr", "cbxDefaultCurrentPYR");
    AddNumeric(o, 1, "lDefaultAnnualRate", "oedDefaultAnnualRate", FieldType::Single, rate);
    AddNumeric(o, 2, "lDefaultPoints", "oedDefaultPoints", FieldType::Single, rate);
    AddCombo(o, 3, "lDefaultDeduct", "cbxDefaultDeduct");
    AddCombo(o, 4, "lDefaultPntsAre", "cbxDefaultPointsAre");
    AddNumeric(o, 5, "lDefaultDiscRate", "OedDefaultDiscRate", FieldType::Single, rate);
    AddCombo(o, 6, "lDefaultInvestDifference", "cbxDefaultInvestDifference");

    pgGeneral = Page("pgGeneral");
    pgCurrent = Page("pgCurrent");
    pgPossible = Page("pgPossible");
    pgNarrative = Page("pgNarrative");
    SetMenus(Menus());
    SetHelpContext(btnPrior, 174);
    SetHelpContext(btnNext, 175);
    SetMainHelpContext(kHelpContext);
}

void TadvRefinance::LeavingPage(QWidget* page)
{
    TAdvisorFrame::LeavingPage(page);
    if (page == pgPossible)
        SetNextCaption("Ne&xt");
}

void TadvRefinance::EnteringPage(QWidget* page)
{
    TAdvisorFrame::EnteringPage(page);
    if (page == pgOptions)
        return;
    EnablePrior(page != pgGeneral);
    EnableNext(page == pgGeneral || page == pgCurrent || page == pgPossible);
    if (page == pgPossible) {
        SetNextCaption("&Calc");
        findChild<QWidget*>("oedPossibleLender")->setFocus();
    } else if (page == pgCurrent) {
        findChild<QWidget*>("oedCurrentLender")->setFocus();
    } else if (page == pgGeneral) {
        findChild<QWidget*>("oedAsset")->setFocus();
    }
}

void TadvRefinance::btnNextClick()
{
    if (CurrentPage() == pgPossible)
        ResultsOutOfDate();
    TAdvisorFrame::btnNextClick();
}

void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::Refinance, CalculatorModuleOf<TadvRefinance>());
    CreateCalculatorKeys(TbufRefinance::kTitle);
}

} // namespace kelro::refinance_calc
