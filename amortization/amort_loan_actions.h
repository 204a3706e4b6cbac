#pragma once
// The amortization window's loan actions: what each command does to the
// loan, in its order, apart from the widgets that show it. A typed input, a
// choice or a setting of the loan, an edit of its lines, Undo, Reset,
// Recalc, Save (to a case file or the loan database), Get and Open, and the
// question before a loan not saved goes. Each runs over the window's buffer
// and its session (amort_loan_session.h), and asks the window (the port
// below) to show what it leaves and to put up the dialogs and boxes the user
// answers, so that a test answers them without a real dialog.
//
// The round trip with the loan database: a save of a loan that another user
// deleted since this window got it says so and offers to save it anew; one
// the user deleted in this window's own database window is known as the
// user's own delete (the database window reports what it deleted), counts
// as unsaved and is saved, if at all, as any new loan is.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "amortization/amort_buffer.h"
#include "amortization/amort_loan_edits.h"
#include "amortization/amort_loan_session.h"
#include "amortization/loan_db/amort_dm_stamp.h"
#include "platform/message_box.h"

class QWidget;

namespace kelro {

// The loan database window as the loan actions use it: opened on copies of
// the records, shown once, then asked what came of it.
class TLoanDatabaseWindow {
public:
    virtual ~TLoanDatabaseWindow() = default;
    // Checks the database (offering the upgrade of an old one) and attaches
    // the records in mode amGet or amSave; false when it is not to be shown
    // (the upgrade was declined or has just run, and said so). Raises the
    // database's errors.
    virtual bool Open(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines) = 0;
    // The database folder, as the loan stamps name it.
    virtual std::string Folder() const = 0;
    // The tables hold the loan now. Raises the database's errors.
    virtual bool HoldsLoan(const std::string& loanNo) = 0;
    // Save mode, before it is shown: the loan saved as a new loan of the
    // account; false, nothing written, where the database holds no such
    // account. Raises the database's errors.
    virtual bool SaveAsNewLoan(const std::string& accountNo) = 0;
    // Save mode: the loan the window got its loan as (none: a new loan), and
    // where the loan as saved meanwhile is read when the user takes it.
    virtual void SetLoanGot(const std::optional<TLoanStamp>& got, TAmortAccountRec* account, TAmortLoanRec* loan,
                            TFlexAmortRows* lines) = 0;
    enum class TAnswer {
        Cancelled,    // nothing saved or got
        Done,         // saved, or got into the records
        GotMeanwhile, // save mode: the loan as another user saved it meanwhile, read into SetLoanGot's records
    };
    // Shows it modally until the user is done.
    virtual TAnswer Exec() = 0;
    // After Done or GotMeanwhile: the loan as the tables had it then, and
    // the account it was saved under or got from.
    virtual std::optional<TLoanStamp> LoanStamp() const = 0;
    virtual std::string LoanAccount() const = 0;
    // Save mode: a save was tried in it and failed (Cancel alone is no failure).
    virtual bool SaveFailed() const = 0;
    // The loans the user deleted in it (their numbers), each gone from the
    // tables when the delete ended.
    virtual std::vector<std::string> LoansDeleted() const = 0;
};

// The loan database window of the program (TfrmAmortDb) owned by `owner`.
std::unique_ptr<TLoanDatabaseWindow> MakeLoanDatabaseWindow(QWidget* owner);

// What the loan actions ask of the window.
class TLoanWindowPort {
public:
    virtual ~TLoanWindowPort() = default;

    // ---- the screen
    // The window's fields and check items into the buffer, and the buffer's
    // back onto them. Both raise where a value is refused.
    virtual void TakeInputs() = 0;
    virtual void ShowInputs() = 0;
    // The buffer's lines on show as the loan's calculation: year tabs,
    // totals, the solved mark, the status line.
    virtual void ShowSchedule() = 0;
    // The schedule on show with its lines edited: waiting for Recalc, or
    // (edited back) the calculation again.
    virtual void ShowLinesEdited(bool waiting) = 0;
    // A save or a loan got meanwhile left the schedule on show: its
    // commands and mark as a calculated schedule's.
    virtual void ShowScheduleKept() = 0;
    // No schedule on show; the status line says what a schedule set aside
    // holds that Calc will not make.
    virtual void ShowNoSchedule() = 0;
    // The loan settings and choices in force: the status line's names, the
    // check items, the count hints and the term field.
    virtual void ShowSettings() = 0;
    // Reset of the window's inputs and options to what it starts with.
    virtual void ResetInputs() = 0;
    // The payment field as it shows now, and a payment put there (no typing).
    virtual double PaymentShown() = 0;
    virtual void ShowPayment(double payment) = 0;

    // ---- what the user answers
    virtual MsgResult Ask(const QString& text, MsgIcon icon, MsgButtons buttons) = 0;
    virtual void Tell(const QString& text, MsgIcon icon) = 0;
    // Runs action; an exception ends it and is shown in the error box.
    // False when it failed.
    virtual bool Guarded(const std::function<void()>& action) = 0;
    // The loan and contact details dialog on the loan record; true on OK.
    virtual bool EditLoanDetails() = 0;
    // The case file to save to (its folder remembered); empty when cancelled.
    virtual QString SaveFileName() = 0;
    // The open dialog of case files, and the file chosen read into the
    // buffer and shown, then Loaded; nothing changed when cancelled or
    // refused (said why).
    virtual void OpenCaseFile() = 0;
    virtual std::unique_ptr<TLoanDatabaseWindow> DatabaseWindow() = 0;
};

class TLoanActions {
public:
    TLoanActions(TbufFlexAmort& buffer, TLoanWindowPort& window);
    TLoanActions(const TLoanActions&) = delete;
    TLoanActions& operator=(const TLoanActions&) = delete;

