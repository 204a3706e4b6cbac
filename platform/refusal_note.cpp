#include "platform/refusal_note.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <limits>
#include <optional>
#include <vector>

namespace kelro {

namespace {

constexpr const char* kNoteName = "kelroRefusalNote";
constexpr const char* kStatusWatchName = "kelroStatusRefusal";
// Room kept between the note and the window's edge or what it stands beside.
constexpr int kGap = 2;
// A place's weight is its distance from the field in pixels, and more. The
// note stands above the field where it can, lined up with its left edge;
// else below it, else beside it; a place off both the field's columns and
// its rows reads as another row's, and one with a control between it and
// the field as that control's. It stands over the field's own caption (the
// user reads it to correct the field) only where the window has no other
// room, and over other text only where no place free of text is near: over
// another control's caption (which tells what that control is) last; over
// figures shown (a result's read-only field, which the Tab key passes by)
// only where nothing else will do; and on one line where it can.
constexpr double kBelow = 8;
constexpr double kBeside = 16;
constexpr double kAskew = 40;
constexpr double kOffAlignment = 0.1;
constexpr double kAcross = 60;
constexpr double kOverText = 50;
constexpr double kOverCaption = 100;
constexpr double kOverFigures = 120;
constexpr double kPerLine = 12;

QRect RectIn(const QWidget* w, const QWidget* window)
{
    if (w == window)
        return window->rect();
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    // What scrolls out of a parent's view is not there to cover.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

// Where a label's text stands: a caption is mostly narrower and lower than
// the row it stands in.
QRect TextRectIn(const QLabel* label, const QWidget* window)
{
    const QRect shown = RectIn(label, window);
    if (label->wordWrap() || label->text().isEmpty())
        return shown;
    const QRect text = label->style()->itemTextRect(label->fontMetrics(), label->contentsRect(), label->alignment(),
                                                    label->isEnabled(), label->text());
    return text.translated(label->mapTo(window, QPoint(0, 0))) & shown;
}

// What a user types in, chooses from or clicks, or reads a list in.
bool IsControl(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w) ||
        qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QMenuBar*>(w) ||
        qobject_cast<const QStatusBar*>(w))
        return true;
    // A control of a kind of its own: it takes the focus and holds no other
    // widget (a container that takes the focus, such as a page control,
    // holds its controls).
    if (w->focusPolicy() == Qt::NoFocus)
        return false;
    for (const QObject* child : w->children())
        if (child->isWidgetType())
            return false;
    return true;
}

struct WindowLayout {
    std::vector<QRect> Controls;
    std::vector<QRect> OwnCaption;
    std::vector<QRect> Captions;
    std::vector<QRect> Texts;
    std::vector<QRect> Figures;
};

WindowLayout LayoutOf(const QWidget* window, const QWidget* note, const QWidget* field)
{
    WindowLayout l;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w == note || !w->isVisible() || w->window() != window)
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (!label->text().isEmpty() || !label->pixmap().isNull())
                (!label->buddy() ? l.Texts : label->buddy() == field ? l.OwnCaption : l.Captions)
                    .push_back(TextRectIn(label, window));
        } else if (const auto* box = qobject_cast<const QGroupBox*>(w); box && !box->title().isEmpty()) {
            const QRect r = RectIn(w, window);
            const QFontMetrics fm(box->font());
            l.Texts.push_back(QRect(r.topLeft(), QSize(fm.horizontalAdvance(box->title()) + 16, fm.height())) & r);
        }
        if (const auto* edit = qobject_cast<const QLineEdit*>(w); edit && edit->isReadOnly())
            l.Figures.push_back(RectIn(w, window));
        else if (IsControl(w))
            l.Controls.push_back(RectIn(w, window));
    }
    for (auto* rects : {&l.Controls, &l.OwnCaption, &l.Captions, &l.Texts, &l.Figures})
        rects->erase(std::remove_if(rects->begin(), rects->end(), [](const QRect& r) { return r.isEmpty(); }),
                     rects->end());
    return l;
}

// The span two ranges share, or where they do not meet, the gap between
// them (empty where they touch).
std::pair<int, int> Between(int low1, int high1, int low2, int high2)
{
    const int low = std::max(low1, low2), high = std::min(high1, high2);
    if (low <= high)
        return {low, high};
    return {high + 1, low - 1};
}

double Weight(const QRect& place, const QRect& field)
{
    const int dx = std::max({0, field.left() - place.right() - 1, place.left() - field.right() - 1});
    const int dy = std::max({0, field.top() - place.bottom() - 1, place.top() - field.bottom() - 1});
    const bool sameColumns = place.left() <= field.right() && field.left() <= place.right();
    const bool sameRows = place.top() <= field.bottom() && field.top() <= place.bottom();
    if (sameColumns) {
        const double weight = dy + kOffAlignment * std::abs(place.left() - field.left());
        return place.bottom() < field.top() ? weight : weight + kBelow;
    }
    if (sameRows)
        return dx + kBeside + kOffAlignment * std::abs(place.center().y() - field.center().y());
    return std::hypot(dx, dy) + kAskew;
}

