#include "platform/transfer_qt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <bitset>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/entry_fields.h"

namespace kelro {

namespace {

template <typename T>
T& As(const TTransferSlot& slot)
{
    return *static_cast<T*>(slot.Field);
}

FieldType FieldTypeOf(SlotKind kind)
{
    switch (kind) {
    case SlotKind::Double: return FieldType::Double;
    case SlotKind::Extended: return FieldType::Extended;
    case SlotKind::Single: return FieldType::Single;
    case SlotKind::Integer: return FieldType::Integer;
    case SlotKind::LongInt: return FieldType::LongInt;
    case SlotKind::Word: return FieldType::Word;
    case SlotKind::ShortInt: return FieldType::ShortInt;
    case SlotKind::Date: return FieldType::Date;
    case SlotKind::YesNo: return FieldType::YesNo;
    default: return FieldType::String;
    }
}

// Why the widget cannot hold the slot, or empty.
std::string Mismatch(const TTransferSlot& s, QWidget* w)
{
    if (!w)
        return "no control named " + s.Control;
    auto* field = qobject_cast<TEntryField*>(w);
    switch (s.Kind) {
    case SlotKind::Label:
        if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QAbstractButton*>(w) ||
            (qobject_cast<QLineEdit*>(w) && !field))
            return {};
        break;
    case SlotKind::Check:
    case SlotKind::Radio:
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            return {};
        break;
    case SlotKind::Combo:
        if (qobject_cast<QComboBox*>(w))
            return {};
        break;
    case SlotKind::Memo:
        if (qobject_cast<QPlainTextEdit*>(w))
            return {};
        break;
    case SlotKind::YesNo:
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            return {};
        [[fallthrough]];
    default:
        if (field && field->Type() == FieldTypeOf(s.Kind))
            return {};
        if (s.Kind == SlotKind::String && qobject_cast<QLineEdit*>(w))
            return {};
        break;
    }
    return s.Control + " is not a control for this slot" +
           (field ? std::string(" (field of type ") + FieldTypeName(field->Type()) + ")" : std::string());
}

// The controls of a list under a root, each the widget findChild gives for
// its name (a parent's own children first, then each child's tree in
// turn): found in one walk of the widgets, which stops once every name is
// found, instead of a walk per slot.
class TControls {
public:
    TControls(QWidget* root, const TTransferList& list) : root_(root), rootName_(root->objectName())
    {
        for (const TTransferSlot& s : list.Slots()) {
            QString name = QString::fromStdString(s.Control);
            if (name == rootName_ || byName_.contains(name))
                continue;
            if (name.size() < kLengths)
                lengths_.set(static_cast<size_t>(name.size()));
            else
                longNames_ = true;
            byName_.insert(name, nullptr);
            ++missing_;
        }
        if (missing_ > 0)
            Gather(root);
    }

    QWidget* Find(const std::string& name) const
    {
        const QString key = QString::fromStdString(name);
        if (key == rootName_)
            return root_;
        const auto at = byName_.constFind(key);
        if (at == byName_.cend() || at.value().isNull())
            // Not there, or replaced since by the transfer itself (a value
            // whose change makes the window build controls anew).
            return root_->findChild<QWidget*>(key);
        return at.value().data();
    }

private:
    static constexpr qsizetype kLengths = 64;

    // False once every name is found.
    bool Gather(const QObject* parent)
    {
        const QObjectList& children = parent->children();
        for (QObject* child : children) {
            if (!child->isWidgetType())
                continue;
            const QString name = child->objectName();
            if (name.isEmpty() || (name.size() < kLengths ? !lengths_.test(static_cast<size_t>(name.size())) : !longNames_))
                continue;
            const auto at = byName_.find(name);
            if (at != byName_.end() && at.value().isNull()) {
                at.value() = static_cast<QWidget*>(child);
                if (--missing_ == 0)
                    return false;
            }
        }
        for (QObject* child : children)
            if (!Gather(child))
                return false;
        return true;
    }

