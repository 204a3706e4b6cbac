// Loans of the amortization window saved to a case file and opened again in
// the calculator's other window, offscreen, from the main window: a loan
// paid off by a payment changed in Period Details comes back paid off; a
// Rule of 78's loan opens again; Period Details refuses the edits a Rule of
// 78's loan has no room for where they are made; a Half Monthly loan's
// payment field and copied text show the payment its lines pay; a Prepaid
// Principal loan of every method comes back from Recalc, Open and Get as
// Calc showed it; a Rule of 78's loan whose four figures are not one loan
// is refused at Calc.
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QToolButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "amort_dialog_support.h"
#include "engine/core/text_format.h"
#include "amortization/amort_details_form.h"
#include "amortization/amort_settings_form.h"
#include "amortization/amort_trans_detail_form.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/report_recorder.h"
#include "platform/table_grid.h"
#include "support/test_scope.h"

namespace kelro::amort_dialogs_test {
namespace {

using wintest::Type;

// Over a window opened from the main window (Base: with the loan database
// in a folder of its own, or without).
template <class Base>
class SavedLoansOf : public Base {
protected:
    // 10,000.00 at 6 % over 36 months from 1 February 2024, the payment
    // solved: PMT(0.5 %; 36; -10000) = 304.2194 (LibreOffice Calc), 304.22.
    // With the method's index in its list, and the acceleration.
    TcalcAmort* Calculated(int method = 0, uint8_t acceleration = laNone)
    {
        TcalcAmort* w = this->Open();
        if (!w)
            return nullptr;
        TypeLoan(w, "10000", "36", "6", "0");
        w->findChild<QComboBox*>("cbxAmortMthd")->setCurrentIndex(method);
        w->Buf().Acceleration = acceleration;
        this->Calc(w);
        return w;
    }
    // Quick Save to a file of the folder, the loan details dialog answered OK.
    QString QuickSave(TcalcAmort* w)
    {
        DefaultAccount().FirstName = "Ann";  // the details dialog takes a contact with a name
        OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->btnOKClick(); });
        const QString path = this->dir_.filePath("loan.amo");
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
        Settle();
        EXPECT_TRUE(QFile::exists(path));
        return path;
    }
    // The calculator's other window, where the file is opened.
    TcalcAmort* OpenedInAnotherWindow(const QString& path)
    {
        this->main_->template findChild<QPushButton*>("btnAmortization")->click();
        Settle();
        const int second = 2 * static_cast<int>(TCalculatorId::Amort);
        auto* other = dynamic_cast<TcalcAmort*>(this->main_->Launcher().Cell(second).data());
        EXPECT_NE(other, nullptr);
        if (!other)
            return nullptr;
        // The other window starts with the first one's inputs; Open asks
        // first whether to save the loan it has (none yet).
        ScopedFileDialogAnswers answers({path});
        other->btnOpen->click();
        Settle();
        return other;
    }
    static QString Label(TcalcAmort* w, const char* name) { return w->findChild<QLabel*>(name)->text().trimmed(); }
    // Period Details of line `line`, with `act` done in it.
    static void Details(TcalcAmort* w, int line, std::function<void(TfrmAmortDetail*)> act)
    {
        w->Years->setCurrentIndex(0);
        w->grdTrans->SetActiveCell(line + 1, 0);
        bool seen = false;
        OnModal<TfrmAmortDetail>(act, &seen);
        emit w->grdTrans->cellDoubleClicked(line + 1, 0);
        Settle();
        EXPECT_TRUE(seen);
    }
    // Period Details of line 10: `make` gives it an edit, then OK. Where
    // the method refuses it (refused: the words), the box says so, the lines
    // stay as they were and nothing waits; else it waits for Recalc, whose
    // line 10 `kept` looks at.
    void EditLine10(TcalcAmort* w, void (*make)(TfrmAmortDetail*), const char* refused,
                    const std::function<void(const TFlexAmortRow&)>& kept)
    {
        const TFlexAmortRows before = w->Buf().Lines;
        Details(w, 10, [make](TfrmAmortDetail* d) {
            make(d);
            d->btnOK->click();
            if (d->isVisible())
                d->reject();
        });
        if (refused) {
            ASSERT_FALSE(this->boxes_.Messages().empty());
            EXPECT_EQ(this->boxes_.Messages().front().Text.toStdString(), refused);
            EXPECT_EQ(w->Buf().Lines, before);
            EXPECT_FALSE(w->WaitingForRecalc());
            return;
        }
        EXPECT_TRUE(this->boxes_.Messages().empty()) << this->boxes_.Messages().front().Text.toStdString();
        ASSERT_TRUE(w->WaitingForRecalc());
        w->MenuItem("mnuRecalc")->trigger();
        Settle();
        ASSERT_TRUE(w->Calculated());
        kept(w->Buf().Lines[10]);
    }
};

using AmortSavedLoans = SavedLoansOf<AmortWithMainWindow>;

