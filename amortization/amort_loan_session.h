#pragma once
// What the amortization window knows of the loan it shows, apart from its
// widgets: whether the schedule in its buffer is the loan's calculation,
// waits for Recalc with line edits, or was set aside by a change that took
// it off the screen; what Undo brings back; the loan as it was last saved,
// opened or got; the loan of the database it was got as; and whether the
// database still holds that loan.
//
// Undo undoes the last change and keeps what was done before it: a line
// edit, a change of the loan settings or of the loan's choices outside the
// input fields that took no schedule away (before any Calc too), or a
// change that set the schedule aside (a typed input, a choice of the loan,
// a setting that moves figures, Reset) with the changes made after it. The changes since the last calculation are kept in
// order; Calc, Recalc, Open and Get begin anew. What the user typed is taken
// back only to the inputs of a calculation: before any, Undo leaves it.
//
// No widget here: the loan actions (amort_loan_actions.h) call the
// transitions in the order the user's commands make them. Each works on the
// buffer given.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "amortization/amort_buffer.h"
#include "amortization/amort_loan_edits.h"
#include "amortization/loan_db/amort_dm_stamp.h"

namespace kelro {

// The choices of the loan outside its input fields that its schedule is
// built on.
struct TScheduleChoices {
    int32_t InterestOnlyPeriods = 0;
    int32_t BalloonPeriod = 0;
    Currency BalloonAmount;
    bool ForcePayment = false, OptimizePayments = false, RecalcAfterZeroPmt = false;

    bool operator==(const TScheduleChoices&) const = default;
    static TScheduleChoices Of(const TbufFlexAmort& b);
    void PutInto(TbufFlexAmort& b) const;
};

class TLoanSession {
public:
    explicit TLoanSession(TbufFlexAmort& buffer);
    ~TLoanSession();
    TLoanSession(const TLoanSession&) = delete;
    TLoanSession& operator=(const TLoanSession&) = delete;

    // What the buffer's lines are.
    enum class TShown {
        Nothing,          // no schedule (none yet, or one set aside)
        Calculated,       // the loan's calculation
        WaitingForRecalc, // line edits that Recalc applies
    };
    TShown Shown() const { return shown_; }
    bool IsCalculated() const { return shown_ == TShown::Calculated; }
    bool IsWaitingForRecalc() const { return shown_ == TShown::WaitingForRecalc; }
    // The lines on show as Calc made them of the inputs, with no line edit
    // applied since (a Recalc, an Open or a Get may have given them edits).
    bool ShowsPlainCalculation() const { return IsCalculated() && plain_; }

    // ---- transitions --------------------------------------------------------------
    // The buffer's lines are the loan's calculation: by Calc (plain) or by
    // Recalc of lines that may hold edits. Nothing waits, nothing is set
    // aside, and Undo has nothing before it but the inputs typed since.
    void Calculated(bool plain);
    // The buffer's lines were edited: `before` the lines as they were,
    // `optionBefore` Recalc Pmt After 0 Pmt as it was. Undo keeps only the
    // lines the edit changed. They wait for Recalc, unless they hold again
    // what was last calculated (then they are that calculation, and the
    // result is Calculated).
    TShown Edited(const TFlexAmortRows& before, bool optionBefore);
    // Loan settings or choices put into the buffer while no schedule went
    // aside for them (they move no figure of the schedule on show, or none
    // is on show): the schedule stays as it is; Undo puts `before` and
    // `choicesBefore` back. (With none on show and one set aside, the Undo
    // of that one brings back the settings and choices it was made with.)
    void SettingsChanged(const TLoanSettings& before, const TScheduleChoices& choicesBefore);
    // A change is about to take the schedule off the screen (a choice of the
    // loan, a setting that moves figures, Reset): the lines on show go aside
    // for Undo with the loan they were made for, and the edits of them that
    // Calc does not make again. True when there was a schedule on show to
    // set aside. The buffer then has no lines (their storage waits for the
    // next Calc).
    bool SetAside();
    // An input typed or chosen: the schedule on show, if any, set aside, and
    // none on show (one set aside earlier stays for Undo). True when one went
    // aside now.
    bool InputTyped();
    // No schedule on show; one set aside stays for Undo.
    void Invalidated();
    // Reset: a new loan. The schedule set aside (if any) stands for the whole
    // loan, which Undo brings back with what was known of its saves;
    // `letGo` when the user was asked about it and let it go.
    void Reset(bool letGo);

    // What Undo brings back.
    enum class TUndo {
        Inputs,   // what was typed since the last calculation (nothing before any)
        Lines,    // the lines before the last line edit
        Settings, // the loan settings and choices before the last change of them
        Schedule, // the schedule set aside, if the loan is still the one it was made for
    };
    TUndo UndoBrings() const;
    // What Undo asks of the screen: to show the inputs the buffer holds (the
    // typed ones go), and to put loan settings back (the payment field
    // following Half Monthly as it comes or goes).
    struct TUndoScreen {
        std::function<void()> ShowInputs;
        std::function<void(const TLoanSettings&)> PutSettings;
    };
    // Undoes the last change into the buffer. The inputs go on the screen
    // only where the change was a calculation's (the lines, the schedule set
    // aside, the inputs of the last calculation): the schedule set aside is
    // weighed against them there. Returns what the buffer's lines are then.
    TShown Undone(const TUndoScreen& screen);

