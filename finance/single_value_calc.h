#pragma once
// What the windows of the five single-value finance calculators share beyond
// the frame: the help contexts of their buttons and the date rows with
// up-down spinners.
#include <memory>
#include <optional>

#include "shell/calc_frame.h"

class QGridLayout;
class QString;

namespace kelro {

class TEntryField;

class TSingleValueCalc : public TCalcFrame {
    Q_OBJECT
public:
    TSingleValueCalc(std::unique_ptr<TCalcBuffer> buffer, QWidget* owner);

protected:
    // A date row: the label, the date field (date mask, its own epoch when
    // given) and its up-down spinner; with weekday, a display-only weekday
    // field before the date.
    TEntryField* AddSpinDate(QGridLayout* grid, int row, const char* label, const char* date, const char* spinner,
                             int epoch = 0, const char* weekday = nullptr, TEntryField** weekdayField = nullptr);
    // The number a days field holds while it is being typed, or nullopt
    // while the text is not yet a number the field takes.
    static std::optional<int32_t> TypedDays(const QString& text);
    // Holds a days field to counts whose date the calendar holds: a count
    // moves the end date on from the start date (a negative one the start
    // date back from the end date), and a key or paste that would take that
    // date off the calendar is refused where it is typed, naming the range,
    // so the date shown is always the one the count gives.
    static void HoldDaysToTheCalendar(TEntryField* days, TEntryField* start, TEntryField* end);
};

} // namespace kelro