// By hand (each month's interest the balance x 0.005 to the cent): after
// payment 19, 4,946.17 is owed; payment 20's interest is 24.73, so 4,970.90
// pays the loan off: 19 x 304.22 + 4,970.90 = 10,751.08 in 20 payments
// (the whole term pays 10,951.88).
TEST_F(AmortSavedLoans, ALoanPaidOffByAChangedPaymentOpensPaidOff)
{
    TcalcAmort* w = Calculated();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Label(w, "lTotalPmt"), "$10,951.88");
    Details(w, 20, [](TfrmAmortDetail* d) {
        d->cbxCalcPmt->click();
        Type(d, "oedPayment", "4970.90");
        d->btnOK->click();
    });
    w->btnReCalc->click();
    Settle();
    ASSERT_TRUE(w->Calculated());
    EXPECT_EQ(w->Buf().LastPaymentNumber, 20);
    EXPECT_EQ(Label(w, "lTotalPmt"), "$10,751.08");
    const QString path = QuickSave(w);

    TcalcAmort* other = OpenedInAnotherWindow(path);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(boxes_.Messages().empty());
    ASSERT_TRUE(other->Calculated());
    EXPECT_EQ(other->Buf().LastPaymentNumber, 20);
    // Just opened: nothing to ask about at Close, Reset or Open.
    EXPECT_FALSE(other->UnsavedLoan());
    EXPECT_EQ(other->grdTrans->RowLimit(), 22);  // the heading, the origination and 20 payments
    EXPECT_EQ(other->grdTrans->CellText(21, 2), "4,970.90");
    EXPECT_EQ(other->grdTrans->CellText(21, 5), "0.00");
    EXPECT_EQ(Label(other, "lTotalPmt"), "$10,751.08");
    EXPECT_EQ(other->StatusPanel(2), "Last: 20");
}

// 36 x 304.22 = 10,951.92; F = 951.92, payment k's interest (37 - k) x
// 951.92 / 666 to the cent, the last what the others leave (1.41), so the
// lines add up to the totals: 951.92 of interest, 10,000.00 of principal.
TEST_F(AmortSavedLoans, ARuleOf78sLoanOpensAgainWithLinesThatAddUp)
{
    TcalcAmort* w = Calculated(5);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Label(w, "lTotalPmt"), "$10,951.92");
    EXPECT_EQ(Label(w, "lTotalInterest"), "$951.92");
    EXPECT_EQ(Label(w, "lTotalPrincipal"), "$10,000.00");
    const QString path = QuickSave(w);

    TcalcAmort* other = OpenedInAnotherWindow(path);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages().front().Text.toStdString();
    ASSERT_TRUE(other->Calculated());
    ASSERT_EQ(other->grdTrans->RowLimit(), 38);
    // Just opened: nothing to ask about at Close, Reset or Open.
    EXPECT_FALSE(other->UnsavedLoan());
    double interest = 0, principal = 0;
    for (int row = 2; row < 38; ++row) {
        principal += QString(other->grdTrans->CellText(row, 3)).remove(',').toDouble();
        interest += QString(other->grdTrans->CellText(row, 4)).remove(',').toDouble();
    }
    EXPECT_NEAR(interest, 951.92, 1e-6);
    EXPECT_NEAR(principal, 10000.00, 1e-6);
    EXPECT_EQ(other->grdTrans->CellText(2, 4), "51.46");
    EXPECT_EQ(other->grdTrans->CellText(37, 4), "1.41");
    EXPECT_EQ(Label(other, "lTotalInterest"), "$951.92");
}

// The edits the Rule of 78's has no room for are refused where they are
// made, in the adjust dialogs' words; the line keeps its figures and
// nothing waits for Recalc.
struct Rule78Refusal {
    const char* name;
    void (*make)(TfrmAmortDetail*);
    bool typed;  // typed into a field: OK refuses it again; else refused at once
};

class AmortRule78Details : public AmortSavedLoans, public ::testing::WithParamInterface<Rule78Refusal> {};

