#include "platform/entry_fields.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPalette>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/masks.h"
#include "engine/core/text_format.h"
#include "platform/refusal_note.h"

namespace kelro {

namespace {

// 'i' marks an integer digit position in the field pictures; the engine's
// mask routines know it as '#'.
std::string EngineMask(std::string mask)
{
    for (auto& c : mask)
        if (c == 'i')
            c = '#';
    return mask;
}

TStDate LastDate() { return DMYtoStDate(31, 12, MaxYear, 0); }

void TypeLimits(FieldType type, long double& low, long double& high)
{
    switch (type) {
    case FieldType::Double:
        low = -std::numeric_limits<double>::max();
        high = std::numeric_limits<double>::max();
        break;
    case FieldType::Extended:
        low = -std::numeric_limits<long double>::max();
        high = std::numeric_limits<long double>::max();
        break;
    case FieldType::Single:
        low = -std::numeric_limits<float>::max();
        high = std::numeric_limits<float>::max();
        break;
    case FieldType::Integer: low = INT16_MIN; high = INT16_MAX; break;
    case FieldType::LongInt: low = INT32_MIN; high = INT32_MAX; break;
    case FieldType::Word: low = 0; high = UINT16_MAX; break;
    case FieldType::ShortInt: low = INT8_MIN; high = INT8_MAX; break;
    case FieldType::Date: low = 0; high = LastDate(); break;
    case FieldType::YesNo:
    case FieldType::String: low = 0; high = 0; break;
    }
}

bool IsIntegerType(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::LongInt || type == FieldType::Word ||
           type == FieldType::ShortInt;
}

QString Number(long double v)
{
    // Limits are shown without noise: whole numbers as integers.
    if (std::fabs(v) < 1e15L && v == std::floor(v))
        return QString::number(static_cast<long long>(v));
    return QString::number(static_cast<double>(v), 'g', 12);
}

struct NumberCheck {
    QValidator::State State = QValidator::Acceptable;
    QString Why;
};

NumberCheck Refused(const QString& why) { return {QValidator::Invalid, why}; }

// Checks text against the shape of a number as a picture takes it: a sign
// or "(" and the currency symbol first, then digits with thousands
// separators, a point and decimals, and ")", "%" or the currency symbol
// last. While the user
// types (typing true) the decimals are held to the picture too; a finished
// text with more decimals is rounded to them instead.
NumberCheck CheckNumberText(const QString& text, const NumberRoom& room, bool typing)
{
    enum class Part { Lead, Integer, Fraction, Tail } part = Part::Lead;
    bool sign = false, parenthesis = false, closed = false, anyDigit = false;
    int integerDigits = 0, decimals = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (part == Part::Integer || part == Part::Fraction) part = Part::Tail;
        } else if (c == '-' || c == '+' || c == '(') {
            if (part != Part::Lead || sign) return Refused("A sign can stand only before the number.");
            sign = true;
            parenthesis = c == '(';
        } else if (c == '$') {
            // Before the number, or after it where the country puts it there.
            if (part != Part::Lead) part = Part::Tail;
        } else if (c.isDigit()) {
            if (part == Part::Tail) return Refused("Digits cannot follow the end of the number.");
            if (part == Part::Lead) part = Part::Integer;
            anyDigit = true;
            if (part == Part::Fraction) ++decimals;
            else if (integerDigits > 0 || c != '0') ++integerDigits;  // leading zeros take no room
        } else if (c == ',') {
            if (part != Part::Integer) return Refused("A thousands separator can stand only between digits.");
        } else if (c == '.') {
            if (room.Decimals == 0 && typing) return Refused("This field takes whole numbers only.");
            if (part == Part::Fraction || part == Part::Tail) return Refused("A number has one decimal point.");
            part = Part::Fraction;
        } else if (c == ')') {
            if (!parenthesis || closed) return Refused("\")\" closes only an opening \"(\".");
            closed = true;
            part = Part::Tail;
        } else if (c == '%') {
            part = Part::Tail;
        } else {
            return Refused(QString("\"%1\" cannot be part of a number.").arg(c));
        }
    }
    if (room.IntegerDigits >= 0 && integerDigits > room.IntegerDigits)
        return Refused(room.IntegerDigits == 0
                           ? QString("This field takes no digits before the decimal point.")
                           : QString("This field takes at most %1 digit%2 before the decimal point.")
                                 .arg(room.IntegerDigits)
                                 .arg(room.IntegerDigits == 1 ? "" : "s"));
    if (typing && decimals > room.Decimals)
        return Refused(QString("This field takes at most %1 decimal%2.").arg(room.Decimals).arg(room.Decimals == 1 ? "" : "s"));
    // A sign, symbol or "(" alone, or an open "(", is a number still being typed.
    if ((!anyDigit && !text.trimmed().isEmpty()) || (parenthesis && !closed))
        return {QValidator::Intermediate, QString("\"%1\" is not a valid number.").arg(text.trimmed())};
    return {};
}

