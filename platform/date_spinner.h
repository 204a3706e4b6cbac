#pragma once
// Up-down arrows beside a date field: one day a click; held down they
// repeat after half a second and, after a while, step five days at a time.
// Past the last date they wrap to the first and back.
#include <QWidget>

class QToolButton;

namespace kelro {

class TEntryField;

class TDateSpinner : public QWidget {
    Q_OBJECT
public:
    TDateSpinner(const QString& name, TEntryField* field, QWidget* parent = nullptr);

    TEntryField* Field() const { return field_; }
    // One step up (+1) or down (-1) of size step, as a click does.
    void Step(int direction, int step = 1);

    static constexpr int kRepeatDelayMs = 500;
    static constexpr int kAcceleration = 5;
    // Repeats before the step grows to kAcceleration days.
    static constexpr int kRepeatsBeforeAcceleration = 10;

signals:
    // The field's date was stepped: a change of the user's.
    void stepped();

private:
    void Pressed(int direction);
    TEntryField* field_;
    QToolButton* up_;
    QToolButton* down_;
    int repeats_ = 0;
};

} // namespace kelro
