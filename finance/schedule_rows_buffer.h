#pragma once
// The rows of one kind of cash-flow schedule with the engine that builds
// them, and everything that follows from the row's layout and the
// calculator's layout data alone: building and recomputing the rows, the
// adjust list, resets, the grid's cells, the clipboard table, the rows of
// the schedule report with their year totals, and the case file's rows. A
// calculator's buffer derives from TScheduleRowsBuffer<Row, Engine> and
// gives its record, its engine inputs and totals (SetEngineInputs,
// TakeTotals), its layout (Layout) and its case file's fields
// (TCaseLayout).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/binary_io.h"
#include "engine/core/global_types.h"
#include "engine/schedules/schedule_rows.h"
#include "finance/case_layout.h"
#include "finance/schedule_buffer.h"
#include "shell/case_file.h"

namespace kelro {

template <class Row, class Engine>
class TScheduleRowsBuffer : public TScheduleBuffer {
public:
    using RowType = Row;
    using Fields = TScheduleRowLayout<Row>;
    using TScheduleBuffer::TScheduleBuffer;

    // Row 0 is the opening row; the index is the period number.
    std::vector<Row> Schedule;

    int RowCount() const override { return static_cast<int>(Schedule.size()); }
    int32_t YearOfRow(int index) const override
    {
        return index >= 0 && index < RowCount() ? Schedule[static_cast<size_t>(index)].YearIndex : 0;
    }
    TStDate ScheduleDate(int index) const override
    {
        return index >= 0 && index < RowCount() ? Schedule[static_cast<size_t>(index)].Date : BadDate;
    }
    // The row, or nullptr outside 0 .. RowCount() - 1.
    const Row* ScheduleRow(int index) const
    {
        return index >= 0 && index < RowCount() ? &Schedule[static_cast<size_t>(index)] : nullptr;
    }

    // Builds the schedule from the inputs; the engine's cash-flow errors
    // pass on (SetEngineInputs says which).
    void Calculate() override
    {
        SetEngineInputs();
        engine_.Calculate();
        TakeResults();
    }
    // Recomputes from the rows as they are (dates, amounts and rates kept)
    // with the other inputs of the record, so rows loaded from a file are
    // recomputed with what the window shows; fewer rows than the engine
    // needs raise 517.
    void Recalculate() override
    {
        if (RowCount() < MinimumRows())
            RaiseCashFlowError(517);
        SetEngineInputs();
        engine_.Recalculate(&Schedule);
        TakeResults();
    }
    // No rows and no totals: what an earlier calculation built.
    void ClearResults() override
    {
        EmptySchedule();
        ClearTotals();
    }

    TScheduleCell Cell(int index, int column) const override
    {
        const Row* row = ScheduleRow(index);
        const auto& columns = Layout().Columns;
        if (!row || column < 0 || column >= static_cast<int>(columns.size()))
            return {};
        const TScheduleColumn<Row>& c = columns[static_cast<size_t>(column)];
        switch (c.What) {
        case TScheduleColumn<Row>::Kind::Label: return {TScheduleCell::Kind::Text, row->Label};
        case TScheduleColumn<Row>::Kind::Date: return {TScheduleCell::Kind::Date, {}, row->Date};
        case TScheduleColumn<Row>::Kind::Number: return {TScheduleCell::Kind::Number, {}, BadDate, row->*c.Field};
        }
        return {};
    }

    static constexpr bool HasRates() { return Fields::Rate != nullptr; }
    void CopyToAdjustList(TAdjustList* list) const override
    {
        if (!list)
            RaiseCashFlowError(517);
        list->clear();
        list->reserve(Schedule.size());
        for (size_t i = 0; i < Schedule.size(); ++i) {
            const Row& r = Schedule[i];
            // Without rates of its own a row hands on none; the amount
            // dialog never reads them.
            list->push_back({CutLabel(r.Label, TAdjustNode::CopiedLabel), static_cast<int32_t>(i), r.Date,
                             r.*Fields::Amount, HasRates() ? r.*Fields::Rate : 0});
        }
    }
    void LoadAdjustedList(const TAdjustList* list) override
    {
        if (!list)
            RaiseCashFlowError(517);
        const size_t n = std::min(list->size(), Schedule.size());
        for (size_t i = 0; i < n; ++i) {
            Schedule[i].*Fields::Amount = (*list)[i].Amount;
            if (HasRates())
                Schedule[i].*Fields::Rate = (*list)[i].Rate;
        }
    }
    void ResetAmounts(double amount) override
    {
        for (Row& r : Schedule)
            r.*Fields::Amount = amount;
    }
    void ResetRates(double rate) override
    {
        if (HasRates())
            for (Row& r : Schedule)
                r.*Fields::Rate = rate;
    }

protected:
    // The look of the schedule: its reports' page set-ups, its columns, its
    // report's headings, row line and year totals.
    virtual const TScheduleLayout<Row>& Layout() const = 0;
    ReportPageSetup SummaryPageSetup() const override { return Layout().SummaryPage; }
    ReportPageSetup SchedulePageSetup() const override { return Layout().SchedulePage; }

