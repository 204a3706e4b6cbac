#include "amortization/amort_loan_session.h"

#include <algorithm>
#include <exception>
#include <numeric>

#include "engine/amortization/amort_line_notes.h"

namespace kelro {

namespace {

// The lines hold the same edits: what a recalculation takes from them, and
// the advance, are alike. (Period Details writes its date into the due date
// too, which no calculation reads.)
bool SameEdits(const TFlexAmortRows& a, const TFlexAmortRows& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TFlexAmortRow& x, const TFlexAmortRow& y) {
        return x.PmtNo == y.PmtNo && SameLineEdits(x, y);
    });
}

bool SameInputs(const TbufFlexAmort::TAmortInputRec& a, const TbufFlexAmort::TAmortInputRec& b)
{
    return a.Amount == b.Amount && a.Periods == b.Periods && a.Rate == b.Rate && a.Payment == b.Payment &&
           a.OriginationDate == b.OriginationDate && a.FirstPaymentDate == b.FirstPaymentDate &&
           a.PaymentPeriod.ItemIndex == b.PaymentPeriod.ItemIndex &&
           a.Compounding.ItemIndex == b.Compounding.ItemIndex && a.Points == b.Points &&
           a.Method.ItemIndex == b.Method.ItemIndex;
}

const std::vector<TLineEdit> kNoEdits;

} // namespace

TScheduleChoices TScheduleChoices::Of(const TbufFlexAmort& b)
{
    return {b.InterestOnlyPeriods, b.BalloonPeriod,    b.BalloonAmount,
            b.ForcePayment,        b.OptimizePayments, b.RecalcAfterZeroPmt};
}

void TScheduleChoices::PutInto(TbufFlexAmort& b) const
{
    b.InterestOnlyPeriods = InterestOnlyPeriods;
    b.BalloonPeriod = BalloonPeriod;
    b.BalloonAmount = BalloonAmount;
    b.ForcePayment = ForcePayment;
    b.OptimizePayments = OptimizePayments;
    b.RecalcAfterZeroPmt = RecalcAfterZeroPmt;
}

TLoanSession::TLoanSession(TbufFlexAmort& buffer) : b_(buffer) { saved_.Details = DetailsImage(); }

TLoanSession::~TLoanSession() = default;

// ---------------------------------------------------------------------------
// Transitions

void TLoanSession::Calculated(bool plain)
{
    Forget();
    shown_ = TShown::Calculated;
    plain_ = plain;
    inputsCalculated_ = true;
}

TLoanSession::TShown TLoanSession::Edited(const TFlexAmortRows& before, bool optionBefore)
{
    // The lines as calculated are kept once, at the first edit of them: an
    // edit taken back by hand finds them there.
    if (shown_ == TShown::Calculated && !calculation_) {
        calculation_ = before;
        calculationOption_ = optionBefore;
        calculationPlain_ = plain_;
    }
    TStep step;
    step.Kind = TUndo::Lines;
    // Only what the edit changed: a 30-year loan edited a hundred times is
    // not a hundred schedules. (Edits keep the count of lines; should one
    // not, the lines before are kept whole.)
    step.Count = before.size();
    if (before.size() == b_.Lines.size()) {
        for (size_t i = 0; i < before.size(); ++i)
            if (!(before[i] == b_.Lines[i]))
                step.Rows.emplace_back(static_cast<uint32_t>(i), before[i]);
    } else {
        for (size_t i = 0; i < before.size(); ++i)
            step.Rows.emplace_back(static_cast<uint32_t>(i), before[i]);
    }
    step.Option = optionBefore;
    step.Was = shown_;
    step.Plain = plain_;
    Push(std::move(step));
    // Edited back to what was last calculated: nothing waits (and lines that
    // had their own figures have them again).
    if (calculation_ && calculationOption_ == b_.RecalcAfterZeroPmt && SameEdits(*calculation_, b_.Lines)) {
        b_.Lines = *calculation_;
        shown_ = TShown::Calculated;
        plain_ = calculationPlain_;
        return shown_;
    }
    shown_ = TShown::WaitingForRecalc;
    return shown_;
}