// Refuses, key by key, what the field's picture cannot hold, and keeps the
// reason for the field to show.
class TNumberValidator : public QValidator {
public:
    explicit TNumberValidator(TEntryField* field) : QValidator(field), field_(field) {}
    State validate(QString& input, int&) const override
    {
        const NumberCheck check = CheckNumberText(input, field_->Room(), true);
        why_ = check.Why;
        if (check.State == Acceptable && field_->UserEditing() && field_->TypedNumberCheck()) {
            if (const auto value = ParseThroughMask(input.trimmed().toStdString())) {
                why_ = field_->TypedNumberCheck()(*value);
                if (!why_.isEmpty())
                    return Invalid;
            }
        }
        return check.State;
    }
    const QString& Why() const { return why_; }

private:
    TEntryField* field_;
    mutable QString why_;
};

// A date takes digits and the separators of its picture.
class TDateValidator : public QValidator {
public:
    explicit TDateValidator(TEntryField* field) : QValidator(field), field_(field) {}
    State validate(QString& input, int&) const override
    {
        const std::string mask = field_->Mask().empty() ? "mm/dd/yyyy" : field_->Mask();
        for (const QChar c : input) {
            const bool separator = !c.isLetterOrNumber() && QString::fromStdString(mask).contains(c);
            if (!c.isDigit() && !c.isSpace() && !separator) {
                why_ = QString("\"%1\" cannot be part of a date (%2).").arg(c).arg(QString::fromStdString(mask));
                return Invalid;
            }
        }
        return Acceptable;
    }
    const QString& Why() const { return why_; }

private:
    TEntryField* field_;
    mutable QString why_;
};

// A yes/no field holds one letter. Whatever the user puts in (a key, a
// paste by keys or by the context menu, a drop, a composed text) is an
// answer that replaces the letter, or is refused whole: "N" with a "Y"
// pasted beside it would otherwise read as No. Text the program puts in is
// the field's own and passes.
class TYesNoValidator : public QValidator, public TRefusalReason {
public:
    explicit TYesNoValidator(TEntryField* field) : QValidator(field), field_(field), before_(field->text())
    {
        // The text before an edit, to tell what the edit brought in.
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
    }
    State validate(QString& input, int& pos) const override
    {
        why_.clear();
        if (!field_->UserEditing())
            return Acceptable;
        // What came in: the text less what it shares with the text before
        // at its start and its end.
        const qsizetype shorter = std::min(input.size(), before_.size());
        qsizetype head = 0;
        while (head < shorter && input[head] == before_[head])
            ++head;
        qsizetype tail = 0;
        while (head + tail < shorter && input[input.size() - 1 - tail] == before_[before_.size() - 1 - tail])
            ++tail;
        const QString added = input.mid(head, input.size() - head - tail);
        // Only taken away (a delete): an empty field reads No.
        if (added.isEmpty())
            return Acceptable;
        const QString answer = added.trimmed().toUpper();
        if (answer == "Y" || answer == "T" || answer == "1" || answer == "YES" || answer == "TRUE")
            input = "Y";
        else if (answer == "N" || answer == "F" || answer == "0" || answer == "NO" || answer == "FALSE")
            input = "N";
        else {
            why_ = QString("\"%1\" is not Y or N.").arg(Shortened(added.trimmed().isEmpty() ? added : added.trimmed()));
            return Invalid;
        }
        pos = 1;
        return Acceptable;
    }
    QString Why() const override { return why_; }

private:
    // A long paste is named by its start, on one line.
    static QString Shortened(QString text)
    {
        text.replace(QRegularExpression("[\\r\\n\\t]+"), " ");
        constexpr qsizetype kShown = 20;
        return text.size() > kShown ? text.left(kShown) + "..." : text;
    }

