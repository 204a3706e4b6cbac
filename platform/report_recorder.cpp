#include "platform/report_recorder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace kelro {

namespace {
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

size_t Utf8Length(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
} // namespace

void TReportRecorder::BeginPage(int pageNumber)
{
    if (open_)
        throw std::logic_error("report page begun twice");
    current_ = pageNumber;
    open_ = true;
    pages_.push_back(pageNumber);
}

void TReportRecorder::EndPage()
{
    if (!open_)
        throw std::logic_error("report page ended without beginning");
    open_ = false;
}

void TReportRecorder::DrawText(double x, double baseline, const std::string& text, const ReportFont& font)
{
    RecordedItem& item = Record(RecordedItem::Kind::Text, x, baseline, 0.0, 0.0);
    item.Text = text;
    item.Font = font;
}

RecordedItem& TReportRecorder::Record(RecordedItem::Kind what, double x, double y, double x2, double y2)
{
    RecordedItem item;
    item.What = what;
    item.Page = current_;
    item.X = x;
    item.Y = y;
    item.X2 = x2;
    item.Y2 = y2;
    items_.push_back(item);
    return items_.back();
}

void TReportRecorder::DrawLine(double x1, double y1, double x2, double y2)
{
    Record(RecordedItem::Kind::Line, x1, y1, x2, y2);
}

void TReportRecorder::DrawBox(double left, double top, double right, double bottom)
{
    Record(RecordedItem::Kind::Box, left, top, right, bottom);
}

void TReportRecorder::DrawChart(const TChartData& chart, double left, double top, double right, double bottom)
{
    Record(RecordedItem::Kind::Chart, left, top, right, bottom).Chart = std::make_shared<const TChartData>(chart);
}

double TReportRecorder::TextWidth(const std::string& text, const ReportFont& font)
{
    return static_cast<double>(Utf8Length(text)) * 0.6 * font.Size / 72.0;
}

std::vector<std::string> TReportRecorder::TextLines(int page) const
{
    // Baselines are compared in thousandths of an inch so arithmetic noise
    // does not split one line in two.
    std::map<std::pair<int, long>, std::vector<const RecordedItem*>> lines;
    for (const auto& item : items_) {
        if (item.What != RecordedItem::Kind::Text || (page != 0 && item.Page != page))
            continue;
        lines[{item.Page, std::lround(item.Y * 1000.0)}].push_back(&item);
    }
    std::vector<std::string> out;
    for (auto& [key, items] : lines) {
        std::stable_sort(items.begin(), items.end(),
                         [](const RecordedItem* a, const RecordedItem* b) { return a->X < b->X; });
        std::string line;
        for (const RecordedItem* item : items) {
            const std::string text = Trim(item->Text);
            if (text.empty())
                continue;
            if (!line.empty())
                line += '\t';
            line += text;
        }
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> TReportRecorder::Collisions(double apart) const
{
    struct Inked {
        double Left, Right;
        std::string Text;
    };
    std::map<std::pair<int, long>, std::vector<Inked>> lines;
    for (const auto& item : items_) {
        const std::string text = Trim(item.Text);
        if (item.What != RecordedItem::Kind::Text || text.empty())
            continue;
        const double pitch = 0.6 * item.Font.Size / 72.0;
        const double left = item.X + static_cast<double>(Utf8Length(item.Text.substr(0, item.Text.find(text)))) * pitch;
        lines[{item.Page, std::lround(item.Y * 1000.0)}].push_back(
            {left, left + static_cast<double>(Utf8Length(text)) * pitch, text});
    }
    constexpr double kSlack = 1e-9;
    std::vector<std::string> out;
    for (auto& [key, texts] : lines) {
        std::sort(texts.begin(), texts.end(), [](const Inked& a, const Inked& b) { return a.Left < b.Left; });
        for (size_t a = 0; a < texts.size(); ++a) {
            if (texts[a].Left < -kSlack || texts[a].Right > pageWidth_ + kSlack)
                out.push_back(texts[a].Text);
            for (size_t b = a + 1; b < texts.size() && texts[b].Left < texts[a].Right + apart - kSlack; ++b)
                out.push_back(texts[a].Text + " | " + texts[b].Text);
        }
    }
    return out;
}

ScopedReportRecorder::ScopedReportRecorder()
{
    previous_ = SetReportRunner([this](const TReportJob& job) {
        Run run{job, std::make_shared<TReportRecorder>()};
        runs_.push_back(run);
        RenderReport(job, *run.Recording);
    });
}

ScopedReportRecorder::~ScopedReportRecorder() { SetReportRunner(std::move(previous_)); }

const TReportRecorder& ScopedReportRecorder::Last() const
{
    if (runs_.empty())
        throw std::logic_error("no report was run");
    return *runs_.back().Recording;
}

} // namespace kelro
