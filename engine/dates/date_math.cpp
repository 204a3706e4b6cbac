#include "engine/dates/date_math.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/global_types.h"

namespace kelro {
namespace {
constexpr int kSunday = 0, kMonday = 1, kSaturday = 6;

struct Dmy {
    int d = 0, m = 0, y = 0;
};

Dmy Decode(TStDate date)
{
    Dmy r;
    StDateToDMY(date, r.d, r.m, r.y);
    return r;
}

void RequireDate(TStDate date)
{
    if (!IsValidStDate(date))
        throw std::invalid_argument("Date math: invalid date.");
}

void RequireCouponFrequency(uint8_t frequency)
{
    if (!IsMonthFrequency(frequency))
        throw std::invalid_argument("Date math: coupon frequency must be 6 to 10.");
}

// Day `day` of the month, or the month's last day when the month is shorter.
TStDate ClippedDay(int day, int month, int year)
{
    const int last = DaysInMonth(month, year, 0);
    return DMYtoStDate(day < last ? day : last, month, year, 0);
}

TStDate MonthEnd(TStDate date)
{
    if (!IsValidStDate(date))
        return BadDate;
    const Dmy x = Decode(date);
    return DMYtoStDate(DaysInMonth(x.m, x.y, 0), x.m, x.y, 0);
}

bool OnMonthEnd(TStDate date)
{
    if (!IsValidStDate(date))
        return false;
    const Dmy x = Decode(date);
    return x.d == DaysInMonth(x.m, x.y, 0);
}

// The coupon date k periods of `months` months before maturity (k may be
// negative: after maturity). A month-end maturity keeps month-end coupons.
TStDate CouponDate(TStDate maturity, bool monthEnd, int64_t k, int months)
{
    const int64_t shift = -k * months;
    if (shift < -48000 || shift > 48000)
        return BadDate;
    const TStDate date = IncDateTrunc(maturity, static_cast<int>(shift), 0);
    return monthEnd ? MonthEnd(date) : date;
}

// Index k >= 0 of the latest coupon date on or before settlement; dates that
// step out of the calendar end the search (BadDate is below every date).
int64_t PreviousCouponIndex(TStDate settlement, TStDate maturity, int months)
{
    const bool monthEnd = OnMonthEnd(maturity);
    const Dmy s = Decode(settlement), m = Decode(maturity);
    const int64_t span = (static_cast<int64_t>(m.y) * 12 + m.m) - (static_cast<int64_t>(s.y) * 12 + s.m);
    int64_t k = span > 0 ? span / months : 0;
    while (CouponDate(maturity, monthEnd, k, months) > settlement)
        ++k;
    while (k > 0 && CouponDate(maturity, monthEnd, k - 1, months) <= settlement)
        --k;
    return k;
}

int DayCountMethodOfBasis(uint8_t basis)
{
    switch (basis) {
    case 0: return 1;
    case 4: return 2;
    case 5: return 3;
    default: return 0;
    }
}

// Day `n`-th weekday `w` of the month (n = 1..4 always exists).
TStDate NthWeekdayOfMonth(int month, int year, int w, int n)
{
    const TStDate first = DMYtoStDate(1, month, year, 0);
    if (first == BadDate)
        return BadDate;
    int e = w - DayOfWeek(first);
    if (e < 0)
        e += 7;
    return first + e + 7 * (n - 1);
}

// The day a month-based series keeps: dayOfMonth for a date of the series
// (on that day, or on the last day of a month too short for it), else the
// date's own day.
int SeriesDay(const Dmy& x, int32_t dayOfMonth)
{
    const bool onSeries = x.d == dayOfMonth || (dayOfMonth > x.d && x.d == DaysInMonth(x.m, x.y, 0));
    return dayOfMonth >= 1 && dayOfMonth <= 31 && onSeries ? dayOfMonth : x.d;
}

// The series' day `months` calendar months after date's month (before it
// when negative), or that month's last day where the month is shorter: a
// series on the 31st runs 31 January, 28 February, 31 March, 30 April.
TStDate StepMonths(TStDate date, int months, int32_t dayOfMonth)
{
    const Dmy x = Decode(date);
    const int index = x.y * 12 + (x.m - 1) + months;
    if (index < MinYear * 12 || index > MaxYear * 12 + 11)
        return BadDate;
    return ClippedDay(SeriesDay(x, dayOfMonth), index % 12 + 1, index / 12);
}

void NextMonth(int& month, int& year)
{
    if (++month > 12) {
        month = 1;
        ++year;
    }
}

void PreviousMonth(int& month, int& year)
{
    if (--month < 1) {
        month = 12;
        --year;
    }
}

// Weekday of a twice-monthly weekday rule (3..12), and whether it is the
// 1st & 3rd (N = 1) or 2nd & 4th (N = 2) pair.
bool WeekdayRule(uint8_t rule, int& weekday, int& n)
{
    if (rule < 3 || rule > 12)
        return false;
    weekday = kMonday + (rule - 3) % 5;
    n = rule <= 7 ? 1 : 2;
    return true;
}

constexpr const char* kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

int MonthIndex(const Dmy& x) { return x.y * 12 + (x.m - 1); }

// One day of a monthly series: a day of the month (a shorter month's last day
// where the month lacks it; 31 is every month's end), or the n-th weekday.
struct Slot {
    int day = 0;
    int weekday = -1;
    int n = 0;
};

TStDate SlotDate(const Slot& slot, int monthIndex)
{
    if (monthIndex < MinYear * 12 || monthIndex > MaxYear * 12 + 11)
        return BadDate;
    const int month = monthIndex % 12 + 1, year = monthIndex / 12;
    return slot.weekday >= 0 ? NthWeekdayOfMonth(month, year, slot.weekday, slot.n) : ClippedDay(slot.day, month, year);
}

// The most steps j >= 0 of `step` months back from the slot's date in month
// `from` that stay on or after start, and the date reached (`reached`); -1
// when even that date is before it. The dates fall as j grows, so the month
// count gives the answer within a step or two.
int StepsBackFrom(const Slot& slot, int from, int step, TStDate start, int startIndex, TStDate& reached)
{
    auto dateAt = [&](int j) {
        const TStDate date = SlotDate(slot, from - j * step);
        return date != BadDate && date >= start ? date : BadDate;
    };
    int j = from > startIndex ? (from - startIndex) / step : 0;
    reached = dateAt(j);
    while (j >= 0 && reached == BadDate)
        reached = --j >= 0 ? dateAt(j) : BadDate;
    if (j < 0)
        return j;
    for (TStDate next = dateAt(j + 1); next != BadDate; next = dateAt(j + 1)) {
        ++j;
        reached = next;
    }
    return j;
}

// The two days of a twice-monthly series, the first being the one `date` (a
// payment day of the rule) falls on.
void TwiceMonthlySlots(TStDate date, int rule, Slot& own, Slot& other)
{
    const Dmy x = Decode(date);
    int weekday = 0, n = 0;
    if (WeekdayRule(static_cast<uint8_t>(rule), weekday, n)) {
        const bool nth = (x.d - 1) / 7 + 1 == n;
        own = {0, weekday, nth ? n : n + 2};
        other = {0, weekday, nth ? n + 2 : n};
        return;
    }
    int first = 1, second = rule == 1 ? 16 : 15;
    if (rule == 2) {
        first = 15;
        second = 31;
    }
    const bool onFirst = x.d == first;
    own = {onFirst ? first : second};
    other = {onFirst ? second : first};
}

// Half a month before date on the calendar, for dates of no twice-monthly
// rule: the day 15 before it, or 15 after it in the month before (clipped).
TStDate HalfMonthBefore(TStDate date)
{
    const Dmy x = Decode(date);
    if (x.d > 15)
        return DMYtoStDate(x.d - 15, x.m, x.y, 0);
    int month = x.m, year = x.y;
    if (--month < 1) {
        month = 12;
        --year;
    }
    if (year < MinYear)
        return BadDate;
    return ClippedDay(x.d + 15, month, year);
}
} // namespace

TcalcDateMath TcalcDateMath::ForSeries(TStDate first, bool monthEnds)
{
    TcalcDateMath dates;
    if (IsValidStDate(first))
        dates.DayOfMonth = monthEnds && OnMonthEnd(first) ? 31 : Decode(first).d;
    return dates;
}

TStDate TcalcDateMath::WeekendAdjust(TStDate date, uint8_t mode) const
{
    if (!IsValidStDate(date))
        return date;
    TStDate result = date;
    switch (DayOfWeek(date)) {
    case kSaturday: result = mode == 3 ? date + 2 : date - 1; break;
    case kSunday: result = mode == 2 ? date - 2 : date + 1; break;
    default: return date;
    }
    return IsValidStDate(result) ? result : BadDate;
}

int32_t TcalcDateMath::CouponCount(TStDate settlement, TStDate maturity, uint8_t frequency) const
{
    RequireCouponFrequency(frequency);
    RequireDate(settlement);
    RequireDate(maturity);
    if (maturity <= settlement)
        return 0;
    return static_cast<int32_t>(PreviousCouponIndex(settlement, maturity, MonthsPerPeriod[frequency]));
}

TStDate TcalcDateMath::PreviousCouponDate(TStDate settlement, TStDate maturity, uint8_t frequency) const
{
    RequireCouponFrequency(frequency);
    if (!IsValidStDate(settlement) || !IsValidStDate(maturity))
        return BadDate;
    const int months = MonthsPerPeriod[frequency];
    return CouponDate(maturity, OnMonthEnd(maturity), PreviousCouponIndex(settlement, maturity, months), months);
}

TStDate TcalcDateMath::NextCouponDate(TStDate settlement, TStDate maturity, uint8_t frequency) const
{
    RequireCouponFrequency(frequency);
    if (!IsValidStDate(settlement) || !IsValidStDate(maturity))
        return BadDate;
    const int months = MonthsPerPeriod[frequency];
    return CouponDate(maturity, OnMonthEnd(maturity), PreviousCouponIndex(settlement, maturity, months) - 1,
                      months);
}

int32_t TcalcDateMath::DayCount(TStDate start, TStDate end, uint8_t method, bool monthEndSeries) const
{
    RequireDate(start);
    RequireDate(end);
    if (method > 3)
        throw std::invalid_argument("Date math: day-count method must be 0 to 3.");
    if (method == 0)
        return end - start;
    const Dmy a = Decode(start), b = Decode(end);
    int d1 = a.d, d2 = b.d;
    const bool februaryEnd1 = a.m == 2 && d1 == DaysInMonth(2, a.y, 0);
    const bool februaryEnd2 = b.m == 2 && d2 == DaysInMonth(2, b.y, 0);
    // US 30/360 counts the last day of February as the 30th for payments on
    // month ends (the end date only when the start is a February end too),
    // so a February-end coupon period is a whole 180 days; payments on the
    // 28th fall on February's 28th as on any other month's.
    const bool usFebruaryRule = method == 1 && monthEndSeries;
    if (usFebruaryRule && februaryEnd1 && februaryEnd2)
        d2 = 30;
    if (d1 == 31 || ((usFebruaryRule || method == 3) && februaryEnd1))
        d1 = 30;
    if (d2 == 31 && (method != 1 || d1 >= 30))
        d2 = 30;
    return (b.y - a.y) * 360 + (b.m - a.m) * 30 + (d2 - d1);
}

int32_t TcalcDateMath::BasisDayCount(TStDate start, TStDate end, uint8_t bondBasis, bool monthEndSeries) const
{
    return DayCount(start, end, static_cast<uint8_t>(DayCountMethodOfBasis(bondBasis)), monthEndSeries);
}

long double TcalcDateMath::YearFraction(TStDate start, TStDate end, TStDate settlement, TStDate maturity,
                                        uint8_t frequency, uint8_t bondBasis, bool monthEndSeries) const
{
    const long double days = BasisDayCount(start, end, bondBasis, monthEndSeries);
    long double year = 360.0L;
    if (bondBasis == 3) {
        RequireCouponFrequency(frequency);
        RequireDate(settlement);
        RequireDate(maturity);
        const TStDate previous = PreviousCouponDate(settlement, maturity, frequency);
        const TStDate next = NextCouponDate(settlement, maturity, frequency);
        if (previous == BadDate || next == BadDate)
            throw std::invalid_argument("Date math: coupon period outside the calendar.");
        year = static_cast<long double>(next - previous) * CouponsPerYear[frequency];
    } else if (bondBasis == 2) {
        year = 365.0L;
    }
    return days / year;
}

std::string TcalcDateMath::WeekdayName(TStDate date) const
{
    if (!IsValidStDate(date))
        return "Bad Date";
    return kWeekdayNames[DayOfWeek(date)];
}

TStDate TcalcDateMath::LastDayOfMonth(TStDate date) const { return MonthEnd(date); }

TStDate TcalcDateMath::FirstOfMonth(TStDate date) const
{
    if (!IsValidStDate(date))
        return BadDate;
    const Dmy x = Decode(date);
    return DMYtoStDate(1, x.m, x.y, 0);
}

TStDate TcalcDateMath::FirstOfNextMonth(TStDate date) const { return IncDateTrunc(FirstOfMonth(date), 1, 0); }

TStDate TcalcDateMath::FirstOfPreviousMonth(TStDate date) const
{
    return IncDateTrunc(FirstOfMonth(date), -1, 0);
}

bool TcalcDateMath::IsMonthEnd(TStDate date) const { return OnMonthEnd(date); }

bool TcalcDateMath::IsFebruaryEnd(TStDate date) const
{
    return OnMonthEnd(date) && Decode(date).m == 2;
}

TStDate TcalcDateMath::AddYears(TStDate date, int16_t years) const { return IncDateTrunc(date, 0, years); }

TStDate TcalcDateMath::NextPaymentDate(uint8_t frequency, TStDate date, uint8_t rule, uint8_t weekendAdjust)
{
    if (!IsValidStDate(date))
        return BadDate;
    // Twice-monthly payments move off weekends as monthly ones do (the
    // twice-monthly step reads a moved date as its payment day): a series of
    // the 15th and last day from Friday 15 June 2001 pays on Friday 29 June,
    // not on Saturday the 30th.
    const bool adjusted =
        weekendAdjust != 0 && (IsMonthFrequency(frequency) || frequency == pfTwiceMonthly);
    TStDate base = date;
    if (adjusted) {
        // Step from the unadjusted date. The date this instance produced last
        // is known exactly; otherwise rebuild it from DayOfMonth: in Date's
        // month, or in the next month when the adjustment moved it back to a
        // Friday of the month before.
        if (lastStepped_ != BadDate && Decode(lastStepped_).m == LastMonth &&
            (lastStepped_ == date || WeekendAdjust(lastStepped_, weekendAdjust) == date)) {
            base = lastStepped_;
        } else if (IsMonthFrequency(frequency) && DayOfMonth >= 1 && DayOfMonth <= 31) {
            const Dmy x = Decode(date);
            const TStDate same = ClippedDay(DayOfMonth, x.m, x.y);
            int nm = x.m, ny = x.y;
            NextMonth(nm, ny);
            const TStDate next = ClippedDay(DayOfMonth, nm, ny);
            if (WeekendAdjust(same, weekendAdjust) == date)
                base = same;
            else if (next != BadDate && WeekendAdjust(next, weekendAdjust) == date)
                base = next;
        }
    }
    TStDate stepped;
    switch (frequency) {
    case 2: stepped = base + 7; break;
    case 3: stepped = base + 14; break;
    case 4: stepped = TwiceMonthlyStep(true, base, rule, weekendAdjust); break;
    case 5: stepped = base + 28; break;
    case 6: stepped = StepMonths(base, 1, DayOfMonth); break;
    case 7: stepped = StepMonths(base, 2, DayOfMonth); break;
    case 8: stepped = StepMonths(base, 3, DayOfMonth); break;
    case 9: stepped = StepMonths(base, 6, DayOfMonth); break;
    case 10: stepped = StepMonths(base, 12, DayOfMonth); break;
    default: stepped = base + 1; break;
    }
    if (!IsValidStDate(stepped))
        return BadDate;
    LastMonth = Decode(stepped).m;
    lastStepped_ = stepped;
    return adjusted ? WeekendAdjust(stepped, weekendAdjust) : stepped;
}

TStDate TcalcDateMath::NextMonthEndDate(uint8_t frequency, TStDate date, uint8_t rule, uint8_t weekendAdjust) const
{
    if (!IsValidStDate(date))
        return BadDate;
    TStDate base = date;
    if (weekendAdjust != 0 && IsMonthFrequency(frequency)) {
        // A month end moved forward to the 1st or 2nd belongs to the month before.
        const TStDate previousEnd = date - Decode(date).d;
        if (IsValidStDate(previousEnd) && previousEnd != date &&
            WeekendAdjust(previousEnd, weekendAdjust) == date)
            base = previousEnd;
    }
    TStDate stepped;
    switch (frequency) {
    case 2: stepped = base + 7; break;
    case 3: stepped = base + 14; break;
    case 4: stepped = TwiceMonthlyStep(true, base, rule, weekendAdjust); break;
    case 5: stepped = base + 28; break;
    case 6: stepped = MonthEnd(IncDateTrunc(base, 1, 0)); break;
    case 7: stepped = MonthEnd(IncDateTrunc(base, 2, 0)); break;
    case 8: stepped = MonthEnd(IncDateTrunc(base, 3, 0)); break;
    case 9: stepped = MonthEnd(IncDateTrunc(base, 6, 0)); break;
    case 10: stepped = MonthEnd(IncDateTrunc(base, 0, 1)); break;
    default: stepped = base; break;
    }
    if (!IsValidStDate(stepped))
        return BadDate;
    return weekendAdjust != 0 ? WeekendAdjust(stepped, weekendAdjust) : stepped;
}

TStDate TcalcDateMath::PreviousPaymentDate(uint8_t frequency, TStDate date, uint8_t rule,
                                           uint8_t weekendAdjust) const
{
    if (!IsValidStDate(date))
        return BadDate;
    // The series' date one period back (a daily or unknown step stays put),
    // then moved off a weekend.
    const bool steps = frequency >= pfWeekly && frequency <= pfAnnually;
    const TStDate stepped = steps ? SeriesDateBefore(frequency, date, rule, weekendAdjust) : date;
    if (!IsValidStDate(stepped))
        return BadDate;
    return weekendAdjust != 0 ? WeekendAdjust(stepped, weekendAdjust) : stepped;
}

TStDate TcalcDateMath::SeriesDateBefore(uint8_t frequency, TStDate date, uint8_t rule, uint8_t weekendAdjust) const
{
    if (!IsValidStDate(date))
        return BadDate;
    TStDate before;
    switch (frequency) {
    case 2: before = date - 7; break;
    case 3: before = date - 14; break;
    case 4: before = TwiceMonthlyStep(false, date, rule, weekendAdjust); break;
    case 5: before = date - 28; break;
    case 6: before = StepMonths(date, -1, DayOfMonth); break;
    case 7: before = StepMonths(date, -2, DayOfMonth); break;
    case 8: before = StepMonths(date, -3, DayOfMonth); break;
    case 9: before = StepMonths(date, -6, DayOfMonth); break;
    case 10: before = StepMonths(date, -12, DayOfMonth); break;
    default: before = date - 1; break;
    }
    return IsValidStDate(before) ? before : BadDate;
}

TStDate TcalcDateMath::TwiceMonthlyStep(bool forward, TStDate date, uint8_t rule, uint8_t weekendAdjust) const
{
    if (!IsValidStDate(date))
        return BadDate;
    int weekday = 0, n = 0;
    if (WeekdayRule(rule, weekday, n))
        return forward ? NthWeekdayAfter(date, weekday, n) : NthWeekdayBefore(date, weekday, n);
    if (rule > 2)
        return date;

    // The two payment days of the month: the 1st and the 15th or 16th, or the
    // 15th and the last day.
    const int second = rule == 0 ? 15 : 16;
    Dmy x = Decode(date);
    if (weekendAdjust != 0) {
        // Read a date that weekend adjustment moved off a payment day as that
        // payment day, so the step neither repeats nor skips one.
        int pm = x.m, py = x.y, nm = x.m, ny = x.y;
        PreviousMonth(pm, py);
        NextMonth(nm, ny);
        const TStDate candidates[] = {
            rule == 2 ? DMYtoStDate(15, x.m, x.y, 0) : DMYtoStDate(1, x.m, x.y, 0),
            rule == 2 ? MonthEnd(date) : DMYtoStDate(second, x.m, x.y, 0),
            rule == 2 ? MonthEnd(FirstOfMonth(date) - 1) : DMYtoStDate(1, nm, ny, 0),
            rule == 2 ? BadDate : DMYtoStDate(second, pm, py, 0)};
        for (const TStDate c : candidates) {
            if (IsValidStDate(c) && c != date && WeekendAdjust(c, weekendAdjust) == date) {
                x = Decode(c);
                break;
            }
        }
    }

    int month = x.m, year = x.y;
    if (rule == 2) {
        const int last = DaysInMonth(month, year, 0);
        if (forward) {
            if (x.d == last) {
                NextMonth(month, year);
                return DMYtoStDate(15, month, year, 0);
            }
            return x.d < 15 ? DMYtoStDate(15, month, year, 0) : DMYtoStDate(last, month, year, 0);
        }
        if (x.d > 15)
            return DMYtoStDate(15, month, year, 0);
        PreviousMonth(month, year);
        return DMYtoStDate(DaysInMonth(month, year, 0), month, year, 0);
    }
    if (forward) {
        if (x.d < second)
            return DMYtoStDate(second, month, year, 0);
        NextMonth(month, year);
        return DMYtoStDate(1, month, year, 0);
    }
    if (x.d > second)
        return DMYtoStDate(second, month, year, 0);
    if (x.d > 1)
        return DMYtoStDate(1, month, year, 0);
    PreviousMonth(month, year);
    return DMYtoStDate(second, month, year, 0);
}

TStDate TcalcDateMath::NthWeekdayAfter(TStDate date, int weekday, int n) const
{
    if (weekday < 0 || weekday > 6 || n < 1 || n > 2)
        throw std::invalid_argument("Date math: weekday 0 to 6 and N of 1 or 2 expected.");
    if (!IsValidStDate(date))
        return BadDate;
    const Dmy x = Decode(date);
    for (const int k : {n, n + 2}) {
        const TStDate candidate = NthWeekdayOfMonth(x.m, x.y, weekday, k);
        if (candidate > date)
            return candidate;
    }
    int month = x.m, year = x.y;
    NextMonth(month, year);
    return NthWeekdayOfMonth(month, year, weekday, n);
}

TStDate TcalcDateMath::NthWeekdayBefore(TStDate date, int weekday, int n) const
{
    if (weekday < 0 || weekday > 6 || n < 1 || n > 2)
        throw std::invalid_argument("Date math: weekday 0 to 6 and N of 1 or 2 expected.");
    if (!IsValidStDate(date))
        return BadDate;
    const Dmy x = Decode(date);
    const TStDate first = NthWeekdayOfMonth(x.m, x.y, weekday, n);
    if (first < date) {
        const TStDate third = first + 14;
        return third < date ? third : first;
    }
    int month = x.m, year = x.y;
    PreviousMonth(month, year);
    return NthWeekdayOfMonth(month, year, weekday, n + 2);
}

long double TcalcDateMath::PeriodsAndOddDays(TStDate start, TStDate end, uint8_t frequency)
{
    return CountPeriods(start, end, frequency, kHalfMonths, 0);
}

long double TcalcDateMath::PeriodsAndOddDays(TStDate start, TStDate end, uint8_t frequency, uint8_t rule,
                                             uint8_t weekendAdjust)
{
    return CountPeriods(start, end, frequency, rule, weekendAdjust);
}

long double TcalcDateMath::CountPeriods(TStDate start, TStDate end, uint8_t frequency, int rule,
                                        uint8_t weekendAdjust)
{
    TotalDays = DaysToLastPeriod = OddDays = WholePeriods = 0;
    LastPeriodStart = BadDate;
    if (!IsPaymentFrequency(frequency))
        throw std::invalid_argument("Date math: payment frequency must be 1 to 10.");
    if (frequency == pfTwiceMonthly && rule != kHalfMonths && (rule < 0 || rule > 12))
        throw std::invalid_argument("Date math: twice-monthly rule must be 0 to 12.");
    RequireDate(start);
    RequireDate(end);
    if (start == end)
        return 0.0L;
    if (end < start) {
        const long double result = CountPeriods(end, start, frequency, rule, weekendAdjust);
        TotalDays = -TotalDays;
        OddDays = -OddDays;
        WholePeriods = -WholePeriods;
        DaysToLastPeriod = 0;
        LastPeriodStart = BadDate;
        return -result;
    }

    const int32_t d = end - start;
    const int32_t q = DaysPerPeriod[frequency];
    // Month of Start, for the frequencies counted in months.
    auto startIndex = [start] { return MonthIndex(Decode(start)); };
    int32_t whole = 0;
    TStDate wholeFrom = end; // the first of the whole periods (End when none)
    double part = 0;         // the odd part, in periods
    switch (frequency) {
    case pfDaily:
        LastPeriodStart = end - 1;
        TotalDays = OddDays = WholePeriods = d;
        return d;
    case pfWeekly:
    case pfBiWeekly:
    case pfEvery4Weeks:
        whole = d / q;
        wholeFrom = end - whole * q;
        LastPeriodStart = end - q;
        part = static_cast<double>(wholeFrom - start) / q;
        break;
    case pfTwiceMonthly: {
        // The series before End alternates between its two days of the month:
        // the k-th date back is on the day of the date one period before End
        // (odd k) or on the other day (even k), a month earlier every two steps.
        const TStDate before = rule == kHalfMonths
                                   ? HalfMonthBefore(end)
                                   : TwiceMonthlyStep(false, end, static_cast<uint8_t>(rule), weekendAdjust);
        LastPeriodStart = IsValidStDate(before) ? before : BadDate;
        if (LastPeriodStart != BadDate && LastPeriodStart >= start) {
            Slot own, other;
            if (rule == kHalfMonths) {
                const int day = Decode(end).d;
                own = {day > 15 ? day - 15 : day + 15};
                other = {day};
            } else {
                TwiceMonthlySlots(LastPeriodStart, rule, own, other);
            }
            const int ownIndex = MonthIndex(Decode(LastPeriodStart));
            const int otherIndex = SlotDate(other, ownIndex) < LastPeriodStart ? ownIndex : ownIndex - 1;
            const int from = startIndex();
            TStDate ownFrom, otherFrom;
            const int ownSteps = StepsBackFrom(own, ownIndex, 1, start, from, ownFrom);
            const int otherSteps = StepsBackFrom(other, otherIndex, 1, start, from, otherFrom);
            whole = std::max(2 * ownSteps + 1, 2 * otherSteps + 2);
            wholeFrom = whole % 2 == 1 ? ownFrom : otherFrom;
        }
        // Half a month is 15 days.
        part = (wholeFrom - start) / 15.0;
        break;
    }
    default: {
        // Months on the series' day: DayOfMonth for a date of the series,
        // else End's own day.
        const int32_t k = MonthsPerPeriod[frequency];
        const Dmy e = Decode(end);
        const Slot series{SeriesDay(e, DayOfMonth)};
        const int endIndex = MonthIndex(e);
        const int from = startIndex();
        whole = StepsBackFrom(series, endIndex, k, start, from, wholeFrom);
        LastPeriodStart = whole >= 1 && k == 1 ? (whole == 1 ? wholeFrom : SlotDate(series, endIndex - 1))
                                              : SlotDate(series, endIndex - k);
        // The odd part's full months (fewer than k) and then its days. A
        // period with no whole one in it is measured back from End on End's
        // own day, 30 days a month: on a month-end series with End on the
        // 30th, 1 July to 30 September is two months to 30 July and 29 days,
        // 89 of a quarter's 90 and a day short of it. (Months to the series'
        // 31st would take July's 30 days for a whole month and the short
        // period for a whole one.) Before whole periods the months and days
        // run to the series' date the first of them starts on.
        const Slot partDay = whole == 0 ? Slot{e.d} : series;
        TStDate monthsFrom = wholeFrom;
        const int months = k == 1 ? 0 : StepsBackFrom(partDay, endIndex - whole * k, 1, start, from, monthsFrom);
        part = (30.0 * months + (monthsFrom - start)) / (30.0 * k);
        break;
    }
    }
    if (part > 1)
        part = 1; // a part of a period is at most a period
    WholePeriods = whole;
    OddDays = wholeFrom - start;
    TotalDays = q * WholePeriods + OddDays;
    if (LastPeriodStart != BadDate && LastPeriodStart > start)
        DaysToLastPeriod = LastPeriodStart - start;
    return static_cast<long double>(whole) + part;
}

std::string TcalcDateMath::PeriodLabel(int32_t first, int32_t second, bool padFlag, char padChar,
                                       char sepChar) const
{
    std::string label = std::to_string(first).substr(0, 5);
    label += sepChar;
    if (padFlag && second < 10)
        label += padChar;
    label += std::to_string(second).substr(0, 5);
    return label.substr(0, 8);
}

} // namespace kelro
