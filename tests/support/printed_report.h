#pragma once
// Reports printed as the user prints them, then read back. Every job a
// buffer runs is rendered on a recorder and, where a folder is given, also
// written to a PDF file on letter paper through the printer backend; the
// tests then look for what a printed page must never show: a character
// outside the part of the paper every printer reaches, a run of '#' where a
// figure was, or two texts of a line closer than a blank (read as one).
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/report.h"
#include "platform/report_qt.h"
#include "platform/report_recorder.h"

namespace kelro::printed {

// A report of one calculator: the buffer made and calculated, then printed
// as its Print button prints it.
struct ReportCase {
    const char* name;
    std::function<std::shared_ptr<void>()> make; // the calculated buffer
    std::function<void(void*)> print;
};

template <class Buffer>
ReportCase Case(const char* name, std::function<void(Buffer&)> fill,
                std::function<void(Buffer&)> print = [](Buffer& b) { b.Print(); })
{
    return {name,
            [fill] {
                auto b = std::make_shared<Buffer>();
                b->SetTitle(b->BaseTitle() + " 1");
                fill(*b);
                return std::static_pointer_cast<void>(b);
            },
            [print](void* b) { print(*static_cast<Buffer*>(b)); }};
}

// What a printer cannot reach: a quarter inch along each edge of the paper.
constexpr double kUnprintable = 0.25;

struct PrintedJob {
    TReportJob Job;
    std::shared_ptr<TReportRecorder> Recording;
    std::string Pdf; // the file written, empty without a folder
};

// Takes every report job instead of the printer for its lifetime.
class ScopedPrintedReports {
public:
    explicit ScopedPrintedReports(std::string pdfFolder = {}) : folder_(std::move(pdfFolder))
    {
        previous_ = SetReportRunner([this](const TReportJob& job) {
            PrintedJob run{job, std::make_shared<TReportRecorder>(), {}};
            RenderReport(job, *run.Recording);
            if (!folder_.empty()) {
                QDir().mkpath(QString::fromStdString(folder_));
                run.Pdf = folder_ + "/report" + std::to_string(runs_.size() + 1) + ".pdf";
                PrintReportToPdf(job, run.Pdf, "en_US.UTF-8");
            }
            runs_.push_back(std::move(run));
        });
    }
    ~ScopedPrintedReports() { SetReportRunner(std::move(previous_)); }
    ScopedPrintedReports(const ScopedPrintedReports&) = delete;
    ScopedPrintedReports& operator=(const ScopedPrintedReports&) = delete;

