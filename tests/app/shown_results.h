#pragma once
// What the results tests of the calculator windows share: reading the
// results a window shows as text, and changing inputs the way a user does
// (so the window hears of each change as it would from the keyboard).
#include <gtest/gtest.h>

#include <QLabel>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "business/depreciation_window.h"
#include "finance/rental_calc.h"
#include "platform/entry_fields.h"
#include "platform/table_grid.h"
#include "shell/calc_frame.h"
#include "support/window_test.h"

namespace kelro::shown {

// What a window shows of its results as text; empty when it shows none.
using ShownResults = std::function<QString(TCalcFrame*)>;
using Typing = std::vector<std::pair<const char*, const char*>>;

// A result field: its text, or nothing while it holds 0.
inline ShownResults Field(const char* name)
{
    return [name](TCalcFrame* w) {
        auto* f = w->findChild<TEntryField*>(name);
        return f && f->Value() != 0 ? f->text() : QString();
    };
}

// A result label: its text, or nothing while it shows no amount.
inline ShownResults Label(const char* name)
{
    return [name](TCalcFrame* w) {
        auto* l = w->findChild<QLabel*>(name);
        const QString text = l ? l->text().trimmed() : QString();
        return text.isEmpty() || text == "0" || text == "$0.00" ? QString() : text;
    };
}

// The first amount of a depreciation schedule.
inline QString FirstDepreciation(TCalcFrame* w)
{
    auto* d = qobject_cast<TDepreciationWindow*>(w);
    if (!d || d->ScheduleLabels().empty())
        return {};
    return d->ScheduleLabels()[0][1]->text();
}

// The first year's cash in of the rental schedule.
inline QString FirstRentalYear(TCalcFrame* w)
{
    auto* r = qobject_cast<TcalcRentalAnalysis*>(w);
    return r ? r->tblCF->CellText(1, 2) : QString();
}

// Types into each field and leaves it, as Tab does.
inline void TypeAndLeave(QWidget* w, const Typing& typing)
{
    for (const auto& [name, text] : typing) {
        wintest::Type(w, name, text);
        auto* f = w->findChild<TEntryField*>(name);
        ASSERT_TRUE(f->Commit()) << name;
    }
}

// Types into a grid cell as the user would: the editor opens on the cell,
// takes the text, and is left.
inline void TypeCell(QWidget* w, const char* grid, int row, int column, const QString& text)
{
    auto* g = w->findChild<TTableGrid*>(grid);
    ASSERT_NE(g, nullptr) << grid;
    g->SetActiveCell(row, column);
    ASSERT_TRUE(g->StartEdit()) << grid << " " << row << "," << column;
    TEntryField* editor = nullptr;
    for (TEntryField* e : g->findChildren<TEntryField*>())
        if (!e->isHidden())
            editor = e; // editors already closed wait hidden for their deletion
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    editor->setModified(true);
    ASSERT_TRUE(g->CommitEdit());
}

} // namespace kelro::shown
