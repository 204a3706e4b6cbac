// The notes another dBASE tool keeps on a loan's lines in Trans.dbf (a
// comment, a client reference and a user, an escrow and its balance, a
// flag, days late and a late penalty) stay on their lines, by payment
// number and date, through a Calc that builds the schedule again after an
// input is retyped or a loan setting changed, under every method, and the
// next save writes them back. Where the new schedule has no line of a noted
// line's number and date (the term shortened, the payments made every two
// weeks, an extra payment that pays the loan off), the window asks before
// the notes go; No leaves them where Undo brings them back. A comment longer
// than a line shows is saved whole, also when the loan is saved anew after
// another user deleted it.
//
// The loan: 10,000.00 at 6 % over 36 months from 1 January 2024, first
// payment 1 February 2024, the payment solved (PMT(0.5 %; 36; -10000) =
// 304.2194, LibreOffice Calc: 304.22), saved as John Smith's loan 1.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "amortization/amort_calc.h"
#include "amortization/amort_settings_form.h"
#include "engine/amortization/amort_line_notes.h"
#include "platform/dbf/dbf_table.h"
#include "support/other_process.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

// A comment of 126 letters: a line shows its first 31, the table keeps it
// whole.
const std::string kLongComment =
    "Called about the escrow on 3 June; the borrower asks that the tax bill be paid from it before the "
    "county's due date of 1 July.";

// What the tool writes onto loan 1's lines: line 5 the long comment, line 7
// a client reference and a user, line 8 an escrow of 55.50 (111.00 held)
// and a flag, line 30 a comment, 4 days late and a late penalty of 25.00.
void PutNotesIntoTrans(const QString& folder)
{
    TDbfTable t(TransTable);
    t.DatabaseFolder = folder.toStdString();
    t.Open();
    for (uint32_t record : t.VisibleRecords()) {
        t.GoToRecord(record);
        const int64_t line = t.GetInteger("TRANSNO");
        if (t.GetString("LOANNO") != "1" || (line != 5 && line != 7 && line != 8 && line != 30))
            continue;
        t.Edit();
        switch (line) {
        case 5: t.SetString("COMMENT", kLongComment); break;
        case 7:
            t.SetString("CLIENTREF", "C-1047");
            t.SetString("USERID", "JD");
            break;
        case 8:
            t.SetNumber("ESCROW", 55.50);
            t.SetNumber("ESCROWBAL", 111.00);
            t.SetInteger("TRANSFLAG", 3);
            break;
        default:
            t.SetString("COMMENT", "Late in March");
            t.SetInteger("DAYSLATE", 4);
            t.SetNumber("LATEPENAL", 25.00);
            break;
        }
        t.Post();
    }
}

// The notes of each line, in words: "5: comment", "7: client reference,
// user", ...; the lines without notes left out.
std::map<int, std::string> NotesByLine(const TFlexAmortRows& lines)
{
    std::map<int, std::string> out;
    for (const TFlexAmortRow& l : lines) {
        std::string notes;
        for (const std::string& n : NotesOf(l))
            notes += (notes.empty() ? "" : ", ") + n;
        if (!notes.empty())
            out[l.TransNo] = notes;
    }
    return out;
}

const std::map<int, std::string> kAllNotes = {{5, "comment"},
                                              {7, "client reference, user"},
                                              {8, "escrow, escrow balance, flags"},
                                              {30, "comment, late penalty, days late"}};
const std::map<int, std::string> kNotesBefore30 = {
    {5, "comment"}, {7, "client reference, user"}, {8, "escrow, escrow balance, flags"}};

class LineNotes : public AmortFromMainWindow {
protected:
    // John Smith's loan 1 of the method saved from a window, the tool's
    // notes put on its lines, the window reset and the loan got back.
    TcalcAmort* GotLoanWithNotes(int method)
    {
        TcalcAmort* w = Open();
        if (!w)
            return nullptr;
        Tick(w, "mnuQuickSaveLoad", false);
        TypeLoan(w, "10000", "36", "6", "0");
        w->findChild<QComboBox*>("cbxAmortMthd")->setCurrentIndex(method);
        Calc(w);
        EXPECT_TRUE(SaveForJohnSmith(w));
        PutNotesIntoTrans(Folder());
        EXPECT_TRUE(ResetAndGetSmithsLoan(w));
        EXPECT_TRUE(w->Calculated());
        EXPECT_EQ(NotesByLine(w->Buf().Lines), kAllNotes);
        mark_ = boxes_.Messages().size();
        return w;
    }