void TLoanSession::SettingsChanged(const TLoanSettings& before, const TScheduleChoices& choicesBefore)
{
    // A schedule set aside, none on show: its Undo brings back the settings
    // and choices it was made with, this change's among them.
    if (shown_ == TShown::Nothing && LastAside())
        return;
    TStep step;
    step.Kind = TUndo::Settings;
    step.Settings = before;
    step.Choices = choicesBefore;
    Push(std::move(step));
}

bool TLoanSession::SetAside()
{
    // A key typed by mistake must not cost the user the extra payments and
    // rate changes they gave the schedule's lines: Undo brings them back.
    if (shown_ == TShown::Nothing || !b_.HasSchedule())
        return false;
    auto a = std::make_unique<TSetAsideLoan>();
    // What Calc will not make again, weighed while the loan is still the one
    // the lines were made for. Should the weighing fail, the lines still go
    // aside: Undo is what keeps them.
    try {
        a->Edits = LineEditsCalcDrops(b_, b_.Lines);
    } catch (const std::exception&) {
        a->Edits.clear();
    }
    TFlexAmortRows storage = std::move(spare_);
    a->Inputs = b_.Rec;
    a->Choices = TScheduleChoices::Of(b_);
    a->Settings = TLoanSettings::Of(b_);
    a->YearEnding = b_.YearEnding;
    a->OneTimeFees = b_.OneTimeFees;
    a->SolvedUnknown = b_.SolvedUnknown;
    a->Terms = TermsImage();
    a->Notes = AnyNotes(b_.Lines);
    a->Lines = std::move(b_.Lines);
    a->Was = shown_;
    a->Plain = plain_;
    TStep step;
    step.Kind = TUndo::Schedule;
    step.Aside = std::move(a);
    Push(std::move(step));
    storage.clear();
    b_.Lines = std::move(storage);
    shown_ = TShown::Nothing;
    return true;
}

bool TLoanSession::InputTyped()
{
    const bool setAside = SetAside();
    Invalidated();
    return setAside;
}

void TLoanSession::Invalidated()
{
    // Lines on show that did not go aside go (there are none after SetAside);
    // what Undo brings back stays.
    b_.ClearLines();
    shown_ = TShown::Nothing;
}

void TLoanSession::Reset(bool letGo)
{
    // The changes made since the schedule was set aside were changes of the
    // loan Reset puts away: Undo after Reset brings back that loan, whole.
    while (!steps_.empty() && !steps_.back().Aside)
        steps_.pop_back();
    if (TSetAsideLoan* a = LastAside()) {
        a->WholeLoan = true;
        a->LetGo = letGo;
        a->Saves = std::move(saved_);
    } else {
        Forget();
    }
    // A new loan: saved nowhere, no loan of the database, its details those
    // it starts with.
    saved_ = TSavedState();
    saved_.Details = DetailsImage();
    inputsCalculated_ = false;
    Invalidated();
}

void TLoanSession::SetAsideWholeLoan()
{
    if (TSetAsideLoan* a = LastAside())
        a->WholeLoan = true;
}

TLoanSession::TUndo TLoanSession::UndoBrings() const
{
    return steps_.empty() ? TUndo::Inputs : steps_.back().Kind;
}

