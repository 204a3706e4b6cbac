#include "amortization/amort_loan_actions.h"

#include <QDialog>
#include <algorithm>
#include <exception>

#include "amortization/loan_db/amort_data_form.h"
#include "engine/amortization/amort_line_notes.h"
#include "engine/core/text_format.h"
#include "platform/dbf/dbf_error.h"
#include "shell/calc_frame.h"

namespace kelro {

namespace {

constexpr const char* kUnsavedLoan = "There is an active unsaved loan.\r\rDo you want to save it?\r\r";
constexpr const char* kNotSaved = "This loan was not saved.";
// A save of a loan another user deleted since this window got or saved it.
constexpr const char* kLoanGone =
    "Loan %1 was deleted meanwhile (by another user of the database): no table holds the loan in this window "
    "now.\r\rYes: save it anew, as a new loan of account %2.\rNo: save nothing now.";
constexpr const char* kLoanGoneNoAccount =
    "Loan %1 was deleted meanwhile (by another user of the database): no table holds the loan in this window "
    "now.\r\rYes: save it anew, as a new loan (choose its account).\rNo: save nothing now.";
constexpr const char* kSavedAnew = "The loan was saved anew as loan %1 of account %2.";

// The program's loan database window.
class TAmortDbWindow : public TLoanDatabaseWindow {
public:
    explicit TAmortDbWindow(QWidget* owner) : db_(std::make_unique<TfrmAmortDb>(owner)) {}

