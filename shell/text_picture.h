#pragma once
// Picture of a text field: '9' a digit, '!' any character shown upper case,
// 'X' any character; any other character of the picture is a literal that
// is put in place as the user types ("999-999-9999"). A picture of one
// character applies to every position of the field.
#include <QString>
#include <QValidator>

namespace kelro {

// The text as the picture shapes it; nullopt-like: ok false when a character
// does not fit its position or the text is longer than maxLength.
struct TPictureResult {
    bool Ok = false;
    QString Text;
    int Inserted = 0;  // literals put in before cursor position
};
TPictureResult ApplyTextPicture(const QString& picture, int maxLength, const QString& input, int cursor);

class TTextPictureValidator : public QValidator {
    Q_OBJECT
public:
    TTextPictureValidator(const QString& picture, int maxLength, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    const QString& Picture() const { return picture_; }

private:
    QString picture_;
    int maxLength_;
};

} // namespace kelro