    const std::vector<PrintedJob>& Runs() const { return runs_; }
    const PrintedJob& Last() const { return runs_.back(); }

private:
    std::string folder_;
    std::vector<PrintedJob> runs_;
    ReportRunner previous_;
};

inline std::string TrimBlanks(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The recorder's character: 0.6 of the point size, in inches.
inline double Pitch(const ReportFont& font) { return 0.6 * font.Size / 72.0; }

// Whether a text holds a run of '#' standing for a figure: a word of '#'
// alone, in parentheses or after a minus sign. The captions' "(#):" and the
// heading "# of" are no figures.
inline bool Hashed(const std::string& text)
{
    static const std::regex run(R"((^|\s)\(?-?#+\)?(\s|$))");
    static const std::regex heading(R"((^|\s)# of(\s|$))");
    return std::regex_search(std::regex_replace(text, heading, " "), run);
}

// What the recording shows that a page must not: "outside: text" for a text
// whose characters pass within a quarter inch of an edge (its box from 0.85
// of its size above the baseline to 0.3 below, as the printer faces reach), "hashed: text" for a run of
// '#', "crowded: left | right" for two texts of a baseline less than a blank
// of the smaller font apart.
inline std::vector<std::string> LayoutFaults(const TReportRecorder& rec)
{
    struct Inked {
        double Left, Right, Blank;
        std::string Text;
    };
    std::map<std::pair<int, long>, std::vector<Inked>> lines;
    std::vector<std::string> faults;
    constexpr double kSlack = 1e-9;
    for (const RecordedItem& item : rec.Items()) {
        const std::string text = TrimBlanks(item.Text);
        if (item.What != RecordedItem::Kind::Text || text.empty())
            continue;
        const double pitch = Pitch(item.Font);
        const double left = item.X + static_cast<double>(item.Text.find(text)) * pitch;
        const double right = left + static_cast<double>(text.size()) * pitch;
        const double size = item.Font.Size / 72.0;
        if (left < kUnprintable - kSlack || right > rec.PageWidth() - kUnprintable + kSlack ||
            item.Y - 0.85 * size < kUnprintable - kSlack || item.Y + 0.3 * size > rec.PageHeight() - kUnprintable + kSlack)
            faults.push_back("outside: " + text);
        if (Hashed(text))
            faults.push_back("hashed: " + text);
        lines[{item.Page, std::lround(item.Y * 1000.0)}].push_back({left, right, pitch, text});
    }
    for (auto& [key, texts] : lines) {
        std::sort(texts.begin(), texts.end(), [](const Inked& a, const Inked& b) { return a.Left < b.Left; });
        for (size_t a = 0; a < texts.size(); ++a)
            for (size_t b = a + 1; b < texts.size(); ++b)
                if (texts[b].Left < texts[a].Right + std::min(texts[a].Blank, texts[b].Blank) - 1e-6)
                    faults.push_back("crowded: " + texts[a].Text + " | " + texts[b].Text);
    }
    return faults;
}

// The words of every text, split at blanks, less page numbers ("Page:" and
// the number after it): the same for any two printings that show the same
// things, however laid out and on however many pages.
inline void AddWords(std::set<std::string>& words, const std::vector<std::string>& inOrder)
{
    for (size_t k = 0; k < inOrder.size(); ++k) {
        if (inOrder[k] == "Page:") {
            ++k;
            continue;
        }
        if (inOrder[k].rfind("Page:", 0) != 0)
            words.insert(inOrder[k]);
    }
}

inline std::set<std::string> Words(const TReportRecorder& rec)
{
    std::vector<const RecordedItem*> texts;
    for (const RecordedItem& item : rec.Items())
        if (item.What == RecordedItem::Kind::Text)
            texts.push_back(&item);
    std::stable_sort(texts.begin(), texts.end(), [](const RecordedItem* a, const RecordedItem* b) {
        return std::make_tuple(a->Page, std::lround(a->Y * 1000.0), a->X) <
               std::make_tuple(b->Page, std::lround(b->Y * 1000.0), b->X);
    });
    std::vector<std::string> inOrder;
    for (const RecordedItem* item : texts) {
        std::istringstream in(item->Text);
        for (std::string w; in >> w;)
            inOrder.push_back(w);
    }
    std::set<std::string> words;
    AddWords(words, inOrder);
    return words;
}

// Whether the recording shows text as one text of its own (blanks at either
// end aside).
inline bool Shows(const TReportRecorder& rec, const std::string& text)
{
    return std::any_of(rec.Items().begin(), rec.Items().end(), [&](const RecordedItem& i) {
        return i.What == RecordedItem::Kind::Text && TrimBlanks(i.Text) == text;
    });
}

// ---- PDF files -----------------------------------------------------------------

inline bool CanReadPdf() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// A word as pdftotext reads it, its box in points from the page's top left.
struct PdfWord {
    int Page = 0;
    std::string Text;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct PdfPages {
    double Width = 0, Height = 0; // points
    std::vector<PdfWord> Words;
};

inline PdfPages ReadPdf(const std::string& path)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", QString::fromStdString(path), "-"});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    static const QRegularExpression word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    PdfPages pages;
    int number = 0;
    qsizetype at = 0;
    for (;;) {
        const auto nextPage = page.match(html, at);
        const qsizetype end = nextPage.hasMatch() ? nextPage.capturedStart() : html.size();
        for (auto m = word.globalMatch(html.mid(at, end - at)); m.hasNext();) {
            const auto found = m.next();
            QString text = found.captured(5);
            text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace(
                "&apos;", "'");
            pages.Words.push_back({number, text.toStdString(), found.captured(1).toDouble(),
                                   found.captured(2).toDouble(), found.captured(3).toDouble(),
                                   found.captured(4).toDouble()});
        }
        if (!nextPage.hasMatch())
            break;
        ++number;
        pages.Width = nextPage.captured(1).toDouble();
        pages.Height = nextPage.captured(2).toDouble();
        at = nextPage.capturedEnd();
    }
    return pages;
}

// Words of the PDF that lie within a quarter inch (18 points) of an edge
// of their page, or hold a '#'.
inline std::vector<std::string> PdfFaults(const PdfPages& pdf)
{
    std::vector<std::string> faults;
    const double edge = kUnprintable * 72.0;
    for (const PdfWord& w : pdf.Words) {
        // pdftotext's box runs from the face's ascent to its descent, a
        // little beyond the ink: a hundredth of a point is rounding.
        if (w.Left < edge - 0.01 || w.Right > pdf.Width - edge + 0.01 || w.Top < edge - 0.01 ||
            w.Bottom > pdf.Height - edge + 0.01)
            faults.push_back("outside: " + w.Text);
        // A word of one '#' is the heading "# of" (a run is never cut so
        // short at these sizes).
        if (Hashed(w.Text) && w.Text != "#")
            faults.push_back("hashed: " + w.Text);
    }
    return faults;
}

inline std::set<std::string> Words(const PdfPages& pdf)
{
    std::vector<std::string> inOrder;
    for (const PdfWord& w : pdf.Words)
        inOrder.push_back(w.Text);
    std::set<std::string> words;
    AddWords(words, inOrder);
    return words;
}

} // namespace kelro::printed
