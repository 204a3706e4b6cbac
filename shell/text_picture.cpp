/*
 * Shapes typed text to a picture: ApplyTextPicture walks the input, puts in the literals the user
 * skipped and checks or upper-cases each character, and the validator hands its text to the field,
 * moving the cursor past literals put in before it.
 */
#include "shell/text_picture.h"

namespace kelro {

namespace {

bool IsPictureChar(QChar p)
{
    return p == '9' || p == '!' || p == 'X';
}

} // namespace

TPictureResult ApplyTextPicture(const QString& picture, int maxLength, const QString& input, int cursor)
{
    TPictureResult r;
    if (picture.isEmpty()) {
        r.Ok = input.size() <= maxLength;
        r.Text = input;
        return r;
    }
    // A one-character picture repeats, so with picture "9" every position asks for a digit.
    auto pictureAt = [&](qsizetype i) { return picture.size() == 1 ? picture[0] : picture[i]; };
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar ch = input[i];
        // Literals the user did not type are put in.
        while (r.Text.size() < maxLength && !IsPictureChar(pictureAt(r.Text.size())) &&
               ch != pictureAt(r.Text.size())) {
            r.Text += pictureAt(r.Text.size());
            if (i < cursor)
                ++r.Inserted;
        }
        // A character left over once maxLength is reached returns with Ok still false, so the
        // validator refuses the input.
        if (r.Text.size() >= maxLength)
            return r;
        const QChar p = pictureAt(r.Text.size());
        if (!IsPictureChar(p)) {
            r.Text += ch;  // the literal itself, typed
            continue;
        }
        if (p == '9' && !ch.isDigit())
            return r;
        r.Text += p == '!' ? ch.toUpper() : ch;
    }
    r.Ok = true;
    return r;
}

TTextPictureValidator::TTextPictureValidator(const QString& picture, int maxLength, QObject* parent)
    : QValidator(parent), picture_(picture), maxLength_(maxLength)
{
}

QValidator::State TTextPictureValidator::validate(QString& input, int& pos) const
{
    const TPictureResult r = ApplyTextPicture(picture_, maxLength_, input, pos);
    if (!r.Ok)
        return Invalid;
    input = r.Text;
    pos = std::min<int>(pos + r.Inserted, static_cast<int>(input.size()));
    return Acceptable;
}

} // namespace kelro