TLoanSession::TShown TLoanSession::Undone(const TUndoScreen& screen)
{
    if (steps_.empty()) {
        // Before any calculation the buffer's inputs are no calculation's:
        // what was typed stays.
        if (inputsCalculated_)
            screen.ShowInputs();
        return shown_;
    }
    TStep step = std::move(steps_.back());
    steps_.pop_back();
    switch (step.Kind) {
    case TUndo::Lines:
        // The lines as they were before the edit, with the option they were
        // made with; the edits before it stay.
        b_.Lines.resize(step.Count);
        for (auto& [index, line] : step.Rows)
            b_.Lines[index] = std::move(line);
        b_.RecalcAfterZeroPmt = step.Option;
        shown_ = step.Was;
        plain_ = step.Plain;
        screen.ShowInputs();
        return shown_;
    case TUndo::Settings:
        // They moved no figure of what is on show: the lines stay as they
        // are, edits included, and so does what was typed.
        screen.PutSettings(step.Settings);
        step.Choices.PutInto(b_);
        return shown_;
    case TUndo::Inputs:
        break;
    case TUndo::Schedule: {
        // The choices and settings the schedule was made with come back with
        // the inputs it was made from, which the screen then shows; after
        // Reset the whole loan comes back.
        TSetAsideLoan& a = *step.Aside;
        // Half Monthly chosen or dropped since showed the payment halved or
        // doubled: it is shown as it was with the settings that come back.
        const bool halvedSince = (b_.Acceleration == laHalfMonthly) != (a.Settings.Acceleration == laHalfMonthly);
        a.Choices.PutInto(b_);
        a.Settings.PutInto(b_);
        if (halvedSince)
            b_.Rec.Payment = a.Inputs.Payment;
        if (a.WholeLoan) {
            b_.Rec = a.Inputs;
            b_.YearEnding = a.YearEnding;
            b_.OneTimeFees = a.OneTimeFees;
            b_.SolvedUnknown = a.SolvedUnknown;
            if (a.Saves)
                saved_ = std::move(*a.Saves);
            inputsCalculated_ = true;
        }
        screen.ShowInputs();
        // Anything else changed since (a fee, a loaded file, inputs a failed
        // Calc took) and the lines are no longer that loan's: Calc builds
        // them again.
        if (!SameInputs(b_.Rec, a.Inputs) || TermsImage() != a.Terms) {
            spare_ = std::move(a.Lines);
            steps_.clear();
            calculation_.reset();
            return shown_;
        }
        TFlexAmortRows storage = std::move(b_.Lines);
        b_.Lines = std::move(a.Lines);
        spare_ = std::move(storage);
        shown_ = a.Was;
        plain_ = a.Plain;
        return shown_;
    }
    }
    if (inputsCalculated_)
        screen.ShowInputs();
    return shown_;
}

void TLoanSession::Saved(const std::optional<TLoanStamp>& stamp, const std::string& account)
{
    saved_.Image = LoanImage(TermsImage(), b_.Lines);
    saved_.Details = DetailsImage();
    if (stamp) {
        saved_.Got = stamp;
        saved_.Account = account;
    }
    saved_.Gone = false;
    saved_.DeletedHere = false;
    saved_.Failed = false;
}

void TLoanSession::Loaded(const std::optional<TLoanStamp>& stamp, const std::string& account)
{
    // A loan opened or got begins its history here.
    Forget();
    inputsCalculated_ = true;
    saved_ = TSavedState();
    saved_.Got = stamp;
    saved_.Account = stamp ? account : std::string();
    saved_.Details = DetailsImage();
    if (b_.HasSchedule())
        saved_.Image = LoanImage(TermsImage(), b_.Lines);
}

void TLoanSession::SaveFailed() { saved_.Failed = true; }

void TLoanSession::GoneFromDatabase() { saved_.Gone = true; }

void TLoanSession::DeletedHere()
{
    saved_.DeletedHere = true;
    saved_.Gone = false;
    saved_.Got.reset();
    saved_.Account.clear();
}

// ---------------------------------------------------------------------------
// Questions