bool Meets(const QRect& place, const std::vector<QRect>& rects)
{
    const QRect spaced = place.adjusted(-1, -1, 1, 1);
    return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return spaced.intersects(r); });
}

struct Placed {
    QRect Rect;
    double Weight = std::numeric_limits<double>::infinity();
};

// The place of the given size inside area of least weight that meets no
// control, nor the field's own caption unless overOwnCaption. A free place touches the field, the area's edge or a control or
// text (else it could move nearer), so those edges are the places tried.
std::optional<Placed> FreePlace(const QRect& area, const QRect& field, QSize size, const WindowLayout& l,
                                bool overOwnCaption)
{
    if (size.width() > area.width() || size.height() > area.height())
        return std::nullopt;
    std::vector<int> xs{field.left(), field.right() + 1 - size.width(), field.right() + 1 + kGap,
                        field.left() - kGap - size.width(), area.left(), area.right() + 1 - size.width()};
    std::vector<int> ys{field.top() - kGap - size.height(), field.bottom() + 1 + kGap,
                        field.center().y() - size.height() / 2, area.top(), area.bottom() + 1 - size.height()};
    for (const auto* rects : {&l.Controls, &l.OwnCaption, &l.Captions, &l.Texts, &l.Figures}) {
        for (const QRect& r : *rects) {
            xs.push_back(r.right() + 1 + kGap);
            xs.push_back(r.left() - kGap - size.width());
            ys.push_back(r.bottom() + 1 + kGap);
            ys.push_back(r.top() - kGap - size.height());
        }
    }
    const auto settle = [](std::vector<int>& v, int low, int high) {
        for (int& x : v)
            x = std::clamp(x, low, high);
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    settle(xs, area.left(), area.right() + 1 - size.width());
    settle(ys, area.top(), area.bottom() + 1 - size.height());

    std::vector<Placed> places;
    places.reserve(xs.size() * ys.size());
    for (const int x : xs)
        for (const int y : ys) {
            const QRect r(QPoint(x, y), size);
            places.push_back({r, Weight(r, field)});
        }
    std::sort(places.begin(), places.end(), [](const Placed& a, const Placed& b) { return a.Weight < b.Weight; });
    std::optional<Placed> best;
    for (const Placed& p : places) {
        if (best && p.Weight >= best->Weight)
            break;
        if (Meets(p.Rect, l.Controls) || (!overOwnCaption && Meets(p.Rect, l.OwnCaption)))
            continue;
        // What lies between the note and the field: straight across where
        // they share rows or columns, else all the box round both.
        const auto [left, right] = Between(p.Rect.left(), p.Rect.right(), field.left(), field.right());
        const auto [top, bottom] = Between(p.Rect.top(), p.Rect.bottom(), field.top(), field.bottom());
        const bool straight = (p.Rect.left() <= field.right() && field.left() <= p.Rect.right()) ||
                              (p.Rect.top() <= field.bottom() && field.top() <= p.Rect.bottom());
        const QRect between = straight ? QRect(QPoint(left, top), QPoint(right, bottom)) : (p.Rect | field);
        const auto crosses = [&](const std::vector<QRect>& rects) {
            return std::any_of(rects.begin(), rects.end(),
                               [&](const QRect& r) { return r != field && r.intersects(between); });
        };
        const double weight = p.Weight + (crosses(l.Controls) || crosses(l.Figures) ? kAcross : 0) +
                              (Meets(p.Rect, l.Captions) ? kOverCaption : 0) +
                              (Meets(p.Rect, l.Texts) ? kOverText : 0) + (Meets(p.Rect, l.Figures) ? kOverFigures : 0);
        if (!best || weight < best->Weight)
            best = Placed{p.Rect, weight};
    }
    return best;
}

// Calls its action once at the user's next key or click in a window (not
// the one under way when it is armed: the key or click the refusal came
// with, Tab or a press on OK, is still on its way), or when the window hides.
class TNextUserAction : public QObject {
public:
    explicit TNextUserAction(QObject* parent) : QObject(parent) {}

    void Arm(const QWidget* window, std::function<void()> action)
    {
        window_ = window;
        action_ = std::move(action);
        armed_ = false;
        const int said = ++said_;
        QTimer::singleShot(0, this, [this, said] {
            if (said == said_)
                armed_ = true;
        });
        qApp->installEventFilter(this);
    }

    void Disarm()
    {
        qApp->removeEventFilter(this);
        armed_ = false;
        window_ = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Hide) {
            Fire();
            return false;
        }
        if (!armed_ || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent*>(event)->key()) {
            // A modifier alone is the start of a key (Shift+Tab), not one.
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_AltGr:
            case Qt::Key_Meta: break;
            default: Fire(); break;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: Fire(); break;
        default: break;
        }
        return false;
    }

private:
    void Fire()
    {
        Disarm();
        // The action may end this object's owner.
        if (auto action = std::exchange(action_, {}))
            action();
    }

    const QWidget* window_ = nullptr;
    std::function<void()> action_;
    bool armed_ = false;
    int said_ = 0;
};