TEST_P(AmortRule78Details, RefusesTheEditWhereItIsMade)
{
    TcalcAmort* w = Calculated(5);
    ASSERT_NE(w, nullptr);
    const TFlexAmortRows before = w->Buf().Lines;
    bool stayedOpen = false;
    Details(w, 10, [&stayedOpen](TfrmAmortDetail* d) {
        GetParam().make(d);
        d->btnOK->click();
        stayedOpen = d->isVisible();
        EXPECT_NEAR(static_cast<double>(d->Field("oedExtraPmt")->Value()), 0, 1e-9);
        EXPECT_NEAR(static_cast<double>(d->Field("oedPayment")->Value()), 304.22, 1e-9);
        EXPECT_NEAR(static_cast<double>(d->Field("oedRate")->Value()), 6, 1e-6);
        if (stayedOpen)
            d->reject();
    });
    EXPECT_EQ(stayedOpen, GetParam().typed);
    ASSERT_FALSE(boxes_.Messages().empty());
    EXPECT_EQ(boxes_.Messages().front().Text, "Payments and rates cannot be adjusted\r\rwhen Rule-of-78s is selected");
    EXPECT_EQ(w->Buf().Lines, before);
    EXPECT_FALSE(w->WaitingForRecalc());
    EXPECT_TRUE(w->Calculated());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, AmortRule78Details,
    ::testing::Values(Rule78Refusal{"ExtraPayment", [](TfrmAmortDetail* d) { Type(d, "oedExtraPmt", "100"); }, true},
                      Rule78Refusal{"Payment", [](TfrmAmortDetail* d) { Type(d, "oedPayment", "500"); }, true},
                      Rule78Refusal{"CalculatedPaymentUnticked",
                                    [](TfrmAmortDetail* d) { d->cbxCalcPmt->click(); }, false},
                      Rule78Refusal{"Rate", [](TfrmAmortDetail* d) { Type(d, "oedRate", "9"); }, true},
                      Rule78Refusal{"CopiedExtraPayments", [](TfrmAmortDetail* d) { d->btnExtraPmt->click(); },
                                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// An advance is no figure of the Rule of 78's: Period Details takes it, and
// Recalc, the case file and the loan opened again keep it on its line, the
// figures as they were.
TEST_F(AmortSavedLoans, ARuleOf78sLoanKeepsAnAdvanceGivenInPeriodDetails)
{
    TcalcAmort* w = Calculated(5);
    ASSERT_NE(w, nullptr);
    const TFlexAmortRows before = w->Buf().Lines;
    Details(w, 5, [](TfrmAmortDetail* d) {
        Type(d, "oedfltAdvance", "250");
        d->btnOK->click();
    });
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages().front().Text.toStdString();
    EXPECT_EQ(w->Buf().Lines[5].Advance, 250);
    EXPECT_TRUE(w->WaitingForRecalc());
    w->MenuItem("mnuRecalc")->trigger();
    Settle();
    ASSERT_TRUE(w->Calculated());
    EXPECT_EQ(w->Buf().Lines[5].Advance, 250);
    ASSERT_EQ(w->Buf().Lines.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(w->Buf().Lines[k].Pmt, before[k].Pmt) << "line " << k;
        EXPECT_EQ(w->Buf().Lines[k].Interest, before[k].Interest) << "line " << k;
    }
    const QString path = QuickSave(w);
    TcalcAmort* other = OpenedInAnotherWindow(path);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages().front().Text.toStdString();
    ASSERT_TRUE(other->Calculated());
    EXPECT_EQ(other->Buf().Lines[5].Advance, 250);
    EXPECT_FALSE(other->UnsavedLoan());
}

// 10,000.00 at 6 % over 36 months, Interest Only, calculated with Force
// Payment Calculation unticked: 10,000 x 0.06 / 12 = 50.00 a month, 35 of
// them and a last of 10,050.00. Quick Save, then Open in the other window:
// the loan opens as it was shown, without a word.
TEST_F(AmortSavedLoans, AnInterestOnlyLoanWithoutForcedPaymentsOpensAgain)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TickBefore(w, "mnuForcePmtCalc", false);
    TypeLoan(w, "10000", "36", "6", "0");
    w->findChild<QComboBox*>("cbxAmortMthd")->setCurrentIndex(3);
    Calc(w);
    ASSERT_EQ(w->grdTrans->RowLimit(), 38);
    EXPECT_EQ(w->grdTrans->CellText(2, 2), "50.00");
    EXPECT_EQ(w->grdTrans->CellText(36, 2), "50.00");
    EXPECT_EQ(w->grdTrans->CellText(37, 2), "10,050.00");
    const QString path = QuickSave(w);
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages().front().Text.toStdString();

    TcalcAmort* other = OpenedInAnotherWindow(path);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages().front().Text.toStdString();
    ASSERT_TRUE(other->Calculated());
    EXPECT_FALSE(other->MenuItem("mnuForcePmtCalc")->isChecked());
    ASSERT_EQ(other->grdTrans->RowLimit(), 38);
    for (int row = 1; row < 38; ++row)
        for (int column = 0; column < 6; ++column)
            ASSERT_EQ(other->grdTrans->CellText(row, column), w->grdTrans->CellText(row, column))
                << "row " << row << " column " << column;
    EXPECT_FALSE(other->UnsavedLoan());
}

// What a method's Recalc would drop is refused where it is made: Interest
// Only, Fixed Principal and No Interest make every payment, No Interest
// charges no rate. What it takes (an extra payment, a rate of a loan that
// charges one) waits for Recalc and is kept by it.
struct MethodEdit {
    const char* name;
    int method;
    void (*make)(TfrmAmortDetail*);
    const char* refused;  // the words, or nullptr: taken
    void (*kept)(const TFlexAmortRow&);
};

void PrintTo(const MethodEdit& c, std::ostream* os) { *os << c.name; }

class AmortMethodDetails : public AmortSavedLoans, public ::testing::WithParamInterface<MethodEdit> {};

TEST_P(AmortMethodDetails, RefuseWhatRecalcWouldDropAndKeepTheRest)
{
    const MethodEdit& c = GetParam();
    TcalcAmort* w = Calculated(c.method);
    ASSERT_NE(w, nullptr);
    EditLine10(w, c.make, c.refused, c.kept);
}

const char* const kInterestOnlyRefused =
    "Payments cannot be adjusted\r\rwhen Interest Only is selected:\r\reach payment is the period's interest.";
const char* const kFixedPrincipalRefused = "Payments cannot be adjusted\r\rwhen Fixed Principal is selected:\r\reach "
                                           "payment is the fixed principal and the period's interest.";
const char* const kNoInterestRefused =
    "Payments and rates cannot be adjusted\r\rwhen No Interest is selected:\r\reach payment is the fixed principal.";

void TypePayment(TfrmAmortDetail* d) { Type(d, "oedPayment", "500"); }
void UntickCalculated(TfrmAmortDetail* d) { d->cbxCalcPmt->click(); }
void TypeExtra(TfrmAmortDetail* d) { Type(d, "oedExtraPmt", "100"); }
void TypeRate(TfrmAmortDetail* d) { Type(d, "oedRate", "9"); }
void ExtraKept(const TFlexAmortRow& l) { EXPECT_EQ(l.ExtraPmt, 100); }
void RateKept(const TFlexAmortRow& l) { EXPECT_EQ(l.Rate, 9); }

INSTANTIATE_TEST_SUITE_P(
    Each, AmortMethodDetails,
    ::testing::Values(MethodEdit{"InterestOnlyPayment", 3, TypePayment, kInterestOnlyRefused, nullptr},
                      MethodEdit{"InterestOnlyCalculatedUnticked", 3, UntickCalculated, kInterestOnlyRefused, nullptr},
                      MethodEdit{"InterestOnlyExtraPayment", 3, TypeExtra, nullptr, ExtraKept},
                      MethodEdit{"InterestOnlyRate", 3, TypeRate, nullptr, RateKept},
                      MethodEdit{"FixedPrincipalPayment", 2, TypePayment, kFixedPrincipalRefused, nullptr},
                      MethodEdit{"FixedPrincipalExtraPayment", 2, TypeExtra, nullptr, ExtraKept},
                      MethodEdit{"FixedPrincipalRate", 2, TypeRate, nullptr, RateKept},
                      MethodEdit{"NoInterestPayment", 4, TypePayment, kNoInterestRefused, nullptr},
                      MethodEdit{"NoInterestRate", 4, TypeRate, kNoInterestRefused, nullptr},
                      MethodEdit{"NoInterestExtraPayment", 4, TypeExtra, nullptr, ExtraKept}),
    [](const auto& info) { return std::string(info.param.name); });

// The adjust dialogs refuse the same, in the same words, before they open.
struct MethodAdjust {
    const char* name;
    int method;
    const char* item;
    const char* refused;
};

void PrintTo(const MethodAdjust& c, std::ostream* os) { *os << c.name; }

class AmortMethodAdjust : public AmortSavedLoans, public ::testing::WithParamInterface<MethodAdjust> {};

TEST_P(AmortMethodAdjust, RefusesWhatRecalcWouldDrop)
{
    TcalcAmort* w = Calculated(GetParam().method);
    ASSERT_NE(w, nullptr);
    const TFlexAmortRows before = w->Buf().Lines;
    w->MenuItem(GetParam().item)->trigger();
    Settle();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages().front().Text.toStdString(), GetParam().refused);
    EXPECT_EQ(w->Buf().Lines, before);
    EXPECT_TRUE(w->Calculated());
}

INSTANTIATE_TEST_SUITE_P(
    Each, AmortMethodAdjust,
    ::testing::Values(MethodAdjust{"InterestOnlyPayments", 3, "mnuPmtPeriodicAdjust", kInterestOnlyRefused},
                      MethodAdjust{"FixedPrincipalPayments", 2, "mnuPmtAnnualAdjust", kFixedPrincipalRefused},
                      MethodAdjust{"NoInterestRates", 4, "mnuRatesPeriodicAdjust", kNoInterestRefused},
                      MethodAdjust{"NoInterestAccrualRates", 4, "mnuAccruedRatesAnnualAdjust", kNoInterestRefused}),
    [](const auto& info) { return std::string(info.param.name); });

// Under Prepaid Principal, Interest Only, Fixed Principal and No Interest
// make every extra payment (the next period's principal), so one typed in
// Period Details or the adjust dialogs would be dropped at Recalc: it is
// refused where it is made. A Normal loan keeps the extra payment the user
// gives.
struct PrepaidExtra {
    const char* name;
    int method;
    bool refused;
};

void PrintTo(const PrepaidExtra& c, std::ostream* os) { *os << c.name; }

const char* const kPrepaidExtraRefused = "Extra payments cannot be adjusted\r\rwhen Prepaid Principal is "
                                         "selected:\r\reach extra payment is the next period's principal.";

class AmortPrepaidPrincipalExtra : public AmortSavedLoans, public ::testing::WithParamInterface<PrepaidExtra> {
protected:
    TcalcAmort* CalculatedPrepaid() { return Calculated(GetParam().method, laPrepaidPrincipal); }
};

TEST_P(AmortPrepaidPrincipalExtra, InPeriodDetails)
{
    TcalcAmort* w = CalculatedPrepaid();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Calculated());
    EditLine10(w, TypeExtra, GetParam().refused ? kPrepaidExtraRefused : nullptr, ExtraKept);
}

