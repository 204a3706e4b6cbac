// The loan database: opening the five tables of a database with 100,000
// schedule rows (their ten index tags built in memory on the way), and
// saving then getting a 30-year monthly loan's 361 lines in it.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "engine/amortization/amort_flex_methods.h"
#include "engine/dates/st_date.h"
#include "loans/amort_dm.h"

using namespace kelro;

namespace {

TFlexAmortRows MonthlySchedule()
{
    TschNormalAmort s;
    s.SetParameters(360, DMYtoStDate(1, 1, 2025), Currency::FromDouble(200000), Currency(), 6.5,
                    DMYtoStDate(1, 2, 2025), 0, Currency(), 0, 0, 6, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, false,
                    false, false);
    s.Calculate();
    return s.Rows();
}

// 1,000 accounts with one loan each; 277 of the loans have a full schedule,
// 100,000 Trans rows in all.
struct BigDatabase {
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    TFlexAmortRows schedule = MonthlySchedule();

    BigDatabase()
    {
        TdmAmort dm(folder);
        dm.CreateEmptyDatabase();
        TAmortAccountRec account;
        TAmortLoanRec loan;
        TFlexAmortRows lines;
        dm.Attach(&account, &loan, amSave, &lines);
        size_t rows = 0;
        for (int i = 0; i < 1000; ++i) {
            dm.NewAccount();
            dm.tblAccnts.SetString("LASTNAME", "Name" + std::to_string(i % 97));
            dm.tblAccnts.SetString("FIRSTNAME", "First" + std::to_string(i));
            dm.tblAccnts.SetString("CITY", "City" + std::to_string(i % 13));
            dm.tblAccnts.Post();
            dm.NewLoan();
            if (rows < 100000) {
                lines = schedule;
                if (rows + lines.size() > 100000)
                    lines.resize(100000 - rows);
                rows += lines.size();
                dm.SaveAccountAndLoan();
            }
        }
    }
};

BigDatabase& Database()
{
    static BigDatabase db;
    return db;
}

void BM_OpenFiveTablesWith100kRows(benchmark::State& state)
{
    BigDatabase& db = Database();
    size_t rows = 0;
    for (auto _ : state) {
        TdmAmort dm(db.folder);
        dm.OpenTables();
        rows = dm.tblTrans.File().RecordCount();
        dm.CloseTables();
    }
    state.counters["trans_rows"] = double(rows);
}

void BM_SaveAndGet360LineLoan(benchmark::State& state)
{
    BigDatabase& db = Database();
    TdmAmort dm(db.folder);
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm.Attach(&account, &loan, amSave, &lines);
    dm.tblAccnts.Last();  // a loan among 100,000 rows of others
    for (auto _ : state) {
        lines = db.schedule;
        dm.SaveAccountAndLoan();
        lines.clear();
        dm.GetAccountAndLoan();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = double(lines.size());
}

} // namespace

BENCHMARK(BM_OpenFiveTablesWith100kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndGet360LineLoan)->Unit(benchmark::kMillisecond);