    // The texts of a report row line: a money field, the date, the label
    // through a format.
    static TReportColumn<Row> MoneyAt(double at, double Row::*field)
    {
        return {at, [field](const Row& r) { return Format("%m", {r.*field}); }};
    }
    static TReportColumn<Row> DateAt(double at)
    {
        return {at, [](const Row& r) { return FullDateText(r.Date); }};
    }
    static TReportColumn<Row> LabelAt(double at, std::string format)
    {
        return {at, [format](const Row& r) { return Format(format, {r.Label}); }};
    }

    // The table of the Schedule page's clipboard text: the heading lines
    // (the last followed by an empty line), then a line per row, cells
    // separated by tabs.
    std::string ClipboardTable() const
    {
        const auto& columns = Layout().Columns;
        const size_t headingLines = columns.empty() ? 0 : columns.front().Headings.size();
        std::string t;
        for (size_t h = 0; h < headingLines; ++h) {
            for (size_t c = 0; c < columns.size(); ++c)
                t += (c ? "\t" : "") + Format(columns[c].HeadingFormat, {columns[c].Headings[h]});
            t += h + 1 < headingLines ? "\r\n" : "\r\n\r\n";
        }
        for (const Row& row : Schedule) {
            for (size_t c = 0; c < columns.size(); ++c) {
                const TScheduleColumn<Row>& col = columns[c];
                t += c ? "\t" : "";
                switch (col.What) {
                case TScheduleColumn<Row>::Kind::Label: t += Format(col.ValueFormat, {row.Label}); break;
                case TScheduleColumn<Row>::Kind::Date: t += Format(col.ValueFormat, {FullDateText(row.Date)}); break;
                case TScheduleColumn<Row>::Kind::Number: t += Format(col.ValueFormat, {row.*col.Field}); break;
                }
            }
            t += "\r\n";
        }
        return t;
    }

    // The rows of the schedule report, a line each, with the year totals
    // the layout asks for after each calendar year; beforeRow(k) may print
    // above row k. pageHeader begins the first page of rows and, whenever
    // fewer than 7 lines are left, the next.
    void PrintRows(TReport& report, const std::function<void()>& pageHeader,
                   const std::function<void(size_t)>& beforeRow = {}) const
    {
        const TScheduleLayout<Row>& layout = Layout();
        pageHeader();
        const auto pageCheck = [&] {
            if (report.LinesLeft() < 7)
                pageHeader();
        };
        const size_t sums = layout.YearTotals ? layout.YearTotals->Sums.size() : 0;
        std::vector<double> year(sums, 0.0), running(sums, 0.0);
        const auto totals = [&] {
            const TYearTotals<Row>& y = *layout.YearTotals;
            // Just under the row, clear of its letters and of the totals.
            const double rule = report.YPos() + std::max(0.045, report.TextBelow());
            report.Line(y.RuleFrom, rule, y.RuleTo, rule);
            const auto line = [&](const char* caption, const std::vector<double>& values) {
                report.NewLine();
                report.SetItalic(true);
                report.PrintRight(caption, y.CaptionAt);
                report.SetItalic(false);
                for (size_t i = 0; i < sums; ++i)
                    report.PrintRight(Format("%m", {values[i]}), y.Sums[i].At);
            };
            line("Annual Totals:", year);
            if (y.Running)
                line("Running Totals:", running);
            pageCheck();
        };
        for (size_t k = 0; k < Schedule.size(); ++k) {
            const Row& row = Schedule[k];
            if (layout.YearTotals) {
                if (k > 0 && CalendarYear(row.Date) != CalendarYear(Schedule[k - 1].Date)) {
                    totals();
                    report.NewLine();
                    std::fill(year.begin(), year.end(), 0.0);
                }
                for (size_t i = 0; i < sums; ++i)
                    year[i] += layout.YearTotals->Sums[i].Of(row);
            }
            if (beforeRow)
                beforeRow(k);
            report.NewLine();
            for (const TReportColumn<Row>& c : layout.RowLine)
                report.PrintRight(c.Text(row), c.At);
            pageCheck();
            for (size_t i = 0; i < sums; ++i)
                running[i] += layout.YearTotals->Sums[i].Of(row);
        }
        if (layout.YearTotals && !Schedule.empty())
            totals();
    }