    TEntryField* field_;
    QString before_;
    mutable QString why_;
};

} // namespace

QString BuddyCaption(const QWidget* field)
{
    for (const QLabel* l : field->window()->findChildren<QLabel*>()) {
        if (l->buddy() != field)
            continue;
        QString caption = l->text();
        caption.replace(QRegularExpression("&(.)"), "\\1");  // "&&" shows "&"
        caption = caption.trimmed();
        while (caption.endsWith(':'))
            caption.chop(1);
        return caption.trimmed();
    }
    return {};
}

bool IsControlLetter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::optional<char32_t> NewControlLetter(const QString& before, const QString& after)
{
    std::vector<char32_t> held;
    for (const char32_t c : before.toUcs4())
        if (IsControlLetter(c))
            held.push_back(c);
    for (const char32_t c : after.toUcs4()) {
        if (!IsControlLetter(c))
            continue;
        const auto at = std::find(held.begin(), held.end(), c);
        if (at == held.end())
            return c;
        held.erase(at);
    }
    return std::nullopt;
}

QString ControlLetterRefusal(const QString& caption, char32_t c)
{
    const QString code = QString::number(uint(c), 16).toUpper().rightJustified(4, '0');
    return (caption.isEmpty() ? QString("This field") : caption) + " cannot hold the control character U+" + code +
           ", which other programs refuse in the tables.";
}

bool IsNumericType(FieldType type)
{
    return type != FieldType::Date && type != FieldType::YesNo && type != FieldType::String;
}

const char* FieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Double: return "double";
    case FieldType::Extended: return "extended";
    case FieldType::Single: return "single";
    case FieldType::Integer: return "integer";
    case FieldType::LongInt: return "long integer";
    case FieldType::Word: return "word";
    case FieldType::ShortInt: return "short integer";
    case FieldType::Date: return "date";
    case FieldType::YesNo: return "yes/no";
    case FieldType::String: return "string";
    }
    return "?";
}

TEntryField::TEntryField(const QString& name, FieldType type, QWidget* parent) : QLineEdit(parent), type_(type)
{
    setObjectName(name);
    TypeLimits(type, low_, high_);
    if (IsIntegerType(type))
        decimals_ = 0;
    if (IsNumericType(type))
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, [this] { edited_ = true; });
    if (IsNumericType(type))
        setValidator(new TNumberValidator(this));
    else if (type == FieldType::Date)
        setValidator(new TDateValidator(this));
    else if (type == FieldType::YesNo)
        setValidator(new TYesNoValidator(this));
    // What the program shows is the start of the user's edits: letters it
    // held (a row read) are the user's to keep, not to add.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (userEditing_ == 0)
            programText_ = text;
    });
    // A key the field cannot take is refused where the user types it.
    connect(this, &QLineEdit::inputRejected, this, [this] { KeyRefused(); });
    Show();
}

NumberRoom TEntryField::Room() const
{
    NumberRoom room;
    room.Decimals = DecimalsShown();
    if (!mask_.empty())
        room.IntegerDigits = ShapeOf(EngineMask(mask_)).IntegerDigits;
    return room;
}

void TEntryField::KeyRefused()
{
    // Only the user's own typing, pasting or dropping is answered; text the
    // program puts in is checked when it is taken over.
    if (userEditing_ == 0 || showing_)
        return;
    QString why;
    if (const auto* v = dynamic_cast<const TNumberValidator*>(validator()))
        why = v->Why();
    else if (const auto* d = dynamic_cast<const TDateValidator*>(validator()))
        why = d->Why();
    else if (const auto* r = dynamic_cast<const TRefusalReason*>(validator()); r && !r->Why().isEmpty())
        why = r->Why();
    else if (maxLength() > 0 && text().size() >= maxLength())
        why = QString("This field holds at most %1 character%2.").arg(maxLength()).arg(maxLength() == 1 ? "" : "s");
    else
        why = "That character does not fit this field.";
    Refuse(why);
}