INSTANTIATE_TEST_SUITE_P(Each, AmortPrepaidPrincipalExtra,
                         ::testing::Values(PrepaidExtra{"InterestOnly", 3, true}, PrepaidExtra{"FixedPrincipal", 2, true},
                                           PrepaidExtra{"NoInterest", 4, true}, PrepaidExtra{"Normal", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class AmortPrepaidPrincipalAdjust : public AmortPrepaidPrincipalExtra {};

TEST_P(AmortPrepaidPrincipalAdjust, RefusesAnExtraPaymentTheMethodMakes)
{
    TcalcAmort* w = CalculatedPrepaid();
    ASSERT_NE(w, nullptr);
    const TFlexAmortRows before = w->Buf().Lines;
    // An adjust dialog that opens (the extra payment taken) is closed, so
    // that the test fails rather than waits on it.
    auto opened = std::make_shared<bool>(false);
    QTimer::singleShot(500, testsupport::TestScope(), [opened] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            *opened = true;
            d->reject();
        }
    });
    w->MenuItem("mnuXtraPmtPeriodicAdjust")->trigger();
    Settle();
    EXPECT_FALSE(*opened);
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages().front().Text.toStdString(), kPrepaidExtraRefused);
    EXPECT_EQ(w->Buf().Lines, before);
    EXPECT_TRUE(w->Calculated());
}