    bool Open(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines) override
    {
        return db_->Open(account, loan, mode, lines);
    }
    std::string Folder() const override { return db_->DataModule().DataPath; }
    bool HoldsLoan(const std::string& loanNo) override { return ReadLoanStamp(db_->DataModule(), loanNo).Exists; }
    bool SaveAsNewLoan(const std::string& accountNo) override { return db_->SaveAsNewLoan(accountNo); }
    void SetLoanGot(const std::optional<TLoanStamp>& got, TAmortAccountRec* account, TAmortLoanRec* loan,
                    TFlexAmortRows* lines) override
    {
        db_->SetLoanGot(got, account, loan, lines);
    }
    TAnswer Exec() override
    {
        const int result = db_->exec();
        return result == QDialog::Accepted           ? TAnswer::Done
               : result == TfrmAmortDb::GotMeanwhile ? TAnswer::GotMeanwhile
                                                     : TAnswer::Cancelled;
    }
    std::optional<TLoanStamp> LoanStamp() const override { return db_->LoanStamp(); }
    std::string LoanAccount() const override { return db_->LoanAccount(); }
    bool SaveFailed() const override { return db_->SaveFailed(); }
    std::vector<std::string> LoansDeleted() const override { return db_->LoansDeleted(); }

private:
    std::unique_ptr<TfrmAmortDb> db_;
};

} // namespace

std::unique_ptr<TLoanDatabaseWindow> MakeLoanDatabaseWindow(QWidget* owner)
{
    return std::make_unique<TAmortDbWindow>(owner);
}

TLoanActions::TLoanActions(TbufFlexAmort& buffer, TLoanWindowPort& window)
    : b_(buffer), w_(window), session_(buffer)
{
}

// ---------------------------------------------------------------------------
// The loan changes

bool TLoanActions::MayCalc()
{
    const TFlexAmortRows* noted = session_.NotedLinesSetAside();
    return !noted || NotesMayGo(*noted, false);
}

void TLoanActions::CalcMade()
{
    const TFlexAmortRows* noted = session_.NotedLinesSetAside();
    Calculated(!(noted && CarryNotes(*noted, b_.Lines)));
}

bool TLoanActions::NotesMayGo(const TFlexAmortRows& noted, bool recalculate)
{
    // Weighed on the inputs the calculation will take, which stay on the
    // screen alone until it takes them (Undo shows the buffer's); where
    // they fail, the calculation says why.
    const TbufFlexAmort::TAmortInputRec shown = b_.Rec;
    std::string question;
    try {
        w_.TakeInputs();
        question = NotesGoQuestion(b_, noted, recalculate);
    } catch (const std::exception&) {
    }
    b_.Rec = shown;
    return question.empty() ||
           w_.Ask(QString::fromStdString(question), MsgIcon::Warning, MsgButtons::YesNo) == MsgResult::Yes;
}

void TLoanActions::Calculated(bool plain)
{
    session_.Calculated(plain);
    w_.ShowSchedule();
}

bool TLoanActions::Recalc()
{
    if (!b_.HasSchedule())
        return false;
    // Edits that end the loan sooner take the lines after it away, with
    // their notes: told first.
    if (session_.IsWaitingForRecalc() && AnyNotes(b_.Lines) && !NotesMayGo(b_.Lines, true))
        return false;
    TBusyCursor busy;
    // A failed recalculation leaves the window as it was.
    if (!w_.Guarded([this] {
            w_.TakeInputs();
            b_.Recalculate();
        }))
        return false;
    w_.Guarded([this] {
        w_.ShowInputs();
        Calculated(false);
    });
    return true;
}

bool TLoanActions::RecalcIfWaiting()
{
    if (!b_.HasSchedule())
        return false;
    if (session_.IsWaitingForRecalc())
        Recalc();
    return !session_.IsWaitingForRecalc() && b_.HasSchedule();
}

void TLoanActions::InputTyped()
{
    session_.InputTyped();
    w_.ShowNoSchedule();
}

void TLoanActions::ChoiceChanged(const std::function<void()>& apply)
{
    // The lines on show were built on the choice as it was: shown, copied,
    // printed or saved as calculated they would be taken for the new
    // choice's schedule.
    const TLoanSettings settings = TLoanSettings::Of(b_);
    const TScheduleChoices choices = TScheduleChoices::Of(b_);
    const bool setAside = session_.SetAside();
    if (!setAside)
        session_.SettingsChanged(settings, choices);
    apply();
    session_.Invalidated();
    w_.ShowNoSchedule();
    w_.ShowSettings();
    if (setAside)
        TellEditsSetAside();
}

void TLoanActions::RecalcAfterZeroTicked(bool ticked)
{
    if (b_.RecalcAfterZeroPmt == ticked)
        return;
    // It solves the payment again after a zero payment, which only an edit
    // of the lines makes, and only Recalc applies it: the lines with their
    // edits stay, waiting for Recalc.
    if (!b_.HasSchedule()) {
        session_.SettingsChanged(TLoanSettings::Of(b_), TScheduleChoices::Of(b_));
        b_.RecalcAfterZeroPmt = ticked;
        w_.ShowSettings();
        return;
    }
    EditLines([&] {
        b_.RecalcAfterZeroPmt = ticked;
        return true;
    });
}

void TLoanActions::PutSettings(const TLoanSettings& settings)
{
    // The loan's payment is its monthly one, which Half Monthly pays in
    // halves: the field shows the half while it is chosen and the whole
    // again when it is not, so the loan keeps its payment. (A payment typed
    // and not yet calculated is converted as it stands.)
    const bool halving = (b_.Acceleration == laHalfMonthly) != (settings.Acceleration == laHalfMonthly);
    const double stored = b_.StoredPayment();
    const double typed = halving ? b_.PaymentStoredFor(w_.PaymentShown()) : 0;
    settings.PutInto(b_);
    if (halving) {
        b_.TakeStoredPayment(stored);
        w_.ShowPayment(b_.ShowMonthlyPayment(typed));
    }
}

void TLoanActions::TakeLoanSettings(const TLoanSettings& settings)
{
    const TLoanSettings before = TLoanSettings::Of(b_);
    if (settings == before)
        return;
    // A setting no figure of this loan depends on (how points are paid on a
    // loan without points) leaves its schedule, and the edits of its lines,
    // as they are.
    bool moves = true;
    if (b_.HasSchedule() && session_.Shown() != TLoanSession::TShown::Nothing) {
        const TLinesOnShow shown = session_.IsWaitingForRecalc()     ? TLinesOnShow::Waiting
                                   : session_.ShowsPlainCalculation() ? TLinesOnShow::Calculation
                                                                      : TLinesOnShow::Recalculated;
        w_.Guarded([&] { moves = SettingsMoveFigures(b_, before, settings, shown); });
    }
    if (!moves) {
        session_.SettingsChanged(before, TScheduleChoices::Of(b_));
        settings.PutInto(b_);
        w_.ShowSettings();
        return;
    }
    const bool setAside = session_.SetAside();
    // Nothing on show to set aside: Undo takes the settings back alone.
    if (!setAside)
        session_.SettingsChanged(before, TScheduleChoices::Of(b_));
    PutSettings(settings);
    session_.Invalidated();
    w_.ShowNoSchedule();
    w_.ShowSettings();
    if (setAside)
        TellEditsSetAside();
}

void TLoanActions::EditLines(const std::function<bool()>& edit)
{
    if (!b_.HasSchedule())
        return;
    // What was there before is weighed against what the edit leaves; Undo
    // keeps the lines it changed.
    const TFlexAmortRows before = b_.Lines;
    const bool optionBefore = b_.RecalcAfterZeroPmt;
    if (!edit())
        return;
    b_.TakeEdits(before);
    // A rate edited is a rate change from its line on, as Recalc will mark
    // it; the origination line has none before it.
    for (size_t i = 1; i < b_.Lines.size(); ++i)
        b_.Lines[i].RateChng = b_.Lines[i].Rate != b_.Lines[i - 1].Rate;
    const bool waiting = session_.Edited(before, optionBefore) != TLoanSession::TShown::Calculated;
    w_.ShowLinesEdited(waiting);
}

void TLoanActions::Undo()
{
    const TLoanSession::TUndo what = session_.UndoBrings();
    TLoanSession::TUndoScreen screen;
    screen.ShowInputs = [this] { w_.Guarded([this] { w_.ShowInputs(); }); };
    screen.PutSettings = [this](const TLoanSettings& settings) { PutSettings(settings); };
    const TLoanSession::TShown shown = session_.Undone(screen);
    switch (what) {
    case TLoanSession::TUndo::Inputs: return;
    case TLoanSession::TUndo::Settings: w_.ShowSettings(); return;
    case TLoanSession::TUndo::Lines:
    case TLoanSession::TUndo::Schedule: break;
    }
    if (shown == TLoanSession::TShown::Nothing) {
        w_.ShowNoSchedule();
        w_.ShowSettings();
        return;
    }
    w_.ShowSchedule();
    // Lines that were waiting for Recalc wait again.
    if (shown == TLoanSession::TShown::WaitingForRecalc)
        w_.ShowLinesEdited(true);
}

void TLoanActions::Reset()
{
    const bool unsaved = session_.Unsaved();
    if (!MayLeave())
        return;
    // What Reset drops, Undo brings back: the schedule on show (or the one
    // a change had set aside already) with the whole loan it was made for.
    // The user who let it go here is not asked about it again.
    session_.SetAside();
    session_.Reset(unsaved);
    w_.ResetInputs();
    b_.SolvedUnknown = TbufFlexAmort::suNone;
    w_.ShowNoSchedule();
    w_.ShowSettings();
}

// ---------------------------------------------------------------------------
// Saves and loads

bool TLoanActions::Save()
{
    // What is saved is what a Load brings back: the edited lines as Recalc
    // makes them.
    if (!RecalcIfWaiting())
        return false;
    if (!w_.Guarded([this] { w_.TakeInputs(); }))
        return false;
    // The schedule stays on show throughout: a save that is cancelled or
    // fails leaves the loan as it was (and says so), unsaved.
    const bool saved = b_.QuickSaveLoad ? QuickSave() : SaveToDatabase();
    if (session_.IsCalculated())
        w_.ShowScheduleKept();
    return saved;
}

void TLoanActions::NotSaved() { w_.Tell(QString::fromUtf8(kNotSaved), MsgIcon::Warning); }

bool TLoanActions::QuickSave()
{
    w_.EditLoanDetails(); // what it answers does not stop the save
    const QString name = w_.SaveFileName();
    // Cancelled: the user knows nothing was saved.
    if (name.isEmpty())
        return false;
    bool saved = false;
    {
        TBusyCursor busy;
        saved = w_.Guarded([&] { b_.SaveToFile(name.toStdString()); });
    }
    if (!saved) {
        session_.SaveFailed();
        NotSaved();
        return false;
    }
    session_.Saved(std::nullopt);
    return true;
}

bool TLoanActions::SaveToDatabase()
{
    std::unique_ptr<TLoanDatabaseWindow> db;
    const bool opened = w_.Guarded([&] {
        b_.PrepareLoanRecord();
        TBusyCursor busy;
        db = w_.DatabaseWindow();
        // An upgrade declined or just made has said so already.
        if (!db->Open(&b_.AccountRecord(), &b_.LoanRecord(), amSave, &b_.Lines))
            db.reset();
    });
    if (!opened) {
        session_.SaveFailed();
        NotSaved();
        return false;
    }
    if (!db)
        return false;
    bool saved = false;
    if (!SaveLoanGone(*db, &saved))
        return saved;
    // Where the loan as another user saved it meanwhile is read, when the
    // user takes it in place of this window's.
    TAmortAccountRec account = b_.AccountRecord();
    TAmortLoanRec loan = b_.LoanRecord();
    TFlexAmortRows lines;
    TLoanDatabaseWindow::TAnswer answer = TLoanDatabaseWindow::TAnswer::Cancelled;
    std::optional<TLoanStamp> stamp;
    w_.Guarded([&] {
        db->SetLoanGot(session_.GoneFromTheDatabase() ? std::nullopt : session_.LoanGot(), &account, &loan, &lines);
        answer = db->Exec();
        stamp = db->LoanStamp();
    });
    TakeDeletes(*db);
    switch (answer) {
    case TLoanDatabaseWindow::TAnswer::Done: session_.Saved(stamp, db->LoanAccount()); return true;
    case TLoanDatabaseWindow::TAnswer::GotMeanwhile: TakeGotLoan(account, loan, lines, stamp); return false;
    case TLoanDatabaseWindow::TAnswer::Cancelled: break;
    }
    if (db->SaveFailed())
        session_.SaveFailed();
    NotSaved();
    return false;
}

bool TLoanActions::SaveLoanGone(TLoanDatabaseWindow& db, bool* saved)
{
    *saved = false;
    const std::optional<TLoanStamp> got = session_.LoanGot();
    if (!got || got->Folder != db.Folder())
        return true;
    bool there = true;
    if (!w_.Guarded([&] { there = db.HoldsLoan(got->LoanNo); })) {
        session_.SaveFailed();
        NotSaved();
        return false;
    }
    if (there)
        return true;
    // Another user deleted the loan since this window got or saved it: what
    // the window shows is in no table now.
    session_.GoneFromDatabase();
    const std::string accountNo = session_.AccountGot();
    const QString loanNo = QString::fromStdString(got->LoanNo);
    const QString text = accountNo.empty() ? QString(kLoanGoneNoAccount).arg(loanNo)
                                           : QString(kLoanGone).arg(loanNo, QString::fromStdString(accountNo));
    if (w_.Ask(text, MsgIcon::Warning, MsgButtons::YesNo) != MsgResult::Yes)
        return false;
    bool made = false;
    if (!w_.Guarded([&] { made = db.SaveAsNewLoan(accountNo); })) {
        session_.SaveFailed();
        NotSaved();
        return false;
    }
    if (!made) {
        // The account is gone as well: the user chooses where the loan goes,
        // in the database window, which then saves it as any new loan.
        return true;
    }
    session_.Saved(db.LoanStamp(), db.LoanAccount());
    *saved = true;
    w_.Tell(QString(kSavedAnew).arg(QString::fromStdString(b_.LoanRecord().LoanNumber),
                                    QString::fromStdString(accountNo)),
            MsgIcon::Information);
    return false;
}

void TLoanActions::TakeDeletes(const TLoanDatabaseWindow& db)
{
    const std::optional<TLoanStamp>& got = session_.LoanGot();
    if (!got || got->Folder != db.Folder())
        return;
    const std::vector<std::string> deleted = db.LoansDeleted();
    if (std::find(deleted.begin(), deleted.end(), got->LoanNo) != deleted.end())
        session_.DeletedHere();
}

void TLoanActions::Open()
{
    // Asked as Close and Reset ask: a loan saved or loaded as it shows goes
    // without a question. Yes and a save that did not happen keeps it.
    if (!MayLeave(MsgButtons::YesNo))
        return;
    // Nothing is cleared until a loan has been chosen and read whole: a
    // cancelled or refused open leaves the window as it was.
    if (b_.QuickSaveLoad)
        w_.OpenCaseFile();
    else
        OpenFromDatabase();
}

void TLoanActions::OpenFromDatabase()
{
    // The database window fills copies; the window's loan is replaced only
    // by a loan that was read and checked.
    TAmortAccountRec account = b_.AccountRecord();
    TAmortLoanRec loan = b_.LoanRecord();
    TFlexAmortRows lines;
    std::optional<TLoanStamp> stamp;
    std::unique_ptr<TLoanDatabaseWindow> db;
    bool got = false;
    w_.Guarded([&] {
        {
            TBusyCursor busy;
            db = w_.DatabaseWindow();
            if (!db->Open(&account, &loan, amGet, &lines))
                return;
        }
        got = db->Exec() == TLoanDatabaseWindow::TAnswer::Done;
        stamp = db->LoanStamp();
    });
    if (db)
        TakeDeletes(*db);
    if (got)
        TakeGotLoan(account, loan, lines, stamp);
}

bool TLoanActions::TakeGotLoan(TAmortAccountRec& account, TAmortLoanRec& loan, TFlexAmortRows& lines,
                               const std::optional<TLoanStamp>& stamp)
{
    if (!w_.Guarded([&] {
            loan.LineCount = static_cast<int32_t>(lines.size());
            const std::string why = TbufFlexAmort::CheckLoanRecord(loan);
            if (!why.empty())
                throw EDbfError("The loan " + loan.LoanNumber + " cannot be loaded: " + why + ".");
        }))
        return false;
    b_.AccountRecord() = account;
    b_.LoanRecord() = loan;
    b_.UnpackLoanRecord();
    b_.TakeLoadedLines(std::move(lines));
    w_.Guarded([this] { w_.ShowInputs(); });
    Loaded(stamp);
    return true;
}

void TLoanActions::Loaded(const std::optional<TLoanStamp>& stamp)
{
    // The loaded lines are recalculated as the loan's settings give them.
    // A case file is no loan of the database; a loan got is the one the
    // database holds as the stamp says.
    const std::string account = b_.AccountRecord().AccountNumber;
    if (b_.HasSchedule() && w_.Guarded([this] { b_.Recalculate(); })) {
        w_.Guarded([this] {
            w_.ShowInputs();
            Calculated(false);
        });
        session_.Loaded(stamp, account);
        return;
    }
    session_.Loaded(stamp, account);
    session_.Invalidated();
    w_.ShowNoSchedule();
    w_.ShowSettings();
}

bool TLoanActions::MayLeave(MsgButtons buttons)
{
    // A close while the question is open waits for its answer.
    if (asking_)
        return false;
    if (!session_.Unsaved())
        return true;
    asking_ = true;
    const MsgResult answer = w_.Ask(QString::fromUtf8(kUnsavedLoan), MsgIcon::Warning, buttons);
    bool leave = answer != MsgResult::Cancel;
    if (answer == MsgResult::Yes) {
        // What is saved is the loan with its line edits: a schedule set
        // aside comes back, with the whole loan it was made for, to be
        // saved (the changes made since taken back first). Should it not,
        // nothing is saved and the window stays.
        while (!b_.HasSchedule() && session_.HasSetAside()) {
            session_.SetAsideWholeLoan();
            Undo();
        }
        // A save cancelled or failed keeps the loan where it is.
        leave = b_.HasSchedule() && Save();
    }
    asking_ = false;
    return leave;
}

void TLoanActions::TellEditsSetAside()
{
    std::vector<std::string> edits;
    for (const TLineEdit& e : session_.EditsSetAside())
        edits.push_back(e.What);
    if (edits.empty())
        return;
    w_.Tell(QString::fromStdString("Calc builds the schedule again from the loan's inputs and settings, and "
                                   "does not keep the edits of its lines: " +
                                   JoinAtMost(edits, 8) + ".\r\rUndo brings the schedule back with them."),
            MsgIcon::Information);
}

} // namespace kelro