void TEntryField::Refuse(const QString& why)
{
    QApplication::beep();
    // Beside the field, where the user is looking, in dialogs and
    // calculators alike; it stays when the focus moves on.
    ShowRefusal(this, why);
    saidWhy_ = true;
    emit invalidEntry(why);
}

void TEntryField::SetMask(const std::string& mask)
{
    mask_ = mask;
    if (type_ == FieldType::String && !mask.empty())
        setMaxLength(static_cast<int>(mask.size()));
    Show();
}

void TEntryField::SetDecimals(int decimals)
{
    decimals_ = IsIntegerType(type_) ? 0 : std::max(0, decimals);
    Show();
}

void TEntryField::SetRange(long double low, long double high)
{
    long double typeLow, typeHigh;
    TypeLimits(type_, typeLow, typeHigh);
    low_ = std::max(low, typeLow);
    high_ = std::min(high, typeHigh);
}

void TEntryField::SetReadOnlyField(bool on)
{
    setReadOnly(on);
    setFocusPolicy(on ? Qt::ClickFocus : Qt::StrongFocus);
    // Results look like the window around them, so they are not taken for
    // inputs.
    QPalette p = palette();
    p.setColor(QPalette::Base, on ? p.color(QPalette::Window) : QApplication::palette(this).color(QPalette::Base));
    setPalette(p);
}

int TEntryField::DecimalsShown() const
{
    if (IsIntegerType(type_))
        return 0;
    if (!mask_.empty())
        return ShapeOf(EngineMask(mask_)).Decimals;
    return decimals_;
}

long double TEntryField::Rounded(long double value) const
{
    const int d = DecimalsShown();
    const long double scale = std::pow(10.0L, d);
    const long double scaled = value * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1e30L)
        return value;
    return std::round(scaled) / scale;
}

QString TEntryField::TextFor(long double value) const
{
    if (!mask_.empty() && std::isfinite(value)) {
        // Money below zero reads "($1,234.56)", as reports and the clipboard
        // show it; other numbers keep their minus sign.
        const std::string mask = EngineMask(mask_);
        const bool money = mask_.find_first_of("$Cc") != std::string::npos;
        const bool negative = value < 0 && Rounded(value) != 0;
        const long double shown = money && negative ? -value : value;
        const auto withSign = [&](const std::string& text) {
            return money && negative ? "(" + QString::fromStdString(text) + ")" : QString::fromStdString(text);
        };
        if (auto text = FormatThroughMask(shown, mask, "$"))
            return withSign(*text);
        // More digits than the picture holds (a result the engine let
        // through): shown whole where the field, as wide as it is laid out
        // with its font, holds the figure; elsewhere the field says the
        // figure does not fit, as a spreadsheet cell does, with its sign,
        // rather than show some of its digits. Copy gives the whole figure.
        if (HasItsWidth()) {
            if (auto text = FormatPastMask(shown, mask, "$"); text && ShowsWhole(withSign(*text)))
                return withSign(*text);
        }
        const auto width = std::count_if(mask.begin(), mask.end(), [](char c) { return std::strchr("#9,.", c); });
        const QString fill(static_cast<int>(std::max<std::ptrdiff_t>(width, 3)), QChar('#'));
        if (!negative)
            return fill;
        return money ? "(" + fill + ")" : "-" + fill;
    }
    return QString::fromStdString(FormatFixed(value, DecimalsShown(), false));
}

bool TEntryField::HasItsWidth() const { return isVisible() || testAttribute(Qt::WA_Resized); }

bool TEntryField::ShowsWhole(const QString& text) const
{
    // The room QLineEdit draws its text in: its contents less the text
    // margins and its own margin of 2 pixels a side. A text wider than that
    // scrolls, so that some of its digits are not seen.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    constexpr int kLineEditMargin = 2;
    const int room = contents.width() - 2 * kLineEditMargin;
    // Qt counts a pixel more than the text's advance, and the cursor's.
    return qRound(QFontMetricsF(font()).horizontalAdvance(text)) + 2 <= room;
}

