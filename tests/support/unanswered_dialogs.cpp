/*
 * A 50 ms timer owned by the application polls the active modal widget, keeping in its lambda the
 * last modal seen and how long it has been the active one; one that stays past the limit fails the
 * running test and is rejected or closed.
 */
#include "support/unanswered_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace kelro::testsupport {

namespace {

std::chrono::milliseconds limit{30000};

struct TWatch {
    QPointer<QWidget> modal;
    QElapsedTimer upFor;
};

void Look(TWatch& watch)
{
    QWidget* modal = QApplication::activeModalWidget();
    // A different modal, or none, restarts the clock, so a window's time counts from when it
    // became the active modal.
    if (modal != watch.modal) {
        watch.modal = modal;
        watch.upFor.start();
        return;
    }
    if (!modal || watch.upFor.elapsed() < limit.count())
        return;
    ADD_FAILURE() << "A " << modal->metaObject()->className() << " (\"" << modal->windowTitle().toStdString()
                  << "\") stayed open " << watch.upFor.elapsed() << " ms and no test answered it; it was closed.";
    // Cleared so a window that outlives its close counts as newly seen and gets a fresh limit.
    watch.modal = nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace

void WatchForUnansweredDialogs()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    // Looks often enough that a short limit in the watch's own test holds.
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [watch = TWatch{}]() mutable { Look(watch); });
    timer->start();
}

std::chrono::milliseconds SetUnansweredDialogLimit(std::chrono::milliseconds next)
{
    const auto before = limit;
    limit = next;
    return before;
}

} // namespace kelro::testsupport