    // What the boxes said since the last look.
    std::vector<std::string> Said()
    {
        std::vector<std::string> said;
        for (size_t i = mark_; i < boxes_.Messages().size(); ++i)
            said.push_back(boxes_.Messages()[i].Text.toStdString());
        mark_ = boxes_.Messages().size();
        return said;
    }

    // Trans.dbf's rows of a loan: each line's comment, client reference,
    // user, escrow, escrow balance, flag, days late and late penalty, for
    // the lines holding any.
    std::map<int, std::string> NotesSaved(const std::string& loanNo) const
    {
        std::map<int, std::string> out;
        TDbfTable t(TransTable);
        t.DatabaseFolder = Folder().toStdString();
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            if (t.GetString("LOANNO") != loanNo)
                continue;
            const std::string notes = t.GetString("COMMENT") + "|" + t.GetString("CLIENTREF") + "|" +
                                      t.GetString("USERID") + "|" + FormatMoney(t.GetNumber("ESCROW"), 2) + "|" +
                                      FormatMoney(t.GetNumber("ESCROWBAL"), 2) + "|" +
                                      std::to_string(t.GetInteger("TRANSFLAG")) + "|" +
                                      std::to_string(t.GetInteger("DAYSLATE")) + "|" +
                                      FormatMoney(t.GetNumber("LATEPENAL"), 2);
            if (notes != "|||$0.00|$0.00|0|0|$0.00")
                out[static_cast<int>(t.GetInteger("TRANSNO"))] = notes;
        }
        return out;
    }

    size_t mark_ = 0;
};

// A loan setting chosen in Loan Settings..., OK.
void ChooseSetting(TcalcAmort* w, const char* combo, int item)
{
    OnModal<TfrmAmortSettings>([combo, item](TfrmAmortSettings* d) {
        d->Combo(combo)->setCurrentIndex(item);
        d->btnClose->click();
    });
    w->MenuItem("mnuLoanSettings")->trigger();
    Settle();
}

const std::string kLine5Saved = kLongComment + "|||$0.00|$0.00|0|0|$0.00";
const std::string kLine7Saved = "|C-1047|JD|$0.00|$0.00|0|0|$0.00";
const std::string kLine8Saved = "|||$55.50|$111.00|3|0|$0.00";
const std::string kLine30Saved = "Late in March|||$0.00|$0.00|0|4|$25.00";

struct NotesCase {
    const char* name;
    int method;
    std::function<void(TcalcAmort*)> change;
    bool line30Kept;  // else its notes go, asked first
};

void PrintTo(const NotesCase& c, std::ostream* os) { *os << c.name; }

class LineNotesThroughCalc : public LineNotes, public ::testing::WithParamInterface<NotesCase> {};