void TEntryField::Refit()
{
    // Only the value's text as this field showed it follows the width: what
    // the user typed or was refused, or a text put in by other means (a
    // blank cell's empty editor), stays as it is.
    if (!IsNumericType(type_) || mask_.empty() || Modified() || refusedShown_ || text() != valueText_)
        return;
    const QString fitted = TextFor(number_);
    if (fitted == valueText_)
        return;
    showing_ = true;
    setText(fitted);
    valueText_ = fitted;
    showing_ = false;
}

void TEntryField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    Refit();
}

void TEntryField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Refit();
}

QString TEntryField::TextForDate(TStDate date) const
{
    if (date == BadDate || date < 0)
        return {};
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    std::string mask = mask_.empty() ? "mm/dd/yyyy" : mask_;
    QString out;
    for (size_t i = 0; i < mask.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mask[i])));
        size_t run = 1;
        while (i + run < mask.size() && std::tolower(static_cast<unsigned char>(mask[i + run])) == c)
            ++run;
        if (c == 'm')
            out += QString("%1").arg(m, static_cast<int>(std::max<size_t>(run, 2)), 10, QChar('0'));
        else if (c == 'd')
            out += QString("%1").arg(d, static_cast<int>(std::max<size_t>(run, 2)), 10, QChar('0'));
        else if (c == 'y')
            out += run <= 2 ? QString("%1").arg(y % 100, 2, 10, QChar('0')) : QString::number(y);
        else
            out += QString(run, QChar(mask[i]));
        i += run;
    }
    return out;
}

void TEntryField::Show()
{
    // A new text: what was said of the one before no longer holds.
    if (saidWhy_) {
        WithdrawRefusal(this);
        saidWhy_ = false;
    }
    edited_ = false;
    refusedShown_ = false;
    showing_ = true;
    switch (type_) {
    case FieldType::Date: setText(TextForDate(date_)); break;
    case FieldType::YesNo: setText(yesNo_ ? "Y" : "N"); break;
    case FieldType::String: setText(QString::fromStdString(text_)); break;
    default:
        valueText_ = TextFor(number_);
        setText(valueText_);
        break;
    }
    showing_ = false;
}

bool TEntryField::ParseNumber(const QString& text, long double& out, QString& why) const
{
    const std::string typed = text.trimmed().toStdString();
    if (typed.empty()) {
        out = 0.0L;
    } else {
        // What the picture cannot hold is refused, as it is key by key.
        const NumberCheck check = CheckNumberText(text, Room(), false);
        auto parsed = ParseThroughMask(typed);
        if (check.State != QValidator::Acceptable || !parsed) {
            why = check.State == QValidator::Invalid ? check.Why
                                                     : QString("\"%1\" is not a valid number.").arg(text.trimmed());
            return false;
        }
        out = *parsed;
    }
    if (IsIntegerType(type_))
        out = std::round(out);
    else
        out = Rounded(out);
    if (out < low_ || out > high_) {
        why = !rangeWhy_.isEmpty() ? rangeWhy_
                                   : QString("The value must be between %1 and %2.").arg(Number(low_), Number(high_));
        return false;
    }
    return true;
}