    QWidget* root_;
    QString rootName_;
    QHash<QString, QPointer<QWidget>> byName_;
    std::bitset<kLengths> lengths_;
    bool longNames_ = false;
    int missing_ = 0;
};

QWidget* Control(const TControls& controls, const TTransferSlot& s)
{
    QWidget* w = controls.Find(s.Control);
    const std::string why = Mismatch(s, w);
    if (!why.empty())
        throw std::logic_error(why);
    return w;
}

template <typename T>
T Clamped(long double v)
{
    if (std::isnan(v))
        return T{};
    if (v < static_cast<long double>(std::numeric_limits<T>::lowest()))
        return std::numeric_limits<T>::lowest();
    if (v > static_cast<long double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

} // namespace

void TransferToForm(QWidget* root, const TTransferList& list)
{
    const TControls controls(root, list);
    for (const TTransferSlot& s : list.Slots()) {
        QWidget* w = Control(controls, s);
        switch (s.Kind) {
        case SlotKind::Label: {
            const QString text = QString::fromStdString(As<std::string>(s));
            if (auto* l = qobject_cast<QLabel*>(w))
                l->setText(text);
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                g->setTitle(text);
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->setText(text);
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                e->setText(text);
            break;
        }
        case SlotKind::Check:
        case SlotKind::Radio: {
            auto* b = qobject_cast<QAbstractButton*>(w);
            // An exclusive radio button cannot be cleared directly.
            const bool exclusive = b->autoExclusive();
            b->setAutoExclusive(false);
            b->setChecked(As<bool>(s));
            b->setAutoExclusive(exclusive);
            break;
        }
        case SlotKind::Combo: {
            auto* c = qobject_cast<QComboBox*>(w);
            const TComboSlot& slot = As<TComboSlot>(s);
            if (!slot.Items.empty()) {
                QStringList items;
                for (const auto& i : slot.Items)
                    items << QString::fromStdString(i);
                bool same = c->count() == items.size();
                for (int i = 0; same && i < items.size(); ++i)
                    same = c->itemText(i) == items[i];
                if (!same) {
                    c->clear();
                    c->addItems(items);
                }
            }
            c->setCurrentIndex(slot.ItemIndex < c->count() ? slot.ItemIndex : -1);
            if (c->isEditable())
                c->setEditText(QString::fromStdString(slot.Text));
            break;
        }
        case SlotKind::Memo: {
            QStringList lines;
            for (const auto& l : As<std::vector<std::string>>(s))
                lines << QString::fromStdString(l);
            qobject_cast<QPlainTextEdit*>(w)->setPlainText(lines.join('\n'));
            break;
        }
        case SlotKind::Date: qobject_cast<TEntryField*>(w)->SetDateValue(As<TStDate>(s)); break;
        case SlotKind::YesNo:
            if (auto* f = qobject_cast<TEntryField*>(w))
                f->SetYesNoValue(As<bool>(s));
            else
                qobject_cast<QAbstractButton*>(w)->setChecked(As<bool>(s));
            break;
        case SlotKind::String:
            if (auto* f = qobject_cast<TEntryField*>(w))
                f->SetStringValue(As<std::string>(s));
            else
                qobject_cast<QLineEdit*>(w)->setText(QString::fromStdString(As<std::string>(s)));
            break;
        default: {
            auto* f = qobject_cast<TEntryField*>(w);
            switch (s.Kind) {
            case SlotKind::Double: f->SetValue(As<double>(s)); break;
            case SlotKind::Extended: f->SetValue(As<long double>(s)); break;
            case SlotKind::Single: f->SetValue(As<float>(s)); break;
            case SlotKind::Integer: f->SetValue(As<int16_t>(s)); break;
            case SlotKind::LongInt: f->SetValue(As<int32_t>(s)); break;
            case SlotKind::Word: f->SetValue(As<uint16_t>(s)); break;
            case SlotKind::ShortInt: f->SetValue(As<int8_t>(s)); break;
            default: break;
            }
            break;
        }
        }
    }
}

void TransferFromForm(QWidget* root, const TTransferList& list)
{
    const TControls controls(root, list);
    for (const TTransferSlot& s : list.Slots()) {
        QWidget* w = Control(controls, s);
        switch (s.Kind) {
        case SlotKind::Label: {
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                text = g->title();
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                text = b->text();
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                text = e->text();
            As<std::string>(s) = text.left(255).toStdString();
            break;
        }
        case SlotKind::Check:
        case SlotKind::Radio: As<bool>(s) = qobject_cast<QAbstractButton*>(w)->isChecked(); break;
        case SlotKind::Combo: {
            auto* c = qobject_cast<QComboBox*>(w);
            TComboSlot& slot = As<TComboSlot>(s);
            slot.ItemIndex = c->currentIndex();
            slot.Text = c->currentText().left(255).toStdString();
            slot.Items.clear();
            for (int i = 0; i < c->count(); ++i)
                slot.Items.push_back(c->itemText(i).toStdString());
            break;
        }
        case SlotKind::Memo: {
            auto& lines = As<std::vector<std::string>>(s);
            lines.clear();
            const QString text = qobject_cast<QPlainTextEdit*>(w)->toPlainText();
            if (!text.isEmpty())
                for (const QString& l : text.split('\n'))
                    lines.push_back(l.toStdString());
            break;
        }
        case SlotKind::Date: As<TStDate>(s) = qobject_cast<TEntryField*>(w)->DateValue(); break;
        case SlotKind::YesNo:
            if (auto* f = qobject_cast<TEntryField*>(w))
                As<bool>(s) = f->YesNoValue();
            else
                As<bool>(s) = qobject_cast<QAbstractButton*>(w)->isChecked();
            break;
        case SlotKind::String:
            if (auto* f = qobject_cast<TEntryField*>(w))
                As<std::string>(s) = f->StringValue();
            else
                As<std::string>(s) = qobject_cast<QLineEdit*>(w)->text().left(static_cast<int>(s.MaxLength)).toStdString();
            break;
        default: {
            const long double v = qobject_cast<TEntryField*>(w)->Value();
            switch (s.Kind) {
            case SlotKind::Double: As<double>(s) = Clamped<double>(v); break;
            case SlotKind::Extended: As<long double>(s) = v; break;
            case SlotKind::Single: As<float>(s) = Clamped<float>(v); break;
            case SlotKind::Integer: As<int16_t>(s) = Clamped<int16_t>(v); break;
            case SlotKind::LongInt: As<int32_t>(s) = Clamped<int32_t>(v); break;
            case SlotKind::Word: As<uint16_t>(s) = Clamped<uint16_t>(v); break;
            case SlotKind::ShortInt: As<int8_t>(s) = Clamped<int8_t>(v); break;
            default: break;
            }
            break;
        }
        }
    }
}

std::vector<std::string> CheckControls(QWidget* root, const TTransferList& list)
{
    std::vector<std::string> problems;
    for (const TTransferSlot& s : list.Slots()) {
        QWidget* w = root->objectName().toStdString() == s.Control
                         ? root
                         : root->findChild<QWidget*>(QString::fromStdString(s.Control));
        const std::string why = Mismatch(s, w);
        if (!why.empty())
            problems.push_back(why);
    }
    return problems;
}

} // namespace kelro
