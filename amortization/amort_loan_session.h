#pragma once
// What the amortization window knows of the loan it shows, apart from its
// widgets: whether the schedule in its buffer is the loan's calculation,
// waits for Recalc with line edits, or was set aside by a change that took
// it off the screen; what Undo brings back; the loan as it was last saved,
// opened or got; the loan of the database it was got as; and whether the
// database still holds that loan.
//
// Undo undoes the last change and keeps what was done before it: a line
// edit, a loan setting that moved no figure, or a change that set the
// schedule aside (a typed input, a choice of the loan, a setting that
// moves figures, Reset). The changes since the last calculation are kept
// in order; Calc, Recalc, Open and Get begin anew.
//
// No widget here: the window calls the transitions as the user acts and
// shows what they leave. Each works on the buffer given.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
    explicit TLoanSession(TbufFlexAmort& buffer) : b_(buffer) {}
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
    // `optionBefore` Recalc Pmt After 0 Pmt as it was. They wait for
    // Recalc, unless they hold again what was last calculated (then they
    // are that calculation, and the result is Calculated).
    TShown Edited(TFlexAmortRows before, bool optionBefore);
    // Loan settings put into the buffer that move no figure of the loan:
    // the schedule stays as it is; Undo puts `before` back.
    void SettingsChanged(const TLoanSettings& before);
    // A change is about to take the schedule off the screen (an input typed,
    // a choice of the loan, a setting that moves figures, Reset): the lines
    // on show go aside for Undo with the loan they were made for. `edits`
    // are those of their edits that Calc does not make again. True when
    // there was a schedule on show to set aside. The buffer then has no
    // lines (their storage waits for the next Calc).
    bool SetAside(std::vector<TLineEdit> edits);
    // No schedule on show; one set aside stays for Undo.
    void Invalidated();
    // Reset: the schedule set aside (if any) stands for the whole loan, which
    // Undo brings back; `letGo` when the user was asked about it and let it go.
    void Reset(bool letGo);

    // What Undo brings back.
    enum class TUndo {
        Inputs,   // only what was typed since the last calculation
        Lines,    // the lines before the last line edit
        Settings, // the loan settings before the last change of them
        Schedule, // the schedule set aside, if the loan is still the one it was made for
    };
    TUndo UndoBrings() const;
    // Undoes the last change into the buffer; showInputs puts the buffer's
    // inputs on the screen (the typed ones go), at the moment the schedule
    // set aside is weighed against them. Returns what the buffer's lines are
    // then.
    TShown Undone(const std::function<void()>& showInputs);

    // The loan on show was saved (stamp: as the database holds it now, for a
    // save to the database, with the account it was saved under; none for a
    // case file), or opened or got (stamp: the loan of the database it was
    // got as, and its account). Its image is what later changes are weighed
    // against.
    void Saved(const std::optional<TLoanStamp>& stamp, const std::string& account = {});
    void Loaded(const std::optional<TLoanStamp>& stamp, const std::string& account = {});
    // A save that failed (a file or table refused it): the loan is not
    // saved as it shows, whatever was saved before.
    void SaveFailed();
    // The database no longer holds the loan it was got as (another user
    // deleted it): nothing on the screen is saved anywhere.
    void GoneFromDatabase();

    // ---- questions ----------------------------------------------------------------
    // Is anything unsaved: a schedule on show that is not the loan as it was
    // last saved, opened or got, or that waits for Recalc, or whose save
    // failed, or whose loan the database no longer holds; or line edits a
    // change set aside that Calc will not make again and that were not
    // saved so (unless the user let them go at Reset).
    bool Unsaved() const;
    // The loan of the database this window last got or saved, as the tables
    // had it then.
    const std::optional<TLoanStamp>& LoanGot() const { return got_; }
    // The account that loan was saved under or got from.
    const std::string& AccountGot() const { return account_; }
    bool GoneFromTheDatabase() const { return gone_; }
    // The schedule set aside (the top of Undo), if any, and its edits that
    // Calc will not make again.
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

    // Undo keeps the changes since the last calculation while the lines
    // they hold come to no more than this (a daily loan's schedule is
    // 11,000 lines); the oldest go first, the last change always stays.
    static constexpr size_t MostLinesKept = 200000;

private:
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
        // and year end too.
        bool WholeLoan = false;
        // The user was asked about these edits and let them go (Reset).
        bool LetGo = false;
        // Some line holds notes (looked for as the lines go aside, not at
        // every Calc: a daily loan has 11,000 lines).
        bool Notes = false;
    };
    // One change Undo takes back.
    struct TStep {
        TUndo Kind = TUndo::Lines;
        // Lines: the lines before the edit, Recalc Pmt After 0 Pmt then and
        // what they were.
        TFlexAmortRows Lines;
        bool Option = false;
        TShown Was = TShown::Calculated;
        bool Plain = false;
        // Settings: the settings before.
        TLoanSettings Settings;
        // Schedule: the schedule set aside.
        std::optional<TSetAsideLoan> Aside;
    };

    void Push(TStep step);
    std::vector<uint8_t> LoanImage(const std::vector<uint8_t>& terms, const TFlexAmortRows& lines) const;
    const TSetAsideLoan* TopAside() const;
    TSetAsideLoan* TopAside();

    TbufFlexAmort& b_;
    TShown shown_ = TShown::Nothing;
    bool plain_ = false;
    std::vector<TStep> steps_;
    // Rows no longer needed, kept for their storage: a Calc builds into
    // them rather than into megabytes newly allocated.
    TFlexAmortRows spare_;
    // The loan as it was last saved or loaded (terms image and lines).
    std::optional<std::vector<uint8_t>> savedImage_;
    std::optional<TLoanStamp> got_;
    std::string account_;
    bool gone_ = false;
    bool saveFailed_ = false;
};

} // namespace kelro