    TLoanSession& Session() { return session_; }
    const TLoanSession& Session() const { return session_; }

    // ---- the loan changes
    // Before Calc: where the notes on lines of the schedule a change set
    // aside would find no line of the same number and date in what Calc
    // makes of the inputs on the screen, the user is asked first; false
    // when Calc is not to run.
    bool MayCalc();
    // Calc made the buffer's lines of the inputs: the notes of the schedule
    // set aside go onto its lines of the same number and date, and the lines
    // are shown as the loan's calculation.
    void CalcMade();
    // The buffer's lines are the loan's calculation (plain: by Calc, from
    // the inputs alone), shown as such.
    void Calculated(bool plain);
    // Recalc of the lines on show with the inputs on the screen; a failed
    // one leaves the window as it was (and says why). True when it ran.
    bool Recalc();
    // Edits waiting for Recalc applied before the schedule is saved, copied,
    // printed, charted, summed up or disclosed: false when there is no
    // schedule to give (none, or Recalc failed and said why).
    bool RecalcIfWaiting();
    // An input typed or chosen: the schedule on show goes aside for Undo,
    // and none is on show.
    void InputTyped();
    // A choice the schedule is built on made outside the input fields (the
    // balloon, the interest-only periods, the forced and optimised
    // payments), applied by `apply`: as a typed change, the schedule on show
    // is set aside for Undo with the choices it was made with, and Calc is
    // open again; with none on show, Undo takes the choice back.
    void ChoiceChanged(const std::function<void()>& apply);
    // Recalc Pmt After 0 Pmt ticked or not: it acts at the next Recalc, so
    // the lines on show with their edits wait for it.
    void RecalcAfterZeroTicked(bool ticked);
    // The loan settings stored, and when they move no figure of the loan,
    // the schedule kept as it is (with its edits, waiting or not); else the
    // schedule set aside for Undo, and its edits that Calc drops told.
    void TakeLoanSettings(const TLoanSettings& settings);
    // The schedule's lines changed by `edit` (true when it changed them), as
    // Period Details, the adjustments and Recalc Pmt After 0 Pmt change
    // them: they act at the next Recalc, and until then the schedule waits
    // for it. Nothing changed after all leaves the schedule as it was.
    void EditLines(const std::function<bool()>& edit);
    // Undoes the last change and keeps what was done before it (the
    // session's steps).
    void Undo();
    // Asks first about a loan not saved; then a new loan, the one on show
    // kept for Undo.
    void Reset();

    // ---- saves and loads
    // Save (to a case file or the database): true when the loan was saved.
    bool Save();
    // Open (a case file) or Get (from the database), as Quick Save & Load
    // says, after the question Close asks (with Yes and No): the window's
    // loan is replaced only by a loan read whole and checked.
    void Open();
    // After a case file was read into the buffer and shown (stamp: none), or
    // a loan got from the database (stamp: the loan as the tables had it):
    // its lines recalculated and on show, and the loan known as saved so.
    void Loaded(const std::optional<TLoanStamp>& stamp);
    // Before the loan on show goes (Close, Reset, Open): "There is an active
    // unsaved loan..." with those buttons when it was not saved as it shows,
    // or when line edits a change set aside would go with it; Yes saves it
    // (a schedule set aside brought back first). False when the loan is to
    // stay (Cancel, or a save that did not happen).
    bool MayLeave(MsgButtons buttons = MsgButtons::YesNoCancel);

private:
    void OpenFromDatabase();
    bool QuickSave();
    bool SaveToDatabase();
    // Before the database window is shown for a save: a loan the database no
    // longer holds (another user deleted it) is said to be gone, and saved
    // anew as a new loan of its account if the user wants it. True when the
    // save is to go on in the window, with *saved set when it was made here.
    bool SaveLoanGone(TLoanDatabaseWindow& db, bool* saved);
    // A loan read from the database into copies, taken as the loan the
    // database holds as `stamp`: false, the window unchanged, when the loan
    // record cannot be taken.
    bool TakeGotLoan(TAmortAccountRec& account, TAmortLoanRec& loan, TFlexAmortRows& lines,
                     const std::optional<TLoanStamp>& stamp);
    // The loan on show deleted in the database window just closed is the
    // user's own delete.
    void TakeDeletes(const TLoanDatabaseWindow& db);
    // The settings into the buffer, the payment field following Half Monthly
    // as it comes or goes (the loan keeps its monthly payment).
    void PutSettings(const TLoanSettings& settings);
    // Asks, where the next Calc (recalculate: Recalc) of the inputs on the
    // screen would leave notes of `noted` without a line, whether to go on.
    bool NotesMayGo(const TFlexAmortRows& noted, bool recalculate);
    // The box that says which line edits of the schedule just set aside the
    // next Calc will not make, if it holds any.
    void TellEditsSetAside();
    void NotSaved();

    TbufFlexAmort& b_;
    TLoanWindowPort& w_;
    TLoanSession session_;
    // The question before the loan goes is open (a close meanwhile waits).
    bool asking_ = false;
};

} // namespace kelro