bool TEntryField::ParseDate(const QString& text, TStDate& out, QString& why) const
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        out = BadDate;
        return true;
    }
    const std::string mask = mask_.empty() ? "mm/dd/yyyy" : mask_;
    // The order of month, day and year, and their widths, from the mask.
    std::string order;
    std::vector<int> widths;
    for (size_t i = 0; i < mask.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mask[i])));
        size_t run = 1;
        while (i + run < mask.size() && std::tolower(static_cast<unsigned char>(mask[i + run])) == c)
            ++run;
        if ((c == 'm' || c == 'd' || c == 'y') && order.find(c) == std::string::npos) {
            order += c;
            widths.push_back(static_cast<int>(run));
        }
        i += run;
    }
    // Compiled once: a window takes its dates over on every Calc.
    static const QRegularExpression separators("[^0-9]+");
    QStringList parts = typed.split(separators, Qt::SkipEmptyParts);
    if (parts.size() == 1 && order.size() == 3) {
        // Digits typed without separators: cut them by the mask's widths.
        const QString digits = parts[0];
        int total = widths[0] + widths[1] + widths[2];
        const int shortYear = total - (widths[order.find('y')] > 2 ? widths[order.find('y')] - 2 : 0);
        if (digits.size() == total || digits.size() == shortYear) {
            parts.clear();
            int pos = 0;
            for (size_t k = 0; k < 3; ++k) {
                int w = widths[k];
                if (order[k] == 'y' && digits.size() != total)
                    w = 2;
                parts << digits.mid(pos, w);
                pos += w;
            }
        }
    }
    bool ok = parts.size() == 3 && order.size() == 3;
    int d = 0, m = 0, y = 0;
    if (ok) {
        for (size_t k = 0; k < 3 && ok; ++k) {
            const int v = parts[static_cast<int>(k)].toInt(&ok);
            if (order[k] == 'm')
                m = v;
            else if (order[k] == 'd')
                d = v;
            else {
                y = v;
                if (parts[static_cast<int>(k)].size() <= 2)
                    y = ResolveEpoch(y, epoch_);
            }
        }
    }
    const TStDate date = ok ? DMYtoStDate(d, m, y, epoch_) : BadDate;
    // A day of the calendar the day numbers do not reach is refused with
    // their range, not as no date at all.
    const bool beyondCalendar = ok && (y < MinYear || y > MaxYear) && d >= 1 && d <= DaysInMonth(m, y, 0);
    if (date == BadDate && !beyondCalendar) {
        why = QString("\"%1\" is not a valid date.").arg(typed);
        return false;
    }
    if (beyondCalendar || date < low_ || date > high_) {
        why = QString("The date must be between %1 and %2.")
                  .arg(TextForDate(static_cast<TStDate>(std::max<long double>(low_, 0))),
                       TextForDate(static_cast<TStDate>(std::min<long double>(high_, LastDate()))));
        return false;
    }
    out = date;
    return true;
}

bool TEntryField::Commit()
{
    if (!Modified() && !refusedShown_)
        return true;
    QString why;
    bool ok = true;
    switch (type_) {
    case FieldType::String: text_ = text().toStdString(); break;
    case FieldType::YesNo: {
        const QString t = text().trimmed().toUpper();
        if (t.startsWith('Y') || t.startsWith('T') || t == "1")
            yesNo_ = true;
        else if (t.isEmpty() || t.startsWith('N') || t.startsWith('F') || t == "0")
            yesNo_ = false;
        else {
            why = QString("\"%1\" is not Y or N.").arg(text().trimmed());
            ok = false;
        }
        break;
    }
    case FieldType::Date: {
        TStDate d = BadDate;
        ok = ParseDate(text(), d, why);
        if (ok)
            date_ = d;
        break;
    }
    default: {
        long double v = 0.0L;
        ok = ParseNumber(text(), v, why);
        if (ok)
            number_ = v;
        break;
    }
    }
    // The value as taken over, or the last good one unless the refused text
    // stays for the user to correct (and is taken over, or refused, again
    // whenever the value is read).
    if (ok || !keepRefused_)
        Show();
    else
        refusedShown_ = true;
    if (!ok)
        Refuse(why);
    else
        emit committed();
    return ok;
}

void TEntryField::Revert() { Show(); }

long double TEntryField::Value()
{
    Commit();
    return number_;
}

void TEntryField::SetValue(long double value)
{
    if (!std::isfinite(value))
        value = 0.0L;
    number_ = IsIntegerType(type_) ? std::round(value) : value;
    Show();
}

TStDate TEntryField::DateValue()
{
    Commit();
    return date_;
}

void TEntryField::SetDateValue(TStDate date)
{
    date_ = (date < 0 || date > LastDate()) ? BadDate : date;
    Show();
}

bool TEntryField::YesNoValue()
{
    Commit();
    return yesNo_;
}

void TEntryField::SetYesNoValue(bool value)
{
    yesNo_ = value;
    Show();
}

std::string TEntryField::StringValue()
{
    Commit();
    return text_;
}

void TEntryField::SetStringValue(const std::string& text)
{
    text_ = text;
    if (maxLength() < static_cast<int>(text_.size()))
        text_ = QString::fromStdString(text_).left(maxLength()).toStdString();
    Show();
}