// The change, Calc (Yes where asked), then Save over loan 1: each note is
// on its line, and Trans.dbf holds them on those lines, the long comment
// whole.
TEST_P(LineNotesThroughCalc, StayOnTheirLinesOrAreToldFirst)
{
    const NotesCase& c = GetParam();
    TcalcAmort* w = GotLoanWithNotes(c.method);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(HasFailure());
    c.change(w);
    EXPECT_FALSE(w->Calculated());
    Said();
    boxes_.SetAnswer(MsgResult::Yes);
    w->btnCalc->click();
    Settle();
    boxes_.SetAnswer(MsgResult::Ok);
    const std::vector<std::string> said = Said();
    ASSERT_TRUE(w->Calculated()) << (said.empty() ? "" : said.back());
    if (c.line30Kept) {
        EXPECT_TRUE(said.empty()) << said.front();
        EXPECT_EQ(NotesByLine(w->Buf().Lines), kAllNotes);
    } else {
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(boxes_.Messages().back().Buttons, MsgButtons::YesNo);
        EXPECT_EQ(said[0], "The schedule Calc builds has no line of the number and date of these lines, and their "
                           "notes go with them:\r30/03 (07/01/2026): comment, late penalty, days late\r\rCalc "
                           "anyway?\r\rNo keeps them: Undo brings the schedule back with its notes.");
        EXPECT_EQ(NotesByLine(w->Buf().Lines), kNotesBefore30);
    }
    // The line's comment shows the first 31 letters; the save keeps it whole.
    EXPECT_EQ(w->Buf().Lines[5].Comment.str(), kLongComment.substr(0, 31));
    SaveOntoLoan1(w);
    EXPECT_FALSE(w->UnsavedLoan());
    std::map<int, std::string> saved = {{5, kLine5Saved}, {7, kLine7Saved}, {8, kLine8Saved}};
    if (c.line30Kept)
        saved[30] = kLine30Saved;
    EXPECT_EQ(NotesSaved("1"), saved);
}

void Retype(TcalcAmort* w, const char* field, const char* text) { wintest::Type(w, field, text); }

