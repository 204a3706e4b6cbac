#include "platform/date_spinner.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "platform/entry_fields.h"

namespace kelro {

TDateSpinner::TDateSpinner(const QString& name, TEntryField* field, QWidget* parent)
    : QWidget(parent), field_(field)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(kRepeatDelayMs);
        b->setAutoRepeatInterval(60);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    connect(up_, &QToolButton::pressed, this, [this] { repeats_ = 0; });
    connect(down_, &QToolButton::pressed, this, [this] { repeats_ = 0; });
    connect(up_, &QToolButton::clicked, this, [this] { Pressed(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Pressed(-1); });
}

void TDateSpinner::Pressed(int direction)
{
    ++repeats_;
    Step(direction, repeats_ > kRepeatsBeforeAcceleration ? kAcceleration : 1);
}

void TDateSpinner::Step(int direction, int step)
{
    if (!field_ || field_->isReadOnly() || !field_->isEnabled())
        return;
    const TStDate last = DMYtoStDate(31, 12, MaxYear, 0);
    TStDate d = field_->DateValue();
    if (d == BadDate)
        d = 0;
    long long next = static_cast<long long>(d) + static_cast<long long>(direction) * step;
    const long long span = static_cast<long long>(last) + 1;
    next = ((next % span) + span) % span; // wrap at both ends
    field_->SetDateValue(static_cast<TStDate>(next));
    emit field_->committed();
    emit stepped();
}

} // namespace kelro