    // The loan on show was saved (stamp: as the database holds it now, for a
    // save to the database, with the account it was saved under; none for a
    // case file), or opened or got (stamp: the loan of the database it was
    // got as, and its account). Its image, details included, is what later
    // changes are weighed against.
    void Saved(const std::optional<TLoanStamp>& stamp, const std::string& account = {});
    void Loaded(const std::optional<TLoanStamp>& stamp, const std::string& account = {});
    // A save that failed (a file or table refused it): the loan is not
    // saved as it shows, whatever was saved before.
    void SaveFailed();
    // The database no longer holds the loan it was got as (another user
    // deleted it): nothing on the screen is saved anywhere.
    void GoneFromDatabase();
    // The user deleted, in this window's own database window, the loan it
    // was got as: it is in no table, and no longer a loan of the database
    // (a save makes it a new loan).
    void DeletedHere();

    // ---- questions ----------------------------------------------------------------
    // Is anything unsaved: a schedule on show that is not the loan as it was
    // last saved, opened or got (its details typed at Print included), or
    // that waits for Recalc; or line edits a change set aside that Calc will
    // not make again and that were not saved so (unless the user let them go
    // at Reset); or, whatever was typed since, a loan whose save failed or
    // that is gone from the database, or details typed at Print and not
    // saved.
    bool Unsaved() const;
    // The loan of the database this window last got or saved, as the tables
    // had it then.
    const std::optional<TLoanStamp>& LoanGot() const { return saved_.Got; }
    // The account that loan was saved under or got from.
    const std::string& AccountGot() const { return saved_.Account; }
    bool GoneFromTheDatabase() const { return saved_.Gone; }
    // A schedule set aside (by the last change that set one aside) is kept
    // for Undo, and its edits that Calc will not make again.
    bool HasSetAside() const;
    const std::vector<TLineEdit>& EditsSetAside() const;
    // The lines of the schedule set aside where they hold notes, which the
    // next Calc puts on its lines; none after Reset, which put the whole
    // loan away.
    const TFlexAmortRows* NotedLinesSetAside() const;
    // A save of the loan on show is to bring back the schedule set aside
    // with the whole loan it was made for.
    void SetAsideWholeLoan();

    // The loan's terms and settings as the loan record holds them.
    std::vector<uint8_t> TermsImage() const;
    // The loan's details the record keeps (collateral and property), as
    // the details dialog before Print and Quick Save writes them.
    std::vector<uint8_t> DetailsImage() const;

    // Undo keeps the changes since the last calculation while the lines
    // they hold (those an edit changed, and the schedules set aside) come to
    // no more than this (a daily loan's schedule is 11,000 lines); the
    // oldest go first, the last change always stays.
    static constexpr size_t MostLinesKept = 200000;
    // The lines Undo holds now.
    size_t LinesKept() const;

private:
    // What is known of the loan's saves: its image (terms and lines) and
    // details as last saved, opened or got, the loan of the database it is,
    // and whether it is in no table now.
    struct TSavedState {
        std::optional<std::vector<uint8_t>> Image;
        std::vector<uint8_t> Details;
        std::optional<TLoanStamp> Got;
        std::string Account;
        bool Gone = false;        // another user deleted it
        bool DeletedHere = false; // the user deleted it in this window's database window
        bool Failed = false;      // its last save failed
        bool InNoTable() const { return Gone || DeletedHere || Failed; }
    };
    // The schedule a change took off the screen, with what it was made from.
    struct TSetAsideLoan {
        TFlexAmortRows Lines;
        TbufFlexAmort::TAmortInputRec Inputs;
        TScheduleChoices Choices;
        TLoanSettings Settings;
        int32_t YearEnding = 12;
        Currency OneTimeFees;
        uint8_t SolvedUnknown = 0;
        std::vector<uint8_t> Terms;
        TShown Was = TShown::Calculated;
        bool Plain = false;
        std::vector<TLineEdit> Edits;
        // Reset put the whole loan away: Undo brings back its inputs, fees
        // and year end too, and what was known of its saves.
        bool WholeLoan = false;
        std::optional<TSavedState> Saves;
        // The user was asked about these edits and let them go (Reset).
        bool LetGo = false;
        // Some line holds notes (looked for as the lines go aside, not at
        // every Calc: a daily loan has 11,000 lines).
        bool Notes = false;
    };
    // One change Undo takes back.
    struct TStep {
        TUndo Kind = TUndo::Lines;
        // Lines: the lines the edit changed as they were (index, line), the
        // count of lines before it, Recalc Pmt After 0 Pmt then and what the
        // lines were.
        std::vector<std::pair<uint32_t, TFlexAmortRow>> Rows;
        size_t Count = 0;
        bool Option = false;
        TShown Was = TShown::Calculated;
        bool Plain = false;
        // Settings: the settings and choices before.
        TLoanSettings Settings;
        TScheduleChoices Choices;
        // Schedule: the schedule set aside.
        std::unique_ptr<TSetAsideLoan> Aside;
    };

    void Push(TStep step);
    void Forget();
    std::vector<uint8_t> LoanImage(const std::vector<uint8_t>& terms, const TFlexAmortRows& lines) const;
    const TSetAsideLoan* LastAside() const;
    TSetAsideLoan* LastAside();

    TbufFlexAmort& b_;
    TShown shown_ = TShown::Nothing;
    bool plain_ = false;
    // The buffer's inputs are a calculation's (Calc, Recalc, Open, Get; not
    // yet after Reset or in a new window): Undo may show them again.
    bool inputsCalculated_ = false;
    std::vector<TStep> steps_;
    // The lines as last calculated, once an edit was made of them: an edit
    // that gives them back is that calculation again.
    std::optional<TFlexAmortRows> calculation_;
    bool calculationOption_ = false;
    bool calculationPlain_ = false;
    // Rows no longer needed, kept for their storage: a Calc builds into
    // them rather than into megabytes newly allocated.
    TFlexAmortRows spare_;
    TSavedState saved_;
};

} // namespace kelro
