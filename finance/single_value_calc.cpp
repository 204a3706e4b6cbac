#include "finance/single_value_calc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QPushButton>
#include <cmath>

#include "engine/core/masks.h"
#include "finance/single_value_buffer.h"
#include "platform/date_spinner.h"
#include "platform/entry_fields.h"

namespace kelro {

TSingleValueCalc::TSingleValueCalc(std::unique_ptr<TCalcBuffer> buffer, QWidget* owner)
    : TCalcFrame(std::move(buffer), owner)
{
    SetHelpContext(btnCalc, 118);
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetHelpContext(btnClose, 381);
    // Room for the longest amount, date and choice the fields show.
    InputGrid()->setColumnMinimumWidth(1, 170);
    LocalDefaultsGrid()->setColumnMinimumWidth(1, 170);
}

TEntryField* TSingleValueCalc::AddSpinDate(QGridLayout* grid, int row, const char* label, const char* date,
                                           const char* spinner, int epoch, const char* weekday,
                                           TEntryField** weekdayField)
{
    QWidget* parent = grid->parentWidget();
    auto* l = new QLabel(parent);
    l->setObjectName(label);
    auto* box = new QHBoxLayout;
    box->setSpacing(2);
    if (weekday) {
        auto* w = new TSimpleField(weekday, 15, parent);
        w->SetReadOnlyField(true);
        // Display only: clicking it does not take the focus from the date.
        w->setFocusPolicy(Qt::NoFocus);
        w->setMinimumWidth(w->fontMetrics().horizontalAdvance("Wednesday") + 14);
        box->addWidget(w, 1);
        if (weekdayField)
            *weekdayField = w;
    }
    auto* f = new TDateField(date, parent);
    f->SetMask(DateMask());
    f->setMinimumWidth(f->fontMetrics().horizontalAdvance("00/00/0000") + 14);
    if (epoch)
        f->SetEpoch(epoch);
    l->setBuddy(f);
    box->addWidget(f, 1);
    box->addWidget(new TDateSpinner(spinner, f, parent));
    grid->addWidget(l, row, 0);
    grid->addLayout(box, row, 1);
    return f;
}

void TSingleValueCalc::HoldDaysToTheCalendar(TEntryField* days, TEntryField* start, TEntryField* end)
{
    days->SetTypedCheck([days, start, end](long double count) -> QString {
        if (count == 0 || std::fabs(count) > 999999)
            return {};
        const bool back = count < 0;
        TEntryField* from = back ? end : start;
        TEntryField* moved = back ? start : end;
        const TStDate base = from->DateValue();
        if (base == BadDate || ShiftedDate(base, static_cast<int32_t>(count)) != BadDate)
            return {};
        QString caption = BuddyCaption(moved);
        while (caption.endsWith('?'))
            caption.chop(1);
        return QString("The %1 would be %2 days %3 %4, %5 the calendar holds: the date must be between %6 and %7.")
            .arg(caption, days->TextFor(std::fabs(count)), back ? "before" : "after", from->TextForDate(base),
                 back ? "before the first day" : "past the last day", moved->TextForDate(0),
                 moved->TextForDate(MaxDate));
    });
}

std::optional<int32_t> TSingleValueCalc::TypedDays(const QString& text)
{
    const auto v = ParseThroughMask(text.toStdString());
    if (!v || *v > 999999 || *v < -999999)
        return std::nullopt;
    return static_cast<int32_t>(*v);
}

} // namespace kelro
