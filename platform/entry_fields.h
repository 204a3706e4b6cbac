#pragma once
// Entry fields of the calculator windows: numeric fields shaped by a picture
// mask from the engine's TMasks, picture fields for dates, yes/no and
// text, and simple text fields. A field holds a typed value; the text on
// screen is that value through the field's mask. What the user types is
// taken over when the field is left (or when a caller reads the value):
// text that is not a value of the field's type, or is outside its range,
// is refused and invalidEntry() tells why; the last good value comes back,
// or, in a field that keeps refused text (a dialog's, whose OK then refuses
// too), the typed text stays for the user to correct while the value stays
// the last good one. Enter takes the text over too; an Enter whose text is
// refused goes no further, so a dialog's default button never closes over a
// refusal.
#include <QLineEdit>
#include <functional>
#include <optional>
#include <string>

#include "engine/dates/st_date.h"

namespace kelro {

// What a number field's picture can hold: digits before the point (-1: as
// many as the type allows) and after it.
struct NumberRoom {
    int IntegerDigits = -1;
    int Decimals = 0;
};

// The data type decides the value range and the bytes of the field's slot
// in a transfer record.
enum class FieldType {
    Double,
    Extended,
    Single,
    Integer,  // 16-bit signed
    LongInt,  // 32-bit signed
    Word,     // 16-bit unsigned
    ShortInt, // 8-bit signed
    Date,     // day number
    YesNo,
    String,
};

// Beside QValidator, of a field's validator that says why it refused the
// text it saw last (empty when it took it): the field shows the reason where
// the user typed.
class TRefusalReason {
public:
    virtual ~TRefusalReason() = default;
    virtual QString Why() const = 0;
};

// The text of the label whose buddy the field is ("&Last Name:" reads
// "Last Name"); empty when it has none.
QString BuddyCaption(const QWidget* field);

// Control characters (C0, DEL and C1, which is what a pasted byte such as
// Windows-1252's unassigned 0x81 reads as) are no letters: a table keeps
// them as it is given them, but other programs then refuse the whole table.
// Fields whose text the tables keep refuse them where the user types or
// pastes them, and keep those the text held already (read from a table).
bool IsControlLetter(char32_t c);
// The first control character that after holds more often than before
// does; none where there is none.
std::optional<char32_t> NewControlLetter(const QString& before, const QString& after);
// Why the field called caption refuses the control character c.
QString ControlLetterRefusal(const QString& caption, char32_t c);

bool IsNumericType(FieldType type);
const char* FieldTypeName(FieldType type);

class TEntryField : public QLineEdit {
    Q_OBJECT
public:
    TEntryField(const QString& name, FieldType type, QWidget* parent = nullptr);

    FieldType Type() const { return type_; }

    // Picture mask. Numbers: '#' '9' 'i' digit positions, ',' '.', 'C' the
    // currency symbol, other characters literal ("$###,###,###.##").
    // Dates: "mm/dd/yyyy" or "mm/dd/yy", in any order of m, d and y.
    void SetMask(const std::string& mask);
    const std::string& Mask() const { return mask_; }
    // Decimals of a numeric field without a mask (default 2, integers 0).
    void SetDecimals(int decimals);
    // Limits of a numeric field's value or of a date; by default the
    // limits of the data type.
    void SetRange(long double low, long double high);
    // The reason given for a number outside the limits, in place of "The
    // value must be between 0 and 35." (empty: that one).
    void SetRangeMessage(const QString& why) { rangeWhy_ = why; }
    // A check of a number field's value as the user types it, beyond its
    // picture and range: the reason the number cannot be taken (the key or
    // paste that made it is refused there, the reason shown), empty where
    // it can. For limits that depend on other fields.
    using TypedCheck = std::function<QString(long double value)>;
    void SetTypedCheck(TypedCheck check) { typedCheck_ = std::move(check); }
    const TypedCheck& TypedNumberCheck() const { return typedCheck_; }
    // Refused text stays on screen as typed (else the last good value comes
    // back), until the user corrects it or Revert puts the value back.
    void SetKeepRefusedText(bool on) { keepRefused_ = on; }
    bool KeepsRefusedText() const { return keepRefused_; }
    // The text on screen is a refused entry, not the field's value.
    bool HasRefusedText() const { return refusedShown_; }
    // Shows the value again in place of whatever was typed, without a word.
    void Revert();
    // Two-digit years of this field fall in the hundred years from epoch.
    void SetEpoch(int epoch) { epoch_ = epoch; }
    int Epoch() const { return epoch_; }
    // Entering the field selects its whole text, so typing replaces it.
    void SetSelectAllOnEntry(bool on) { selectAll_ = on; }
    bool SelectAllOnEntry() const { return selectAll_; }
    // Read-only fields (results) are skipped by the Tab key but can still
    // be clicked to copy their text.
    void SetReadOnlyField(bool on);

