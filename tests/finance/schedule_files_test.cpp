// The .pvs, .aty and .fv case files: byte-exact round trips, the documented
// layouts, and damaged or hostile files refused whole with finance error 412
// while the buffer keeps what it had.
#include <QFile>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/finance_errors.h"
#include "finance/annuity_buffer.h"
#include "finance/fv_buffer.h"
#include "finance/pv_series_buffer.h"
#include "schedule_test_support.h"
#include "shell/case_file.h"

namespace kelro {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read(const QString& path) { return ReadWholeFile(path.toStdString()); }

void Write(const QString& path, const Bytes& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

int16_t I16At(const Bytes& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }
int32_t I32At(const Bytes& b, size_t at)
{
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
void PutI16(Bytes& b, size_t at, int16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
void PutI32(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
void PutF64(Bytes& b, size_t at, double v) { std::memcpy(&b[at], &v, 8); } // little-endian host

// One calculator's buffer behind a common face.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<TScheduleBuffer>()> make; // calculated
    size_t header;                                          // bytes before the rows
    size_t rowSize;
    size_t firstMoney;                                      // offset of a double in the header
    // Never calculated, its first money input (at firstMoney) 500.
    std::function<std::unique_ptr<TScheduleBuffer>()> fresh;
};

std::unique_ptr<TScheduleBuffer> Series()
{
    auto b = std::make_unique<TbufPVSeries>();
    b->Rec.oedCashFlowAmount = 100;
    b->Rec.oedNumPmts = 12;
    b->Rec.oedRate = 12;
    b->Rec.oedStartDate = DMYtoStDate(15, 1, 2004, 0);
    b->Calculate();
    return b;
}

std::unique_ptr<TScheduleBuffer> Annuity()
{
    auto b = std::make_unique<TbufAnnuity>();
    b->Rec.oedPV = 100000;
    b->Rec.oedWithdrawal = -1000;
    b->Rec.oedRate = 6;
    b->Rec.oedInflationRate = 3;
    b->Rec.oedStartingDate = DMYtoStDate(15, 1, 2004, 0);
    b->Calculate();
    return b;
}

std::unique_ptr<TScheduleBuffer> Future()
{
    auto b = std::make_unique<TbufFV>();
    b->Rec.oedPV = 1000;
    b->Rec.oedDeposit = 100;
    b->Rec.oedNumPmts = 12;
    b->Rec.oedRate = 12;
    b->Rec.oedMarginalTaxRate = 28;
    b->Rec.oedInflationRate = 3;
    b->Rec.oedStartingDate = DMYtoStDate(15, 1, 2004, 0);
    b->Rec.oedStartingDay = "Thursday";
    b->Calculate();
    return b;
}

template <class Buffer, auto Field>
std::unique_ptr<TScheduleBuffer> Fresh()
{
    auto b = std::make_unique<Buffer>();
    b->Rec.*Field = 500;
    return b;
}

const Kind kSeries{"Series", &Series, 64, 56, 24, &Fresh<TbufPVSeries, &TbufPVSeries::Record::oedCashFlowAmount>};
const Kind kAnnuity{"Annuity", &Annuity, 128, 80, 24, &Fresh<TbufAnnuity, &TbufAnnuity::Record::oedPV>};
const Kind kFuture{"FutureValue", &Future, 144, 96, 24, &Fresh<TbufFV, &TbufFV::Record::oedPV>};

class ScheduleFiles : public ScheduleTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(ScheduleFiles, SavedFileLoadsAndSavesAgainByteForByte)
{
    const Kind& k = GetParam();
    auto original = k.make();
    original->SaveToFile(Path("a").toStdString());
    const Bytes first = Read(Path("a"));
    ASSERT_EQ(first.size(), k.header + static_cast<size_t>(original->RowCount()) * k.rowSize);

    auto loaded = k.make();
    // A schedule edited in between, so the load has something to replace.
    loaded->ResetAmounts(1);
    loaded->LoadFromFile(Path("a").toStdString());
    ASSERT_EQ(loaded->RowCount(), original->RowCount());
    for (int i = 0; i < original->RowCount(); ++i) {
        EXPECT_EQ(loaded->ScheduleDate(i), original->ScheduleDate(i));
        EXPECT_EQ(loaded->YearOfRow(i), original->YearOfRow(i));
    }
    EXPECT_EQ(loaded->LastYear(), original->LastYear());
    loaded->SaveToFile(Path("b").toStdString());
    EXPECT_EQ(Read(Path("b")), first);
}

TEST_P(ScheduleFiles, DamagedFilesAreRefusedAndChangeNothing)
{
    const Kind& k = GetParam();
    auto source = k.make();
    source->SaveToFile(Path("good").toStdString());
    const Bytes good = Read(Path("good"));
    const size_t row1 = k.header + k.rowSize; // the second row

    std::vector<std::pair<const char*, Bytes>> damaged;
    damaged.push_back({"empty", {}});
    damaged.push_back({"header cut", Bytes(good.begin(), good.begin() + 10)});
    damaged.push_back({"fields cut", Bytes(good.begin(), good.begin() + static_cast<long>(k.header) - 3)});
    damaged.push_back({"row cut", Bytes(good.begin(), good.end() - 10)});
    {
        Bytes b = good;
        b[1] = static_cast<uint8_t>(std::tolower(b[1])); // a signature differing in case
        damaged.push_back({"signature", b});
    }
    {
        Bytes b = good;
        b[18] = 1; // version 1.1
        damaged.push_back({"version", b});
    }
    {
        Bytes b = good;
        PutF64(b, k.firstMoney, std::numeric_limits<double>::quiet_NaN());
        damaged.push_back({"not a number", b});
    }
    {
        Bytes b = good;
        PutI32(b, row1 + 8, 0x7fffffff); // a row dated outside the calendar
        damaged.push_back({"row date", b});
    }
    {
        Bytes b = good;
        PutF64(b, row1 + 16, std::numeric_limits<double>::infinity());
        damaged.push_back({"row money", b});
    }
    {
        Bytes b = good;
        b.insert(b.end(), {1, 2, 3}); // three bytes more than whole rows
        damaged.push_back({"trailing bytes", b});
    }

    auto target = k.make();
    target->ResetAmounts(77);
    const int rows = target->RowCount();
    const std::string before = target->ClipboardText();
    for (const auto& [what, bytes] : damaged) {
        Write(Path("bad"), bytes);
        const int code = ErrorCode([&] { target->LoadFromFile(Path("bad").toStdString()); });
        EXPECT_EQ(code, 412) << what;
        EXPECT_EQ(target->RowCount(), rows) << what;
        EXPECT_EQ(target->ClipboardText(), before) << what;
    }
}

// Save in a window that has calculated nothing keeps its inputs in a file
// of the header alone, which loads back as inputs without a schedule.
TEST_P(ScheduleFiles, FileSavedBeforeAnyCalculationHoldsOnlyItsHeader)
{
    const Kind& k = GetParam();
    const auto fresh = k.fresh();
    ASSERT_EQ(fresh->RowCount(), 0);
    fresh->SaveToFile(Path("fresh").toStdString());
    const Bytes f = Read(Path("fresh"));
    ASSERT_EQ(f.size(), k.header);
    double money = 0;
    std::memcpy(&money, &f[k.firstMoney], 8);
    EXPECT_EQ(money, 500.0);

    const auto calculated = k.make();
    ASSERT_GT(calculated->RowCount(), 0);
    calculated->LoadFromFile(Path("fresh").toStdString());
    EXPECT_EQ(calculated->RowCount(), 0);
    calculated->SaveToFile(Path("again").toStdString());
    EXPECT_EQ(Read(Path("again")), f);
}

INSTANTIATE_TEST_SUITE_P(Schedules, ScheduleFiles, ::testing::Values(kSeries, kAnnuity, kFuture),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- each layout ------------------------------------------------------------------------

TEST_F(ScheduleTest, SeriesFileHoldsItsHeaderFieldsAndTheListIndexesInEachRow)
{
    auto b = Series();
    b->SaveToFile(Path("s.pvs").toStdString());
    const Bytes f = Read(Path("s.pvs"));
    ASSERT_EQ(f.size(), 64u + 13 * 56);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 4), (Bytes{3, 'P', 'V', 'S'}));
    EXPECT_EQ(f[17], 1);
    EXPECT_EQ(f[18], 0);
    EXPECT_EQ(I16At(f, 32), 12);                        // total periods
    EXPECT_EQ(I32At(f, 36), DMYtoStDate(15, 1, 2004, 0)); // starting date
    EXPECT_EQ(I16At(f, 40), 5);                         // "Monthly" is item 5 of the frequencies
    EXPECT_EQ(I16At(f, 42), 6);                         // and item 6 of the compoundings
    const size_t row1 = 64 + 56;
    EXPECT_EQ(f[row1 + 48], 5); // the rows keep the indexes too
    EXPECT_EQ(f[row1 + 49], 6);
    EXPECT_EQ(f[row1 + 50], 0);

    // The total of the cash flows is not in the file: it comes from the
    // rows, twelve amounts of 100 (hand), not from the case shown before.
    TbufPVSeries loaded;
    loaded.Rec.oedTotCF = 7;
    loaded.LoadFromFile(Path("s.pvs").toStdString());
    EXPECT_DOUBLE_EQ(loaded.Rec.oedTotCF, 1200.0);
}

TEST_F(ScheduleTest, SeriesWhosePeriodsNoLongerMatchItsRowsIsCalculatedBeforeSaving)
{
    auto b = Series();
    auto& pv = static_cast<TbufPVSeries&>(*b);
    pv.Rec.oedNumPmts = 24; // typed after the last calculation
    pv.SaveToFile(Path("s.pvs").toStdString());
    EXPECT_EQ(Read(Path("s.pvs")).size(), 64u + 25 * 56);
    EXPECT_EQ(pv.RowCount(), 25);
    // LibreOffice Calc: =PV(0.01;24;-100) = 2124.33872576279.
    EXPECT_NEAR(pv.Rec.oedPV, 2124.34, 0.005);

    pv.Rec.oedNumPmts = 0; // cannot be calculated: nothing is written
    EXPECT_EQ(ErrorCode([&] { pv.SaveToFile(Path("t.pvs").toStdString()); }), 507);
    EXPECT_FALSE(QFile::exists(Path("t.pvs")));
}

TEST_F(ScheduleTest, SeriesFileWhoseHeaderDisagreesWithItsRowsIsRefused)
{
    Series()->SaveToFile(Path("s.pvs").toStdString());
    const Bytes good = Read(Path("s.pvs"));
    for (int16_t periods : {11, 13, 0, -1}) {
        Bytes b = good;
        PutI16(b, 32, periods);
        Write(Path("bad.pvs"), b);
        TbufPVSeries target;
        EXPECT_EQ(ErrorCode([&] { target.LoadFromFile(Path("bad.pvs").toStdString()); }), 412) << periods;
        EXPECT_EQ(target.RowCount(), 0);
    }
    Bytes b = good;
    PutI16(b, 40, 10); // an eleventh frequency
    Write(Path("bad.pvs"), b);
    TbufPVSeries target;
    EXPECT_EQ(ErrorCode([&] { target.LoadFromFile(Path("bad.pvs").toStdString()); }), 412);
}

TEST_F(ScheduleTest, AnnuityFileCountsItsRowsAndKeepsTheTaxRateOnScreen)
{
    auto b = Annuity();
    const int rows = b->RowCount();
    b->SaveToFile(Path("a.aty").toStdString());
    const Bytes f = Read(Path("a.aty"));
    ASSERT_EQ(f.size(), 128u + static_cast<size_t>(rows) * 80);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), (Bytes{7, 'A', 'n', 'n', 'u', 'i', 't', 'y'}));
    EXPECT_EQ(I32At(f, 124), rows);
    for (size_t at = 112; at < 124; ++at)
        EXPECT_EQ(f[at], 0) << at;

    TbufAnnuity loaded;
    loaded.Rec.oedTaxRate = 28;
    loaded.Rec.cbxRateBasis.Select(3);
    loaded.Rec.oedTotalAfterTaxWithdrawal = 5;
    loaded.LoadFromFile(Path("a.aty").toStdString());
    // Saved without tax: the after-tax total of the rows is the net cash flow.
    EXPECT_DOUBLE_EQ(loaded.Rec.oedTotalAfterTaxWithdrawal, loaded.Rec.oedTotalPI);
    EXPECT_FLOAT_EQ(loaded.Rec.oedTaxRate, 28.0f);
    EXPECT_EQ(loaded.Rec.cbxRateBasis.ItemIndex, 3);
    EXPECT_DOUBLE_EQ(loaded.Rec.oedPV, 100000.0);
    EXPECT_FLOAT_EQ(loaded.Rec.oedInflationRate, 3.0f);

    for (int32_t n : {-1, rows + 1, 0x7fffffff}) {
        Bytes bad = f;
        PutI32(bad, 124, n);
        Write(Path("bad.aty"), bad);
        EXPECT_EQ(ErrorCode([&] { loaded.LoadFromFile(Path("bad.aty").toStdString()); }), 412) << n;
        EXPECT_EQ(loaded.RowCount(), rows);
    }
}

TEST_F(ScheduleTest, FutureValueFileSavedBeforeAnyCalculationHoldsOnlyItsHeader)
{
    TbufFV fresh;
    fresh.Rec.oedPV = 500;
    fresh.SaveToFile(Path("f.fv").toStdString());
    const Bytes f = Read(Path("f.fv"));
    ASSERT_EQ(f.size(), 144u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 3), (Bytes{2, 'F', 'V'}));
    EXPECT_EQ(f[70], 8); // the starting day, "Thursday"
    EXPECT_EQ(std::string(f.begin() + 71, f.begin() + 79), "Thursday");

    auto calculated = Future();
    ASSERT_GT(calculated->RowCount(), 0);
    calculated->LoadFromFile(Path("f.fv").toStdString());
    EXPECT_EQ(calculated->RowCount(), 0);
    EXPECT_DOUBLE_EQ(static_cast<TbufFV&>(*calculated).Rec.oedPV, 500.0);
}

} // namespace
} // namespace kelro
