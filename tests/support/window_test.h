#pragma once
// What the offscreen window tests share: letting posted events and deferred
// deletes run, typing into an entry field as a user's edit, acting on a
// modal dialog once it is open, and looking for figures a grid cuts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QString>
#include <QTimer>
#include <functional>

#include "platform/entry_fields.h"
#include "platform/table_grid.h"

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

// A grid without a horizontal scroll bar shows every column whole beside its
// vertical one, and every cell's text whole with the margins an item view
// keeps on either side: a figure cut at the edge ("$100.0" for $100.00)
// reads as another figure.
inline ::testing::AssertionResult ShowsEveryFigureWhole(const TTableGrid* g)
{
    const bool scrollsAcross = g->horizontalScrollBar()->isVisible();
    const int room = g->viewport()->width();
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    for (int c = 0; c < g->ColumnCount(); ++c) {
        if (g->isColumnHidden(c))
            continue;
        const int left = g->columnViewportPosition(c);
        const int right = left + g->columnWidth(c);
        if (!scrollsAcross && right > room)
            return ::testing::AssertionFailure() << g->objectName().toStdString() << " column " << c << " \""
                                                 << g->Column(c).Heading.toStdString() << "\" ends at " << right
                                                 << " of " << room << " pixels beside the scroll bar";
        const int shown = (scrollsAcross ? right : std::min(right, room)) - left;
        for (int row = 1; row < std::min(g->RowLimit(), 400); ++row) {
            const QString text = g->CellText(row, c);
            // Row 0 is the heading, the model's header.
            const QVariant font = g->model()->index(row - 1, c).data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : g->font());
            if (metrics.horizontalAdvance(text) + 2 * margin > shown)
                return ::testing::AssertionFailure() << g->objectName().toStdString() << " row " << row << " column "
                                                     << c << " cuts \"" << text.toStdString() << "\" to " << shown
                                                     << " pixels";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace kelro::wintest
