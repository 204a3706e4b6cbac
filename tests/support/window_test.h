#pragma once
// What the offscreen window tests share: letting posted events and deferred
// deletes run, typing into an entry field as a user's edit, and acting on a
// modal dialog once it is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>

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

// Once a modal dialog is up, active and has its focus, act does on it what
// the user would. A dialog act leaves open is cancelled, so the test fails
// instead of hanging.
inline void WhenDialogOpen(const std::function<void(QDialog*)>& act, int tries = 300)
{
    QTimer::singleShot(10, [act, tries] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || QApplication::activeWindow() != d || !QApplication::focusWidget()) {
            if (tries > 0)
                WhenDialogOpen(act, tries - 1);
            return;
        }
        act(d);
        if (d->isVisible()) {
            ADD_FAILURE() << d->windowTitle().toStdString() << " is still open";
            d->reject();
        }
    });
}

} // namespace kelro::wintest