void TEntryField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (selectAll_) {
        // After the mouse press that may have brought the focus has placed
        // the cursor.
        selectOnClick_ = event->reason() == Qt::MouseFocusReason;
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                selectAll();
        });
    }
}

void TEntryField::focusOutEvent(QFocusEvent* event)
{
    Commit();
    QLineEdit::focusOutEvent(event);
}

void TEntryField::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (selectOnClick_) {
        selectOnClick_ = false;
        selectAll();
    }
}

namespace {
// Marks the time the user edits the field (keys, input method, paste from
// the context menu or the middle button, drop) for KeyRefused.
struct TUserEdit {
    explicit TUserEdit(int& depth) : depth_(depth) { ++depth_; }
    ~TUserEdit() { --depth_; }
    int& depth_;
};
} // namespace

void TEntryField::mouseReleaseEvent(QMouseEvent* event)
{
    TUserEdit edit(userEditing_);
    QLineEdit::mouseReleaseEvent(event);
}

void TEntryField::inputMethodEvent(QInputMethodEvent* event)
{
    TUserEdit edit(userEditing_);
    QLineEdit::inputMethodEvent(event);
}

void TEntryField::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is left open on its own: what the user picks in it (Paste)
    // runs after this handler has returned. The menu names the item picked
    // before the field carries it out, so the edit is the user's from then
    // until the events it set off have run.
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this, [this] {
        ++userEditing_;
        QTimer::singleShot(0, this, [this] { --userEditing_; });
    });
    menu->popup(event->globalPos());
}

void TEntryField::dropEvent(QDropEvent* event)
{
    TUserEdit edit(userEditing_);
    QLineEdit::dropEvent(event);
}

void TEntryField::keyPressEvent(QKeyEvent* event)
{
    TUserEdit edit(userEditing_);
    if (type_ == FieldType::Date && !isReadOnly() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        const TStDate d = DateValue();
        const TStDate start = d == BadDate ? 0 : d;
        TStDate next = start + (event->key() == Qt::Key_Up ? 1 : -1);
        if (next >= 0 && next <= LastDate()) {
            SetDateValue(next);
            setModified(true);
            Commit();
        }
        return;
    }
    if (type_ == FieldType::YesNo && !isReadOnly() && event->text().size() == 1 && event->text()[0].isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // A yes/no field holds one letter and a key types over it, wherever
        // the cursor stands: "N" with a "Y" typed after it would still read
        // as No.
        const QChar c = event->text()[0].toUpper();
        const bool yes = c == 'Y' || c == 'T' || c == '1';
        const bool no = c == 'N' || c == 'F' || c == '0';
        event->accept();
        if (!yes && !no) {
            Refuse(QString("\"%1\" is not Y or N.").arg(event->text()));
            return;
        }
        selectAll();
        QKeyEvent typed(QEvent::KeyPress, yes ? Qt::Key_Y : Qt::Key_N, Qt::NoModifier, yes ? "Y" : "N");
        QLineEdit::keyPressEvent(&typed);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !Commit()) {
        // Refused: the window must not act on the Enter (a dialog's OK would
        // close it with the value the field went back to, and the reason
        // with it).
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TNumericField::TNumericField(const QString& name, FieldType type, const std::string& mask, QWidget* parent)
    : TEntryField(name, type, parent)
{
    SetSelectAllOnEntry(true);
    if (!mask.empty())
        SetMask(mask);
}

TPictureField::TPictureField(const QString& name, FieldType type, const std::string& mask, QWidget* parent)
    : TEntryField(name, type, parent)
{
    if (!mask.empty())
        SetMask(mask);
}

TDateField::TDateField(const QString& name, QWidget* parent) : TPictureField(name, FieldType::Date, {}, parent)
{
    const std::string mask = GlobalMasks().GetDateMask(true);
    SetMask(mask.empty() ? "mm/dd/yyyy" : mask);
}

TSimpleField::TSimpleField(const QString& name, int maxLength, QWidget* parent)
    : TEntryField(name, FieldType::String, parent)
{
    setMaxLength(std::max(1, maxLength));
}

} // namespace kelro