INSTANTIATE_TEST_SUITE_P(Each, AmortPrepaidPrincipalAdjust,
                         ::testing::Values(PrepaidExtra{"InterestOnly", 3, true}, PrepaidExtra{"FixedPrincipal", 2, true},
                                           PrepaidExtra{"NoInterest", 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A Normal loan's Period Details takes the same edits.
TEST_F(AmortSavedLoans, ANormalLoansPeriodDetailsTakeAnExtraPayment)
{
    TcalcAmort* w = Calculated();
    ASSERT_NE(w, nullptr);
    Details(w, 10, [](TfrmAmortDetail* d) {
        Type(d, "oedExtraPmt", "100");
        d->btnOK->click();
    });
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(w->Buf().Lines[10].ExtraPmt, 100);
    EXPECT_TRUE(w->WaitingForRecalc());
}

// 10,000.00 at 5 % over 36 months paid Half Monthly: PMT(5 % / 12; 36;
// -10000) = 299.7090 (LibreOffice Calc); half of it, 149.8545, to the
// cent: 149.85, the payment every line pays, shown in the payment field and
// copied (half of 299.71 would be 149.86).
TEST_F(AmortSavedLoans, AHalfMonthlyLoanShowsAndCopiesThePaymentItsLinesPay)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeLoan(w, "10000", "36", "5", "0");
    Type(w, "oedOrgDate", "01/18/2024");
    w->Buf().Acceleration = 1;
    Calc(w);
    EXPECT_NEAR(static_cast<double>(w->findChild<TEntryField*>("oedPmt")->Value()), 149.85, 1e-9);
    for (size_t k = 1; k + 1 < w->Buf().Lines.size(); ++k)
        ASSERT_DOUBLE_EQ(w->Buf().Lines[k].Pmt, 149.85) << "line " << k;
    w->btnCopy->click();
    const std::string text = ClipboardText();
    EXPECT_NE(text.find("Periodic Payment?:"), std::string::npos);
    EXPECT_NE(text.find("$149.85\r\n"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.find("299.7"), std::string::npos);

    // Saved and opened again: the same half payment on every line.
    const QString path = QuickSave(w);
    TcalcAmort* other = OpenedInAnotherWindow(path);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->Calculated());
    EXPECT_EQ(other->Buf().Lines, w->Buf().Lines);
    EXPECT_NEAR(static_cast<double>(other->findChild<TEntryField*>("oedPmt")->Value()), 149.85, 1e-9);
    // Just opened: nothing to ask about at Close, Reset or Open.
    EXPECT_FALSE(other->UnsavedLoan());
}

// The acceleration chosen in Loan Settings..., OK.
void ChooseAcceleration(TcalcAmort* w, int item)
{
    OnModal<TfrmAmortSettings>([item](TfrmAmortSettings* d) {
        d->Combo("cbxAccelMthd")->setCurrentIndex(item);
        d->btnClose->click();
    });
    w->MenuItem("mnuLoanSettings")->trigger();
    Settle();
    ASSERT_EQ(w->Buf().Acceleration, item);
}

// The loan keeps its payment when Half Monthly is chosen or dropped: the
// field shows the half of its monthly payment, or the monthly payment of
// its half. The loan of the test above, Half Monthly, pays 149.85; without
// Half Monthly the same loan pays two of them, 299.70, until Calc solves it
// again (PMT 299.7090, 299.71). Undo brings back the Half Monthly schedule
// and its payment.
TEST_F(AmortSavedLoans, ChoosingHalfMonthlyOrNotKeepsTheLoansPayment)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeLoan(w, "10000", "36", "5", "0");
    Type(w, "oedOrgDate", "01/18/2024");
    ChooseAcceleration(w, 1);
    Calc(w);
    auto* field = w->findChild<TEntryField*>("oedPmt");
    ASSERT_NEAR(static_cast<double>(field->Value()), 149.85, 1e-9);
    ChooseAcceleration(w, 0);
    EXPECT_FALSE(w->Calculated());
    EXPECT_NEAR(static_cast<double>(field->Value()), 299.70, 1e-9);
    w->btnUndo->click();
    Settle();
    ASSERT_TRUE(w->Calculated());
    EXPECT_EQ(w->Buf().Acceleration, 1);
    EXPECT_NEAR(static_cast<double>(field->Value()), 149.85, 1e-9);
    ChooseAcceleration(w, 0);
    Calc(w);
    EXPECT_NEAR(static_cast<double>(field->Value()), 299.71, 1e-9);
    EXPECT_NEAR(w->Buf().Lines[2].Pmt, 299.71, 1e-9);
}

// A payment the user typed stays as typed through Half Monthly chosen and
// dropped: the field shows the half the lines would pay, and dropping Half
// Monthly gives back the payment typed, not two of the halves (which are
// a cent more where the payment is an odd cent). Force Payment Calculation
// is unticked, so Calc keeps the payment given.
struct TypedPaymentCase {
    const char* name;
    const char *amount, *periods, *rate;
    int32_t balloonPeriod;  // its amount left to be solved
    bool halfMonthlyFirst;  // Half Monthly chosen before the payment is typed
    const char* typed;
    double half, back;      // the field with Half Monthly, and after it
    double linesPay;        // what Calc's lines pay, with Half Monthly dropped
};

void PrintTo(const TypedPaymentCase& c, std::ostream* os) { *os << c.name; }

class AmortTypedPayment : public AmortSavedLoans, public ::testing::WithParamInterface<TypedPaymentCase> {};

TEST_P(AmortTypedPayment, StaysAsTypedThroughHalfMonthlyOnAndOff)
{
    const TypedPaymentCase& c = GetParam();
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TickBefore(w, "mnuForcePmtCalc", false);
    if (c.halfMonthlyFirst)
        ChooseAcceleration(w, 1);
    TypeLoan(w, c.amount, c.periods, c.rate, c.typed);
    w->Buf().BalloonPeriod = c.balloonPeriod;
    auto* field = w->findChild<TEntryField*>("oedPmt");
    if (!c.halfMonthlyFirst)
        ChooseAcceleration(w, 1);
    EXPECT_NEAR(static_cast<double>(field->Value()), c.half, 1e-9);
    ChooseAcceleration(w, 0);
    EXPECT_NEAR(static_cast<double>(field->Value()), c.back, 1e-9);
    Calc(w);
    ASSERT_GT(w->Buf().Lines.size(), 3u);
    for (size_t k = 1; k + 1 < w->Buf().Lines.size(); ++k)
        ASSERT_NEAR(w->Buf().Lines[k].Pmt, c.linesPay, 1e-9) << "line " << k;
    // And chosen again, with the schedule made: the same half.
    ChooseAcceleration(w, 1);
    EXPECT_NEAR(static_cast<double>(field->Value()), c.half, 1e-9);
    ChooseAcceleration(w, 0);
    EXPECT_NEAR(static_cast<double>(field->Value()), c.back, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Each, AmortTypedPayment,
    ::testing::Values(
        // 10,000.00 at 6 %, the term solved: 304.23 / 2 = 152.115, paid as
        // 152.12; dropping Half Monthly gives 304.23 back, not 304.24.
        TypedPaymentCase{"OddCent", "10000", "0", "6", 0, false, "304.23", 152.12, 304.23, 304.23},
        // 100,000.00 at 8 % over 36 months, a balloon on payment 36 solved
        // from the payment: 2,454.09 / 2 = 1,227.045, paid as 1,227.05;
        // back to 2,454.09, not 2,454.10.
        TypedPaymentCase{"Balloon", "100000", "36", "8", 36, false, "2454.09", 1227.05, 2454.09, 2454.09},
        // A half typed with Half Monthly chosen is the half: 152.12 is the
        // half of 304.24, which Half Monthly dropped shows; chosen again,
        // the field shows the 152.12 typed.
        TypedPaymentCase{"HalfTyped", "10000", "0", "6", 0, true, "152.12", 152.12, 304.24, 304.24}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what Calc shows is what Recalc, Open and Get give back

using AmortSavedLoansInDatabase = SavedLoansOf<AmortFromMainWindow>;

// The lines as the grid and the tables keep them, in cents.
std::vector<std::string> InCents(const TFlexAmortRows& lines)
{
    std::vector<std::string> out;
    for (const TFlexAmortRow& l : lines)
        out.push_back(std::to_string(l.TransNo) + " " + std::to_string(l.TransDate) + " " + FormatMoney(l.Pmt, 2) +
                      " " + FormatMoney(l.ExtraPmt, 2) + " " + FormatMoney(l.Principal, 2) + " " +
                      FormatMoney(l.Interest, 2) + " " + FormatMoney(l.PrinBal, 2));
    return out;
}

// Under Prepaid Principal each payment also pays the next period's
// principal. The loan of the fixture (10,000.00 at 6 % over 36 months from
// 1 January 2024, first payment 1 February 2024, a regular first period),
// by hand, each month's interest the balance x 0.005 to the cent:
//   - Fixed Principal: 277.78 a month and as much prepaid: 17 payments of
//     555.56 of principal and an 18th of the 555.48 left; interest on
//     10,000.00, 9,444.44, ..., 555.48: 475.00.
//   - No Interest: the same 18 payments, no interest.
//   - Interest Only: 50.00 a month; payment 35 prepays the 10,000.00 the
//     36th would repay: 35 payments, 1,750.00 of interest.
//   - Normal, Canadian: not worked out here; Rule of 78's fixes every
//     payment and prepays nothing.
// Recalc with no edit (twice), Quick Save and Open in the other window,
// and Save to the database, Reset and Get each give back the lines Calc
// showed, line for line.
struct PrepaidTripCase {
    const char* name;
    int method;
    int payments;          // 0: not worked out
    const char* interest;
};

void PrintTo(const PrepaidTripCase& c, std::ostream* os) { *os << c.name; }

class AmortPrepaidRoundTrip : public AmortSavedLoansInDatabase,
                              public ::testing::WithParamInterface<PrepaidTripCase> {};

TEST_P(AmortPrepaidRoundTrip, RecalcOpenAndGetGiveBackWhatCalcShowed)
{
    const PrepaidTripCase& c = GetParam();
    TcalcAmort* w = Calculated(c.method, laPrepaidPrincipal);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Calculated());
    const std::vector<std::string> shown = InCents(w->Buf().Lines);
    const int last = w->Buf().LastPaymentNumber;
    const QString interest = Label(w, "lTotalInterest");
    if (c.payments > 0) {
        EXPECT_EQ(last, c.payments);
        EXPECT_EQ(interest, c.interest);
    }

    for (int time = 1; time <= 2; ++time) {
        w->MenuItem("mnuRecalc")->trigger();
        Settle();
        ASSERT_TRUE(w->Calculated());
        EXPECT_EQ(InCents(w->Buf().Lines), shown) << "Recalc " << time;
    }

    const QString path = QuickSave(w);
    TcalcAmort* other = OpenedInAnotherWindow(path);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->Calculated());
    EXPECT_EQ(InCents(other->Buf().Lines), shown) << "Open";
    EXPECT_EQ(Label(other, "lTotalInterest"), interest);

    Tick(w, "mnuQuickSaveLoad", false);
    ASSERT_TRUE(SaveForJohnSmith(w));
    ASSERT_TRUE(ResetAndGetSmithsLoan(w));
    ASSERT_TRUE(w->Calculated());
    EXPECT_EQ(InCents(w->Buf().Lines), shown) << "Get";
    EXPECT_EQ(w->Buf().LastPaymentNumber, last);
    EXPECT_EQ(Label(w, "lTotalInterest"), interest);
}

INSTANTIATE_TEST_SUITE_P(Methods, AmortPrepaidRoundTrip,
                         ::testing::Values(PrepaidTripCase{"Normal", 0, 0, ""}, PrepaidTripCase{"Canadian", 1, 0, ""},
                                           PrepaidTripCase{"FixedPrincipal", 2, 18, "$475.00"},
                                           PrepaidTripCase{"InterestOnly", 3, 35, "$1,750.00"},
                                           PrepaidTripCase{"NoInterest", 4, 18, "$0.00"},
                                           PrepaidTripCase{"RuleOf78s", 5, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a Rule of 78's loan whose four figures are not one loan

// A Rule of 78's loan charges what its payments pay beyond its amount.
// With Force Payment Calculation unticked and all four figures given, Calc
// refuses, in words, a payment that does not repay the amount over the
// term (12,000.00 and 36 x 304.22 = 10,951.92) or that is not the payment
// the rate makes (6 % on 10,000.00 over 36 months: PMT = 304.2194,
// LibreOffice Calc; not 400.00): the window shows no schedule, and the
// figures stay as typed. The payment of the rate, 304.22, is taken.
struct Rule78GivenCase {
    const char* name;
    const char *amount, *payment;
    const char* refusal;  // how the words begin, nullptr: taken
};

void PrintTo(const Rule78GivenCase& c, std::ostream* os) { *os << c.name; }

class AmortRule78AllFourGiven : public AmortSavedLoans, public ::testing::WithParamInterface<Rule78GivenCase> {};

TEST_P(AmortRule78AllFourGiven, AreOneLoanOrRefusedAtCalc)
{
    const Rule78GivenCase& c = GetParam();
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TickBefore(w, "mnuForcePmtCalc", false);
    TypeLoan(w, c.amount, "36", "6", c.payment);
    w->findChild<QComboBox*>("cbxAmortMthd")->setCurrentIndex(5);
    const size_t before = boxes_.Messages().size();
    w->btnCalc->click();
    Settle();
    if (!c.refusal) {
        EXPECT_EQ(boxes_.Messages().size(), before);
        ASSERT_TRUE(w->Calculated());
        EXPECT_EQ(Label(w, "lTotalInterest"), "$951.92");
        return;
    }
    ASSERT_EQ(boxes_.Messages().size(), before + 1);
    const std::string said = boxes_.Messages().back().Text.toStdString();
    EXPECT_EQ(said.substr(0, std::string(c.refusal).size()), c.refusal) << said;
    EXPECT_FALSE(w->Calculated());
    EXPECT_FALSE(w->Buf().HasSchedule());
    EXPECT_NEAR(static_cast<double>(w->findChild<TEntryField*>("oedPmt")->Value()), std::stod(c.payment), 1e-9);
    EXPECT_NEAR(static_cast<double>(w->findChild<TEntryField*>("oedPV")->Value()), std::stod(c.amount), 1e-9);
    EXPECT_EQ(static_cast<int>(w->findChild<TEntryField*>("oedNumPmts")->Value()), 36);
}

INSTANTIATE_TEST_SUITE_P(
    Payments, AmortRule78AllFourGiven,
    ::testing::Values(Rule78GivenCase{"BelowTheAmount", "12000", "304.22",
                                      "36 payments of $304.22 pay $10,951.92, less than the $12,000.00 lent"},
                      Rule78GivenCase{"OfAnotherRate", "10000", "400",
                                      "The payment of $400.00 is not the one 6.0000 % makes of $10,000.00 over 36 "
                                      "payments ($304.22)"},
                      Rule78GivenCase{"OfTheRate", "10000", "304.22", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The same reached from a loan got from the database: a Rule of 78's loan
// saved with its payment solved (304.22), got with Force Payment
// Calculation unticked, its amount retyped as 12,000.00: Calc refuses.
TEST_F(AmortSavedLoansInDatabase, ARule78LoanGotWithItsAmountRetypedIsRefusedAtCalc)
{
    TcalcAmort* w = Calculated(5);
    ASSERT_NE(w, nullptr);
    Tick(w, "mnuQuickSaveLoad", false);
    ASSERT_TRUE(SaveForJohnSmith(w));
    ASSERT_TRUE(ResetAndGetSmithsLoan(w));
    ASSERT_TRUE(w->Calculated());
    TickBefore(w, "mnuForcePmtCalc", false);
    wintest::Type(w, "oedPV", "12000");
    const size_t before = boxes_.Messages().size();
    w->btnCalc->click();
    Settle();
    ASSERT_EQ(boxes_.Messages().size(), before + 1);
    EXPECT_EQ(boxes_.Messages().back().Text.toStdString().substr(0, 36), "36 payments of $304.22 pay $10,951.9");
    EXPECT_FALSE(w->Calculated());
}

// John Smith's loan 1 got; Print, its collateral typed into the loan
// details; Close asks, and Yes saves it onto loan 1: Loans.DBF holds the
// collateral typed.
TEST_F(AmortSavedLoansInDatabase, DetailsTypedAtPrintAreSavedOntoTheLoanGot)
{
    TcalcAmort* w = OpenSavedLoan();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ResetAndGetSmithsLoan(w));
    ASSERT_FALSE(w->UnsavedLoan());
    {
        ScopedReportRecorder reports;
        bool seen = false;
        OnModal<TfrmAmortDetails>(
            [](TfrmAmortDetails* d) {
                wintest::Type(d, "oedCollateral", "1998 sedan");
                d->OkButton()->click();
            },
            &seen);
        w->btnPrint->click();
        Settle();
        ASSERT_TRUE(seen);
        EXPECT_EQ(reports.Runs().size(), 1u);
    }
    EXPECT_TRUE(w->UnsavedLoan());
    const size_t before = boxes_.Messages().size();
    boxes_.SetAnswer(MsgResult::Yes);
    bool saved = false;
    AnswerTheLoanOf("smi", &saved);
    w->close();
    Settle();
    ASSERT_EQ(boxes_.Messages().size(), before + 1);
    EXPECT_TRUE(saved);
    TDbfTable loans(LoansTable);
    loans.DatabaseFolder = Folder().toStdString();
    loans.Open();
    loans.First();
    EXPECT_EQ(QString::fromStdString(loans.GetString("LOANNO")).trimmed(), "1");
    EXPECT_EQ(QString::fromStdString(loans.GetString("COLLATERIA")).trimmed(), "1998 sedan");
}

} // namespace
} // namespace kelro::amort_dialogs_test
