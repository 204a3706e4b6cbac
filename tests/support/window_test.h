#pragma once
// What the offscreen window tests share: letting posted events and deferred
// deletes run, typing into an entry field or a grid's cell as a user's
// edit, acting on a modal dialog once it is open, and looking for columns,
// headings and figures a grid cuts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QString>
#include <functional>

#include "platform/entry_fields.h"
#include "platform/table_grid.h"
#include "support/test_scope.h"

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

// Letters typed key by key as a keyboard sends them, any letter at all
// (QTest::keyClicks takes ASCII only): each a key press and release
// carrying its text.
inline void TypeLetters(QWidget* w, const QString& letters)
{
    for (const char32_t c : letters.toUcs4()) {
        const QString text = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(w, &release);
    }
}

// Once a modal dialog is up, active and has its focus, act does on it what
// the user would. A dialog act leaves open is cancelled, so the test fails
// instead of hanging; so does the test that ends before one shows.
inline void WhenDialogOpen(const std::function<void(QDialog*)>& act)
{
    testsupport::PollUntil("a dialog with the focus", [act] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || QApplication::activeWindow() != d || !QApplication::focusWidget())
            return false;
        act(d);
        if (d->isVisible()) {
            ADD_FAILURE() << d->windowTitle().toStdString() << " is still open";
            d->reject();
        }
        return true;
    });
}

// Types into a grid's cell as the user would: the editor opens on the cell
// and takes the text, which the grid then takes over as on leaving the cell.
inline void TypeCell(TTableGrid* grid, int row, int column, const QString& text)
{
    // Editors closed before wait hidden for their deletion.
    Settle();
    grid->SetActiveCell(row, column);
    ASSERT_TRUE(grid->StartEdit()) << grid->objectName().toStdString() << " " << row << "," << column;
    TEntryField* editor = nullptr;
    for (TEntryField* e : grid->findChildren<TEntryField*>())
        if (!e->isHidden())
            editor = e;
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    editor->setModified(true);
    ASSERT_TRUE(grid->CommitEdit()) << grid->objectName().toStdString() << " refused \"" << text.toStdString() << "\"";
}

// The pixels of column c the grid shows: all of it when the grid scrolls
// sideways, else what is left of it beside the vertical scroll bar.
inline int ShownWidth(const TTableGrid* g, int c)
{
    const int left = g->columnViewportPosition(c);
    const int right = left + g->columnWidth(c);
    return (g->horizontalScrollBar()->isVisible() ? right : std::min(right, g->viewport()->width())) - left;
}

// A cell's text is whole when it fits the cell as an item view lays it
// out: the column less the grid line at its right and the margin kept on
// either side of the text; a wider text is cut short with an ellipsis
// ("$100.0" for $100.00, "327..." for 32767).
inline ::testing::AssertionResult ShowsFigureWhole(const TTableGrid* g, int row, int c)
{
    const QString text = g->CellText(row, c);
    // Row 0 is the heading, the model's header.
    const QVariant font = g->model()->index(row - 1, c).data(Qt::FontRole);
    const QFontMetricsF metrics(font.isValid() ? font.value<QFont>() : g->font());
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    const int gridLine = g->showGrid() ? 1 : 0;
    const int shown = ShownWidth(g, c);
    if (metrics.horizontalAdvance(text) + 2 * margin + gridLine > shown)
        return ::testing::AssertionFailure() << g->objectName().toStdString() << " row " << row << " column " << c
                                             << " cuts \"" << text.toStdString() << "\" to " << shown << " pixels";
    return ::testing::AssertionSuccess();
}

// Without a horizontal scroll bar every column ends beside the vertical one:
// a column past it is hidden with nothing to scroll it into view.
inline ::testing::AssertionResult ShowsEveryColumn(const TTableGrid* g)
{
    if (g->horizontalScrollBar()->isVisible())
        return ::testing::AssertionFailure() << g->objectName().toStdString() << " scrolls sideways";
    const int room = g->viewport()->width();
    for (int c = 0; c < g->ColumnCount(); ++c) {
        const int right = g->columnViewportPosition(c) + g->columnWidth(c);
        if (!g->isColumnHidden(c) && right > room)
            return ::testing::AssertionFailure() << g->objectName().toStdString() << " column " << c << " \""
                                                 << g->Column(c).Heading.toStdString() << "\" ends at " << right
                                                 << " of " << room << " pixels beside the scroll bar";
    }
    return ::testing::AssertionSuccess();
}

// Headings wrap at their blanks: each is whole when its lines fit the part of
// the section the style leaves its label, and the heading row's height.
inline ::testing::AssertionResult ShowsEveryHeadingWhole(const TTableGrid* g)
{
    const QHeaderView* h = g->horizontalHeader();
    for (int c = 0; c < g->ColumnCount(); ++c) {
        if (g->isColumnHidden(c) || g->Column(c).Heading.isEmpty())
            continue;
        QStyleOptionHeader option;
        option.initFrom(h);
        option.rect = QRect(0, 0, ShownWidth(g, c), h->height());
        option.text = g->Column(c).Heading;
        const QRect label = h->style()->subElementRect(QStyle::SE_HeaderLabel, &option, h);
        const QRect needed = QFontMetrics(h->font()).boundingRect(
            QRect(0, 0, label.width(), 1000), int(h->defaultAlignment() | Qt::TextWordWrap), option.text);
        if (needed.width() > label.width() || needed.height() > h->height())
            return ::testing::AssertionFailure() << g->objectName().toStdString() << " cuts its heading \""
                                                 << option.text.toStdString() << "\" to " << label.width() << " x "
                                                 << h->height() << " pixels";
    }
    return ::testing::AssertionSuccess();
}

// A grid without a horizontal scroll bar shows every column whole beside its
// vertical one, and every cell's text whole: a figure cut at the edge
// ("$100.0" for $100.00) reads as another figure.
inline ::testing::AssertionResult ShowsEveryFigureWhole(const TTableGrid* g)
{
    if (!g->horizontalScrollBar()->isVisible())
        if (auto columns = ShowsEveryColumn(g); !columns)
            return columns;
    for (int c = 0; c < g->ColumnCount(); ++c) {
        if (g->isColumnHidden(c))
            continue;
        for (int row = 1; row < std::min(g->RowLimit(), 400); ++row)
            if (auto whole = ShowsFigureWhole(g, row, c); !whole)
                return whole;
    }
    return ::testing::AssertionSuccess();
}

} // namespace kelro::wintest
