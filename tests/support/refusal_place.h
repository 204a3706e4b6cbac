#pragma once
// What the reason a field refused text hides in its window: the field
// itself, the letters of its caption (the label whose buddy it is), or any
// other control the user types in, chooses from, clicks or reads a list in.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <string>
#include <vector>

#include "platform/refusal_note.h"

namespace kelro::wintest {

inline QRect RectInWindow(const QWidget* w, const QWidget* window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// Where a label's letters stand, not the whole cell the layout gave it.
inline QRect CaptionLettersIn(const QLabel* label, const QWidget* window)
{
    QString text = label->text();
    text.remove('&');
    const QRect letters =
        label->fontMetrics().boundingRect(label->contentsRect(), int(label->alignment()), text);
    return letters.translated(label->mapTo(window, QPoint(0, 0)));
}

inline const QLabel* CaptionOf(const QWidget* field)
{
    for (const QLabel* l : field->window()->findChildren<QLabel*>())
        if (l->buddy() == field && l->isVisible())
            return l;
    return nullptr;
}

// Empty when the window shows the reason inside it over none of these.
inline std::vector<std::string> WhatTheReasonHides(const QWidget* field)
{
    const QWidget* window = field->window();
    const QLabel* note = ShownRefusal(window);
    if (!note)
        return {"no reason shown"};
    const QRect place = note->geometry();
    std::vector<std::string> hidden;
    if (!window->rect().contains(place))
        hidden.push_back("it stands outside the window");
    if (place.intersects(RectInWindow(field, window)))
        hidden.push_back("the field " + field->objectName().toStdString());
    if (const QLabel* caption = CaptionOf(field); caption && place.intersects(CaptionLettersIn(caption, window)))
        hidden.push_back("the field's caption \"" + caption->text().toStdString() + "\"");
    for (const QWidget* c : window->findChildren<QWidget*>()) {
        if (c == field || !c->isVisible() || c->window() != window)
            continue;
        const auto* edit = qobject_cast<const QLineEdit*>(c);
        const bool control = (edit && !edit->isReadOnly()) || qobject_cast<const QAbstractButton*>(c) ||
                             qobject_cast<const QComboBox*>(c) || qobject_cast<const QAbstractSpinBox*>(c) ||
                             qobject_cast<const QAbstractScrollArea*>(c) || qobject_cast<const QTabBar*>(c);
        if (control && place.intersects(RectInWindow(c, window)))
            hidden.push_back(std::string(c->metaObject()->className()) + " " + c->objectName().toStdString());
    }
    return hidden;
}

} // namespace kelro::wintest