    // The record's inputs into the engine; a choice outside its list is no
    // code the engine knows (512).
    virtual void SetEngineInputs() = 0;
    // The engine's totals into the record, the rows being in Schedule.
    virtual void TakeTotals() = 0;
    // The rows a recalculation needs at the least.
    virtual int MinimumRows() const { return 1; }

    // No rows, and the window told so.
    void EmptySchedule()
    {
        Schedule.clear();
        Touch();
    }

    // ---- the case file: the calculator's fields (layout), then the rows ----
    // The file's fields from the record, then every row.
    void SaveCase(const std::string& path, const TCaseLayout& layout) const
    {
        ByteWriter w(layout.Size() + Schedule.size() * Row::Size);
        layout.Write(w, RowCount());
        for (Row row : Schedule) {
            RowForFile(row);
            WriteScheduleRow(w, row);
        }
        WriteFileAtomically(path, WithHeader(*FileRec(), w.Data()));
    }
    // Reads the file into a copy of live through layoutOf(copy), then the
    // rows: as many as the layout's row count says, or else every whole row
    // to the end. accept(copy, rows) checks and fills what the file does not
    // hold. Anything that fails raises finance error 412 and nothing
    // changes; otherwise the copy and the rows are taken.
    template <class Record, class LayoutOf, class Accept>
    void LoadCase(const std::string& path, Record& live, LayoutOf layoutOf, Accept accept)
    {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        CheckHeader(bytes, *FileRec(), [this](const std::string& why) { RefuseFile(why); });
        Record rec = live;
        std::vector<Row> rows;
        try {
            ByteReader r(bytes);
            r.Seek(TCalcFileHeader::Size);
            const std::optional<int64_t> stored = layoutOf(rec).Read(r);
            if (stored && (*stored < 0 || static_cast<uint64_t>(*stored) * Row::Size != r.Remaining()))
                throw EBinaryFormat("row count differs from the file's size");
            if (r.Remaining() % Row::Size != 0)
                throw EBinaryFormat("a part of a row");
            const size_t count = r.Remaining() / Row::Size;
            rows.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                Row row = ReadScheduleRow<Row>(r);
                RowFromFile(row);
                if (!IsPaymentFrequency(row.PaymentFrequency) || !IsCompounding(row.Compounding))
                    throw EBinaryFormat("row code outside its list");
                rows.push_back(std::move(row));
            }
            accept(rec, rows);
        } catch (const EBinaryFormat& e) {
            RefuseFile(e.what());
        }
        // Every field of the rows was checked as they were read; the year
        // numbers are derived again from the dates, so the year tabs never
        // depend on what a file claims.
        int32_t year = 1;
        for (size_t k = 0; k < rows.size(); ++k) {
            if (k > 0 && CalendarYear(rows[k].Date) != CalendarYear(rows[k - 1].Date))
                ++year;
            rows[k].YearIndex = year;
        }
        live = std::move(rec);
        Schedule = std::move(rows);
        Touch();
    }
    // A row as the file keeps it, and back: the codes of its frequency and
    // compounding as they stand in the rows (default), or as the file has
    // them.
    virtual void RowForFile(Row& row) const { (void)row; }
    virtual void RowFromFile(Row& row) const { (void)row; }

    Engine engine_;

private:
    void TakeResults()
    {
        engine_.CopyTo(&Schedule);
        Touch();
        TakeTotals();
    }
};

} // namespace kelro