bool TLoanSession::Unsaved() const
{
    // Lines that wait, a loan saved nowhere, or one not as it was saved.
    auto unsaved = [this](TShown was, const std::vector<uint8_t>& terms, const TFlexAmortRows& lines,
                          const TSavedState& saves) {
        return was == TShown::WaitingForRecalc || !saves.Image || *saves.Image != LoanImage(terms, lines);
    };
    // A loan in no table, or details typed and not saved, go with the window
    // whatever was typed since, while the loan is on show or set aside.
    auto lost = [this](const TSavedState& saves) { return saves.InNoTable() || DetailsImage() != saves.Details; };
    if (b_.HasSchedule())
        return lost(saved_) || unsaved(shown_, TermsImage(), b_.Lines, saved_);
    // A change set the schedule aside: edits of its lines that Calc will not
    // make again go with the window, where only Undo brings them back. A
    // loan Reset put away is weighed against its own saves, unless the user
    // let it go there.
    const TSetAsideLoan* a = LastAside();
    if (!a || a->LetGo)
        return false;
    const TSavedState& saves = a->Saves ? *a->Saves : saved_;
    if (lost(saves))
        return true;
    return !a->Edits.empty() && unsaved(a->Was, a->Terms, a->Lines, saves);
}

bool TLoanSession::HasSetAside() const { return LastAside() != nullptr; }

const std::vector<TLineEdit>& TLoanSession::EditsSetAside() const
{
    const TSetAsideLoan* a = LastAside();
    return a ? a->Edits : kNoEdits;
}

const TFlexAmortRows* TLoanSession::NotedLinesSetAside() const
{
    const TSetAsideLoan* a = LastAside();
    return a && a->Notes && !a->WholeLoan ? &a->Lines : nullptr;
}

std::vector<uint8_t> TLoanSession::TermsImage() const
{
    TAmortLoanRec terms;
    b_.FillLoanTerms(terms);
    terms.LineCount = 0;
    return terms.Encode();
}

std::vector<uint8_t> TLoanSession::DetailsImage() const
{
    TAmortLoanRec details;
    if (const TAmortLoanRec* r = b_.ExistingLoanRecord()) {
        details.Collateral = r->Collateral;
        details.BlockNumber = r->BlockNumber;
        details.LotNumber = r->LotNumber;
        details.PropertyAddress = r->PropertyAddress;
        details.PropertyCity = r->PropertyCity;
        details.PropertyState = r->PropertyState;
        details.PropertyZip = r->PropertyZip;
        details.PropertyCountry = r->PropertyCountry;
        details.OtherCollateral = r->OtherCollateral;
    }
    return details.Encode();
}

size_t TLoanSession::LinesKept() const
{
    return std::accumulate(steps_.begin(), steps_.end(), size_t{0}, [](size_t n, const TStep& s) {
        return n + s.Rows.size() + (s.Aside ? s.Aside->Lines.size() : 0);
    });
}

// ---------------------------------------------------------------------------

void TLoanSession::Push(TStep step)
{
    steps_.push_back(std::move(step));
    size_t kept = LinesKept();
    size_t dropped = 0;
    while (steps_.size() - dropped > 1 && kept > MostLinesKept) {
        const TStep& s = steps_[dropped];
        kept -= s.Rows.size() + (s.Aside ? s.Aside->Lines.size() : 0);
        ++dropped;
    }
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void TLoanSession::Forget()
{
    // The storage of a schedule set aside serves the next Calc.
    if (TSetAsideLoan* a = LastAside())
        spare_ = std::move(a->Lines);
    steps_.clear();
    calculation_.reset();
}

std::vector<uint8_t> TLoanSession::LoanImage(const std::vector<uint8_t>& terms, const TFlexAmortRows& lines) const
{
    // The terms followed by the lines, as a save stores them.
    std::vector<uint8_t> image = terms;
    image.reserve(image.size() + lines.size() * TFlexAmortRow::Size);
    for (const TFlexAmortRow& line : lines) {
        const auto bytes = line.Encode();
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    return image;
}

const TLoanSession::TSetAsideLoan* TLoanSession::LastAside() const
{
    for (auto s = steps_.rbegin(); s != steps_.rend(); ++s)
        if (s->Aside)
            return s->Aside.get();
    return nullptr;
}

TLoanSession::TSetAsideLoan* TLoanSession::LastAside()
{
    for (auto s = steps_.rbegin(); s != steps_.rend(); ++s)
        if (s->Aside)
            return s->Aside.get();
    return nullptr;
}

} // namespace kelro
