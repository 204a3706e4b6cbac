#pragma once
// What the offscreen window tests share: letting posted events and deferred
// deletes run, and typing into an entry field as a user's edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include "platform/entry_fields.h"

namespace kelro::wintest {

// Runs what is pending, the deletes of closed windows, then what those
// started.
inline void Settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The field's text replaced and marked as edited, so leaving it or Calc
// takes it over; the window hears of the edit as of a user's typing.
inline void Type(QWidget* w, const char* name, const QString& text)
{
    auto* f = w->findChild<TEntryField*>(name);
    ASSERT_NE(f, nullptr) << name;
    f->setText(text);
    f->setModified(true);
    emit f->textEdited(text);
}

} // namespace kelro::wintest
