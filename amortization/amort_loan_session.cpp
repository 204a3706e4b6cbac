#include "amortization/amort_loan_session.h"

#include <algorithm>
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

// ---------------------------------------------------------------------------
// Transitions

void TLoanSession::Calculated(bool plain)
{
    if (TSetAsideLoan* a = TopAside())
        spare_ = std::move(a->Lines);
    steps_.clear();
    shown_ = TShown::Calculated;
    plain_ = plain;
}

TLoanSession::TShown TLoanSession::Edited(TFlexAmortRows before, bool optionBefore)
{
    TStep step;
    step.Kind = TUndo::Lines;
    step.Lines = std::move(before);
    step.Option = optionBefore;
    step.Was = shown_;
    step.Plain = plain_;
    Push(std::move(step));
    // Edited back to what was last calculated: nothing waits (and lines that
    // had their own figures have them again).
    for (auto s = steps_.rbegin(); s != steps_.rend(); ++s) {
        if (s->Kind != TUndo::Lines || s->Was != TShown::Calculated)
            continue;
        if (SameEdits(s->Lines, b_.Lines) && s->Option == b_.RecalcAfterZeroPmt) {
            b_.Lines = s->Lines;
            shown_ = TShown::Calculated;
            plain_ = s->Plain;
            return shown_;
        }
        break;
    }
    shown_ = TShown::WaitingForRecalc;
    return shown_;
}

void TLoanSession::SettingsChanged(const TLoanSettings& before)
{
    TStep step;
    step.Kind = TUndo::Settings;
    step.Settings = before;
    Push(std::move(step));
}

bool TLoanSession::SetAside(std::vector<TLineEdit> edits)
{
    // A key typed by mistake must not cost the user the extra payments and
    // rate changes they gave the schedule's lines: Undo brings them back.
    if (shown_ == TShown::Nothing || !b_.HasSchedule())
        return false;
    TFlexAmortRows storage = std::move(spare_);
    TSetAsideLoan a;
    a.Inputs = b_.Rec;
    a.Choices = TScheduleChoices::Of(b_);
    a.Settings = TLoanSettings::Of(b_);
    a.YearEnding = b_.YearEnding;
    a.OneTimeFees = b_.OneTimeFees;
    a.SolvedUnknown = b_.SolvedUnknown;
    a.Terms = TermsImage();
    a.Notes = AnyNotes(b_.Lines);
    a.Lines = std::move(b_.Lines);
    a.Was = shown_;
    a.Plain = plain_;
    a.Edits = std::move(edits);
    TStep step;
    step.Kind = TUndo::Schedule;
    step.Aside = std::move(a);
    Push(std::move(step));
    storage.clear();
    b_.Lines = std::move(storage);
    shown_ = TShown::Nothing;
    return true;
}

void TLoanSession::Invalidated()
{
    b_.ClearLines();
    shown_ = TShown::Nothing;
    // What Undo would bring back of lines no longer there goes with them;
    // a schedule set aside stays.
    if (!TopAside())
        steps_.clear();
}

void TLoanSession::Reset(bool letGo)
{
    if (TSetAsideLoan* a = TopAside()) {
        a->WholeLoan = true;
        a->LetGo = letGo;
    }
    Invalidated();
}

void TLoanSession::SetAsideWholeLoan()
{
    if (TSetAsideLoan* a = TopAside())
        a->WholeLoan = true;
}

TLoanSession::TUndo TLoanSession::UndoBrings() const
{
    return steps_.empty() ? TUndo::Inputs : steps_.back().Kind;
}