INSTANTIATE_TEST_SUITE_P(
    Changes, LineNotesThroughCalc,
    ::testing::Values(
        NotesCase{"NormalRateRetyped", 0, [](TcalcAmort* w) { Retype(w, "oedRate", "7"); }, true},
        NotesCase{"CanadianRateRetyped", 1, [](TcalcAmort* w) { Retype(w, "oedRate", "7"); }, true},
        NotesCase{"FixedPrincipalRateRetyped", 2, [](TcalcAmort* w) { Retype(w, "oedRate", "7"); }, true},
        NotesCase{"InterestOnlyRateRetyped", 3, [](TcalcAmort* w) { Retype(w, "oedRate", "7"); }, true},
        NotesCase{"NoInterestAmountRetyped", 4, [](TcalcAmort* w) { Retype(w, "oedPV", "12000"); }, true},
        NotesCase{"RuleOf78sAmountRetyped", 5, [](TcalcAmort* w) { Retype(w, "oedPV", "12000"); }, true},
        NotesCase{"NormalAmountRetyped", 0, [](TcalcAmort* w) { Retype(w, "oedPV", "12000"); }, true},
        NotesCase{"RateBasisChanged", 0, [](TcalcAmort* w) { ChooseSetting(w, "cbxRateBasis", 4); }, true},
        // 36 payments of 304.22 prepaying the next principal end in 18:
        // line 30 is gone.
        NotesCase{"PrepaidPrincipalChosen", 0, [](TcalcAmort* w) { ChooseSetting(w, "cbxAccelMthd", 2); }, false},
        NotesCase{"TermShortened", 0, [](TcalcAmort* w) { Retype(w, "oedNumPmts", "24"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Half Monthly pays every two weeks from 1 February 2024: the lines of the
// notes' numbers fall on other dates, so every noted line is told, and
// Yes lets their notes go.
TEST_F(LineNotes, HalfMonthlyTellsEveryNotedLine)
{
    TcalcAmort* w = GotLoanWithNotes(0);
    ASSERT_NE(w, nullptr);
    ChooseSetting(w, "cbxAccelMthd", 1);
    Said();
    boxes_.SetAnswer(MsgResult::Yes);
    w->btnCalc->click();
    Settle();
    boxes_.SetAnswer(MsgResult::Ok);
    const std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 1u);
    for (const char* line : {"\r5/01 (06/01/2024): comment", "\r7/01 (08/01/2024): client reference, user",
                             "\r8/01 (09/01/2024): escrow, escrow balance, flags",
                             "\r30/03 (07/01/2026): comment, late penalty, days late"})
        EXPECT_NE(said[0].find(line), std::string::npos) << line << " in " << said[0];
    ASSERT_TRUE(w->Calculated());
    EXPECT_TRUE(NotesByLine(w->Buf().Lines).empty());
}

// No to the question: nothing is calculated and nothing lost; Undo brings
// back the schedule with every note on its line.
TEST_F(LineNotes, NoKeepsTheNotesForUndo)
{
    TcalcAmort* w = GotLoanWithNotes(0);
    ASSERT_NE(w, nullptr);
    Retype(w, "oedNumPmts", "24");
    Said();
    boxes_.SetAnswer(MsgResult::No);
    w->btnCalc->click();
    Settle();
    boxes_.SetAnswer(MsgResult::Ok);
    ASSERT_EQ(Said().size(), 1u);
    EXPECT_FALSE(w->Calculated());
    EXPECT_FALSE(w->Buf().HasSchedule());
    w->btnUndo->click();
    Settle();
    ASSERT_TRUE(w->Calculated());
    EXPECT_EQ(w->Buf().Lines.size(), 37u);
    EXPECT_EQ(NotesByLine(w->Buf().Lines), kAllNotes);
}

// An extra payment that pays the loan off early: after payment 19 the
// balance is 4,946.17 (each month's interest the balance x 0.005 to the
// cent), so 5,000.00 more with payment 20 ends the loan there. Recalc asks
// before line 30's notes go: No leaves the edit waiting with every line;
// Yes ends the loan at 20, the notes of lines 5, 7 and 8 on their lines.
TEST_F(LineNotes, APayoffAsksBeforeTheNotesOfTheLinesItEndsGo)
{
    TcalcAmort* w = GotLoanWithNotes(0);
    ASSERT_NE(w, nullptr);
    ExtraPaymentInPeriodDetails(w, 20, "5000");
    ASSERT_TRUE(w->WaitingForRecalc());
    Said();
    boxes_.SetAnswer(MsgResult::No);
    w->btnReCalc->click();
    Settle();
    std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Recalc ends the schedule before these lines, and their notes go with them:\r30/03 "
                       "(07/01/2026): comment, late penalty, days late\r\rRecalc anyway?\r\rNo keeps them: Undo "
                       "takes the last edit back.");
    EXPECT_TRUE(w->WaitingForRecalc());
    EXPECT_EQ(NotesByLine(w->Buf().Lines), kAllNotes);

    boxes_.SetAnswer(MsgResult::Yes);
    w->btnReCalc->click();
    Settle();
    boxes_.SetAnswer(MsgResult::Ok);
    EXPECT_EQ(Said().size(), 1u);
    ASSERT_TRUE(w->Calculated());
    EXPECT_EQ(w->Buf().LastPaymentNumber, 20);
    EXPECT_EQ(NotesByLine(w->Buf().Lines), kNotesBefore30);
}

// Another program on the folder deletes loan 1, as its database window's
// delete does; this window's Save offers to save it anew (Yes): loan 2's
// line 5 holds the whole comment, not the 31 letters the line shows.
TEST_F(LineNotes, AWholeCommentIsSavedWholeWhenTheLoanIsSavedAnew)
{
    TcalcAmort* w = GotLoanWithNotes(0);
    ASSERT_NE(w, nullptr);
    const std::string folder = Folder().toStdString();
    ASSERT_EQ(testsupport::RunInOtherProcess([folder] {
                  TdmAmort dm(folder);
                  TAmortAccountRec account;
                  TAmortLoanRec loan;
                  TFlexAmortRows lines;
                  dm.Attach(&account, &loan, amGet, &lines);
                  if (dm.tblLoans.GetString("LOANNO") != "1")
                      throw std::runtime_error("loan 1 is not shown");
                  dm.DeleteLoan();
              }),
              0);
    boxes_.SetAnswer(MsgResult::Yes);
    w->btnSave->click();
    Settle();
    boxes_.SetAnswer(MsgResult::Ok);
    const std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "The loan was saved anew as loan 2 of account SMIJOH001.");
    EXPECT_TRUE(NotesSaved("1").empty());
    EXPECT_EQ(NotesSaved("2"),
              (std::map<int, std::string>{{5, kLine5Saved}, {7, kLine7Saved}, {8, kLine8Saved}, {30, kLine30Saved}}));
}

} // namespace
} // namespace kelro::amort_dialogs_test