class TRefusalNote : public QLabel {
public:
    explicit TRefusalNote(QWidget* window) : QLabel(window), watch_(new TNextUserAction(this))
    {
        setObjectName(kNoteName);
        // A click on what lies under the note reaches it: the note never
        // takes a click meant for a button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setTextFormat(Qt::PlainText);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::ToolTipBase);
        setForegroundRole(QPalette::ToolTipText);
        setFrameShape(QFrame::Box);
        setMargin(2);
        hide();
    }

    const QWidget* Field() const { return field_; }

    void Say(QWidget* field, const QString& why)
    {
        field_ = field;
        setText(why);
        Place();
        raise();
        show();
        watch_->Arm(parentWidget(), [this] { Withdraw(); });
    }

    void Withdraw()
    {
        watch_->Disarm();
        field_ = nullptr;
        hide();
    }

private:
    void Place()
    {
        QWidget* window = parentWidget();
        const QRect area = window->rect().adjusted(kGap, kGap, -kGap, -kGap);
        const QRect field = field_ ? RectIn(field_, window) : QRect();
        WindowLayout layout = LayoutOf(window, this, field_);
        // The field stays in view: the user corrects it next.
        layout.Controls.push_back(field);
        // On one line as wide as the reason needs, or wrapped to the field's
        // width or to half its own, where that finds a better place.
        setWordWrap(false);
        const QSize line = sizeHint();
        const int lineHeight = line.height();
        setWordWrap(true);
        std::optional<Placed> best;
        int bestWidth = 0;
        // Over the field's own caption only in a window too small for the
        // reason anywhere else (a one-field dialog), where the field itself
        // would be covered otherwise.
        for (const bool overOwnCaption : {false, true}) {
            for (const int width : {line.width(), field.width(), line.width() * 2 / 3, line.width() / 2}) {
                const int w = std::min(width, area.width());
                if (w < 60 || (w >= line.width() && width != line.width()))
                    continue;
                const QSize size = w >= line.width() ? line : QSize(w, heightForWidth(w));
                std::optional<Placed> place = FreePlace(area, field, size, layout, overOwnCaption);
                if (!place)
                    continue;
                place->Weight += kPerLine * (size.height() - lineHeight) / std::max(1, fontMetrics().lineSpacing());
                if (!best || place->Weight < best->Weight) {
                    best = place;
                    bestWidth = w;
                }
            }
            if (best)
                break;
        }
        setWordWrap(bestWidth > 0 && bestWidth < line.width());
        if (!best) {
            // No free place in the window at all: above the field as near as
            // the window allows. It covers something, but lets every click
            // through.
            const int width = std::min(line.width(), window->width());
            setWordWrap(width < line.width());
            const QSize size = width < line.width() ? QSize(width, heightForWidth(width)) : line;
            QRect r(QPoint(field.left(), field.top() - kGap - size.height()), size);
            r.moveLeft(std::clamp(r.left(), 0, std::max(0, window->width() - r.width())));
            r.moveTop(std::clamp(r.top(), 0, std::max(0, window->height() - r.height())));
            best = Placed{r, 0};
        }
        setGeometry(best->Rect);
    }

    QPointer<QWidget> field_;
    TNextUserAction* watch_;
};

TRefusalNote* NoteOf(const QWidget* window)
{
    if (!window)
        return nullptr;
    return dynamic_cast<TRefusalNote*>(window->findChild<QLabel*>(kNoteName, Qt::FindDirectChildrenOnly));
}

} // namespace

void ShowRefusal(QWidget* field, const QString& why)
{
    if (!field)
        return;
    QWidget* window = field->window();
    // A window not on the screen is being filled by the program: no one is
    // there to read it.
    if (!window->isVisible())
        return;
    TRefusalNote* note = NoteOf(window);
    if (!note)
        note = new TRefusalNote(window);
    note->Say(field, why);
}

void WithdrawRefusal(const QWidget* field)
{
    if (!field)
        return;
    if (TRefusalNote* note = NoteOf(field->window()); note && note->Field() == field)
        note->Withdraw();
}

void ShowRefusalInStatusBar(QStatusBar* bar, const QString& why)
{
    if (!bar)
        return;
    bar->showMessage(why);
    // Found by name: the watch has no meta-object of its own to cast by.
    auto* watch =
        dynamic_cast<TNextUserAction*>(bar->findChild<QObject*>(kStatusWatchName, Qt::FindDirectChildrenOnly));
    if (!watch) {
        watch = new TNextUserAction(bar);
        watch->setObjectName(kStatusWatchName);
    }
    const QPointer<QStatusBar> shown(bar);
    watch->Arm(bar->window(), [shown, why] {
        // Only this reason: a message the window put there since stays.
        if (shown && shown->currentMessage() == why)
            shown->clearMessage();
    });
}

const QLabel* ShownRefusal(const QWidget* window)
{
    const TRefusalNote* note = NoteOf(window);
    return note && note->isVisible() ? note : nullptr;
}

} // namespace kelro