TLoanSession::TShown TLoanSession::Undone(const std::function<void()>& showInputs)
{
    if (steps_.empty()) {
        showInputs();
        return shown_;
    }
    TStep step = std::move(steps_.back());
    steps_.pop_back();
    switch (step.Kind) {
    case TUndo::Lines:
        // The lines as they were before the edit, with the option they were
        // made with; the edits before it stay.
        b_.Lines = std::move(step.Lines);
        b_.RecalcAfterZeroPmt = step.Option;
        shown_ = step.Was;
        plain_ = step.Plain;
        showInputs();
        return shown_;
    case TUndo::Settings:
        // They moved no figure: the lines stay as they are, edits included.
        step.Settings.PutInto(b_);
        showInputs();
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
        }
        showInputs();
        // Anything else changed since (a fee, a loaded file, inputs a failed
        // Calc took) and the lines are no longer that loan's: Calc builds
        // them again.
        if (!SameInputs(b_.Rec, a.Inputs) || TermsImage() != a.Terms) {
            steps_.clear();
            spare_ = std::move(a.Lines);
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
    showInputs();
    return shown_;
}

void TLoanSession::Saved(const std::optional<TLoanStamp>& stamp, const std::string& account)
{
    savedImage_ = LoanImage(TermsImage(), b_.Lines);
    if (stamp) {
        got_ = stamp;
        account_ = account;
    }
    gone_ = false;
    saveFailed_ = false;
}

void TLoanSession::Loaded(const std::optional<TLoanStamp>& stamp, const std::string& account)
{
    // A loan opened or got begins its history here.
    if (TSetAsideLoan* a = TopAside())
        spare_ = std::move(a->Lines);
    steps_.clear();
    got_ = stamp;
    account_ = stamp ? account : std::string();
    gone_ = false;
    saveFailed_ = false;
    if (b_.HasSchedule())
        savedImage_ = LoanImage(TermsImage(), b_.Lines);
    else
        savedImage_.reset();
}

void TLoanSession::SaveFailed() { saveFailed_ = true; }

void TLoanSession::GoneFromDatabase() { gone_ = true; }

// ---------------------------------------------------------------------------
// Questions

bool TLoanSession::Unsaved() const
{
    // Lines that wait, a loan saved nowhere, or one not as it was saved.
    auto unsaved = [this](TShown was, const std::vector<uint8_t>& terms, const TFlexAmortRows& lines) {
        return was == TShown::WaitingForRecalc || gone_ || saveFailed_ || !savedImage_ ||
               *savedImage_ != LoanImage(terms, lines);
    };
    if (b_.HasSchedule())
        return unsaved(shown_, TermsImage(), b_.Lines);
    // A change set the schedule aside: edits of its lines that Calc will not
    // make again go with the window, where only Undo brings them back.
    const TSetAsideLoan* a = TopAside();
    if (!a || a->Edits.empty() || a->LetGo)
        return false;
    return unsaved(a->Was, a->Terms, a->Lines);
}

bool TLoanSession::HasSetAside() const { return TopAside() != nullptr; }

const std::vector<TLineEdit>& TLoanSession::EditsSetAside() const
{
    const TSetAsideLoan* a = TopAside();
    return a ? a->Edits : kNoEdits;
}

const TFlexAmortRows* TLoanSession::NotedLinesSetAside() const
{
    const TSetAsideLoan* a = TopAside();
    return a && a->Notes && !a->WholeLoan ? &a->Lines : nullptr;
}

std::vector<uint8_t> TLoanSession::TermsImage() const
{
    TAmortLoanRec terms;
    b_.FillLoanTerms(terms);
    terms.LineCount = 0;
    return terms.Encode();
}

// ---------------------------------------------------------------------------

void TLoanSession::Push(TStep step)
{
    steps_.push_back(std::move(step));
    auto linesKept = [this] {
        return std::accumulate(steps_.begin(), steps_.end(), size_t{0}, [](size_t n, const TStep& s) {
            return n + s.Lines.size() + (s.Aside ? s.Aside->Lines.size() : 0);
        });
    };
    while (steps_.size() > 1 && linesKept() > MostLinesKept)
        steps_.erase(steps_.begin());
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

const TLoanSession::TSetAsideLoan* TLoanSession::TopAside() const
{
    return !steps_.empty() && steps_.back().Aside ? &*steps_.back().Aside : nullptr;
}

TLoanSession::TSetAsideLoan* TLoanSession::TopAside()
{
    return !steps_.empty() && steps_.back().Aside ? &*steps_.back().Aside : nullptr;
}

} // namespace kelro
