#pragma once
// Reports printed at the printer fonts a user picks, with the settings,
// today, masks and account the reports read as a user in the United States
// has them; and the check every calculator's reports pass: what a report
// shows at 10 points it shows at 12, 14 and 16, each figure whole, inside
// the printable paper, no two texts of a line within a blank.
#include <gtest/gtest.h>

#include <QFont>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "engine/amortization/amort_account_rec.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "engine/dates/st_date.h"
#include "shell/case_file.h"
#include "shell/font_ex.h"
#include "shell/settings_store.h"
#include "support/printed_report.h"

namespace kelro::printed {

class PrintedReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        store_->Store().SetRunTimes(1);
        store_->Store().SetPreparer("Pat Preparer");
        SetLastFileFolder(dir_.path().toStdString());
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
        previousLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetGlobalMasks(TMasks(1));
        TAmortAccountRec& a = DefaultAccount();
        a = TAmortAccountRec{};
        a.FirstName = "Alexandra";
        a.MiddleInitial = "J";
        a.LastName = "Whitmore-Castellanos";
        a.Business = "Castellanos Property Holdings";
        a.Address1 = "1234 Longview Terrace, Suite 500";
        a.City = "San Francisco";
        a.State = "CA";
        a.Zip = "94110-2231";
        a.Phone1 = "415-555-0187";
    }
    void TearDown() override
    {
        DefaultAccount() = TAmortAccountRec{};
        QLocale::setDefault(previousLocale_);
        SetTodayProvider({});
        SetLastFileFolder({});
        store_.reset();
    }

    // The report print runs with the printer font at size, also written to
    // a PDF file when pdf is set.
    PrintedJob PrintAt(int size, const std::function<void()>& print, bool pdf = false)
    {
        PrinterFont().Assign(QFont("Courier New", size));
        ScopedPrintedReports reports(pdf ? dir_.path().toStdString() + "/" + std::to_string(size) : std::string());
        print();
        EXPECT_EQ(reports.Runs().size(), 1u);
        return reports.Last();
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> store_;
    QLocale previousLocale_;
};

// One calculator's report of a table of them.
class ReportAtFonts : public PrintedReports, public ::testing::WithParamInterface<ReportCase> {
protected:
    PrintedJob PrintAt(int size, bool pdf = false)
    {
        const auto buffer = GetParam().make();
        return PrintedReports::PrintAt(size, [&] { GetParam().print(buffer.get()); }, pdf);
    }

    // At 10 points the report stands as laid out; at 12, 14 and 16 it shows
    // the same words. With pdf, on the printer's own face too (the PDF file,
    // read back with pdftotext), at 10 and 14, where pdftotext is at hand.
    void ExpectWhatTenPointsShowsAtEverySize(bool pdf)
    {
        pdf = pdf && CanReadPdf();
        const PrintedJob ten = PrintAt(10, pdf);
        EXPECT_EQ(LayoutFaults(*ten.Recording), std::vector<std::string>{}) << "at 10 points";
        const std::set<std::string> words = Words(*ten.Recording);
        for (int size : {12, 14, 16}) {
            const PrintedJob at = PrintAt(size, pdf && size == 14);
            EXPECT_EQ(LayoutFaults(*at.Recording), std::vector<std::string>{}) << "at " << size << " points";
            EXPECT_EQ(Words(*at.Recording), words) << "at " << size << " points";
            if (!at.Pdf.empty()) {
                const PdfPages read = ReadPdf(at.Pdf);
                EXPECT_EQ(PdfFaults(read), std::vector<std::string>{}) << "PDF at " << size << " points";
                EXPECT_EQ(Words(read), Words(ReadPdf(ten.Pdf))) << "PDF at " << size << " points";
            }
        }
    }
};

} // namespace kelro::printed