    // Values. Reading takes over a pending edit first.
    long double Value();
    void SetValue(long double value);
    TStDate DateValue();
    void SetDateValue(TStDate date);
    bool YesNoValue();
    void SetYesNoValue(bool value);
    std::string StringValue();
    void SetStringValue(const std::string& text);

    // The user is typing, pasting or dropping into the field now (a
    // validator asks it to tell the user's text from the program's).
    bool UserEditing() const { return userEditing_ > 0; }
    // The text the program last put in the field (a value shown, a row
    // read), which the user's edits since started from.
    const QString& ProgramText() const { return programText_; }

    // True from the user's first keystroke until the edit is taken over.
    // (QLineEdit forgets its own flag whenever a validator reshapes the
    // text, as an upper-case picture does with every key.)
    bool Modified() const { return isModified() || edited_; }
    void ClearModified()
    {
        setModified(false);
        edited_ = false;
    }

    // Takes over the typed text. False when it was refused.
    bool Commit();
    // The text a value shows through this field's mask. A figure with more
    // digits than the picture holds shows whole where the field, laid out,
    // is wide enough for it with its font, else as a run of '#' with its
    // sign; the field shows it anew when its width or font changes.
    QString TextFor(long double value) const;
    QString TextForDate(TStDate date) const;

    // Digits a number field's picture holds before and after the point.
    NumberRoom Room() const;

signals:
    // Something typed was refused, with the reason (also shown beside the
    // field, with a beep).
    void invalidEntry(const QString& message);
    void committed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Show();
    // The field has the width its window gave it (it is laid out or sized),
    // so what fits it can be told.
    bool HasItsWidth() const;
    // The text shows whole in the field, none of it scrolled out of sight.
    bool ShowsWhole(const QString& text) const;
    // The value's text again, where the width or font changed what fits.
    void Refit();
    void KeyRefused();
    void Refuse(const QString& why);
    bool ParseNumber(const QString& text, long double& out, QString& why) const;
    bool ParseDate(const QString& text, TStDate& out, QString& why) const;
    long double Rounded(long double value) const;
    int DecimalsShown() const;

    FieldType type_;
    std::string mask_;
    int decimals_ = 2;
    long double low_, high_;
    int epoch_ = DefaultEpoch;
    bool selectAll_ = false;
    bool selectOnClick_ = false;
    long double number_ = 0.0L;
    TStDate date_ = BadDate;
    bool yesNo_ = false;
    std::string text_;
    bool edited_ = false;
    bool showing_ = false;
    int userEditing_ = 0;
    QString programText_;
    // The text the value was last shown as.
    QString valueText_;
    QString rangeWhy_;
    TypedCheck typedCheck_;
    bool keepRefused_ = false;
    bool refusedShown_ = false;
    bool saidWhy_ = false;
};

// A number shaped by a picture mask; selects its text on entry.
class TNumericField : public TEntryField {
    Q_OBJECT
public:
    TNumericField(const QString& name, FieldType type, const std::string& mask = {}, QWidget* parent = nullptr);
};

// A date, yes/no answer or text shaped by a picture.
class TPictureField : public TEntryField {
    Q_OBJECT
public:
    TPictureField(const QString& name, FieldType type, const std::string& mask = {}, QWidget* parent = nullptr);
};

// A date field with the window's date mask (four-digit years).
class TDateField : public TPictureField {
    Q_OBJECT
public:
    explicit TDateField(const QString& name, QWidget* parent = nullptr);
};

// Plain text of at most maxLength characters.
class TSimpleField : public TEntryField {
    Q_OBJECT
public:
    TSimpleField(const QString& name, int maxLength, QWidget* parent = nullptr);
};

} // namespace kelro
