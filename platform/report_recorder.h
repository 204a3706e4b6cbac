#pragma once
// A report canvas that keeps what was drawn, so tests read a report as
// lines of text. Text widths follow a fixed-pitch font: each character is
// 0.6 of the point size wide, as in Courier.
#include <memory>
#include <string>
#include <vector>

#include "platform/report.h"

namespace kelro {

struct RecordedItem {
    enum class Kind { Text, Line, Box, Chart };
    Kind What = Kind::Text;
    int Page = 0;
    double X = 0.0, Y = 0.0;   // text: left end and baseline
    double X2 = 0.0, Y2 = 0.0; // line end, box or chart corner
    std::string Text;
    ReportFont Font;
    std::shared_ptr<const TChartData> Chart; // what a chart item showed
};

class TReportRecorder : public TReportCanvas {
public:
    explicit TReportRecorder(double pageWidth = 8.5, double pageHeight = 11.0)
        : pageWidth_(pageWidth), pageHeight_(pageHeight) {}

    void BeginPage(int pageNumber) override;
    void EndPage() override;
    void DrawText(double x, double baseline, const std::string& text, const ReportFont& font) override;
    void DrawLine(double x1, double y1, double x2, double y2) override;
    void DrawBox(double left, double top, double right, double bottom) override;
    void DrawChart(const TChartData& chart, double left, double top, double right, double bottom) override;
    double TextWidth(const std::string& text, const ReportFont& font) override;
    double PageWidth() const override { return pageWidth_; }
    double PageHeight() const override { return pageHeight_; }

    const std::vector<RecordedItem>& Items() const { return items_; }
    // Page numbers begun, in order.
    const std::vector<int>& Pages() const { return pages_; }
    // The texts of each baseline, left to right, blanks around each text
    // trimmed, joined by one tab. Page 0 means every page.
    std::vector<std::string> TextLines(int page = 0) const;
    // What prints over something else or off the paper: each text whose ink
    // (its characters less the blanks at either end) leaves the page, as
    // "text", and each two texts of one baseline whose ink meets, or comes
    // closer than apart inches, as "left text | right text".
    std::vector<std::string> Collisions(double apart = 0.0) const;

private:
    // A new item of the current page with its two corners (or ends).
    RecordedItem& Record(RecordedItem::Kind what, double x, double y, double x2, double y2);

    double pageWidth_, pageHeight_;
    int current_ = 0;
    bool open_ = false;
    std::vector<int> pages_;
    std::vector<RecordedItem> items_;
};

// Installs a runner that renders every report job on a recorder instead of
// the printer, for its lifetime.
class ScopedReportRecorder {
public:
    struct Run {
        TReportJob Job;
        std::shared_ptr<TReportRecorder> Recording;
    };
    ScopedReportRecorder();
    ~ScopedReportRecorder();
    ScopedReportRecorder(const ScopedReportRecorder&) = delete;
    ScopedReportRecorder& operator=(const ScopedReportRecorder&) = delete;

    const std::vector<Run>& Runs() const { return runs_; }
    // The recording of the last job; throws when no job ran.
    const TReportRecorder& Last() const;

private:
    std::vector<Run> runs_;
    ReportRunner previous_;
};

} // namespace kelro
