// The five tables as files: headers and rows checked against bytes built by
// hand from the table definitions, the whole files pinned to committed ones,
// read back by python3-dbf, and their maintenance (pack and re-index) with
// the progress it reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "amort_db_test_support.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "support/dbf_python.h"

namespace kelro {
namespace {

using namespace dbtest;

// One field descriptor as the header spells it: a name of up to 10 characters, the one-letter
// dBASE type, the width in bytes and the number of decimals (0 for every non-numeric field here).
struct FieldSpec {
    const char* name;
    char type;
    uint8_t width, dec;
};

// The table definitions, copied field by field from the database's
// description, independent of the program's own lists.
const std::vector<FieldSpec> kAccnts = {
    {"ACCOUNTNO", 'C', 20, 0}, {"LASTNAME", 'C', 25, 0},  {"FIRSTNAME", 'C', 25, 0}, {"MI", 'C', 1, 0},
    {"ADDRESS1", 'C', 40, 0},  {"ADDRESS2", 'C', 40, 0},  {"CITY", 'C', 40, 0},      {"STATE", 'C', 2, 0},
    {"ZIP", 'C', 10, 0},       {"COUNTRY", 'C', 40, 0},   {"PHONE1", 'C', 12, 0},    {"PHONE2", 'C', 12, 0},
    {"PHONE2EXT", 'C', 4, 0},  {"USERID", 'C', 6, 0},     {"RECORDDATE", 'D', 8, 0}, {"RECORDTIME", 'C', 8, 0},
    {"COMMENT", 'C', 254, 0},  {"BUSINESS", 'C', 40, 0},  {"SSNUMBER", 'C', 11, 0}};
const std::vector<FieldSpec> kLoans = {
    {"LOANNO", 'C', 9, 0},      {"COLLATERIA", 'C', 25, 0}, {"PROPADDRES", 'C', 40, 0}, {"BLOCKNO", 'C', 8, 0},
    {"LOTNO", 'C', 8, 0},       {"PROPCITY", 'C', 40, 0},   {"PROPSTATE", 'C', 2, 0},   {"PROPZIP", 'C', 10, 0},
    {"PROPCNTRY", 'C', 40, 0},  {"OTHERCOLLA", 'C', 50, 0}, {"PV", 'N', 11, 2},         {"NUMPMTS", 'N', 5, 0},
    {"RATE", 'N', 7, 5},        {"PMT", 'N', 11, 2},        {"ORGDATE", 'D', 8, 0},     {"FIRSTPMTDT", 'D', 8, 0},
    {"PYR", 'N', 2, 0},         {"CMPPYR", 'N', 2, 0},      {"POINTS", 'N', 7, 5},      {"AMORTMETHD", 'N', 1, 0},
    {"RATEBASIS", 'N', 1, 0},   {"PMTMETHD", 'N', 1, 0},    {"ACCELMETHD", 'N', 1, 0},  {"PNTSPDMETH", 'N', 1, 0},
    {"TWMONMETH", 'N', 2, 0},   {"ADJWKMETHD", 'N', 1, 0},  {"ADJLSTMETH", 'N', 1, 0},  {"USRULE", 'L', 1, 0},
    {"LSTDAYMONT", 'N', 1, 0},  {"LINTPMTMET", 'N', 1, 0},  {"LINTCLCMET", 'N', 1, 0},  {"SINTPMTMET", 'N', 1, 0},
    {"SINTCLCMET", 'N', 1, 0},  {"TOTALPMTS", 'N', 11, 2},  {"LODDPERIOD", 'N', 11, 2}, {"ODDDAYS", 'N', 5, 0},
    {"INTONLYPER", 'N', 5, 0},  {"BALLOONPER", 'N', 7, 0},  {"ONETIMEFEE", 'N', 11, 2}, {"PNTSINMON", 'N', 11, 2},
    {"TDYS2FSTPM", 'N', 5, 0},  {"UPER2FSTPM", 'N', 5, 0},  {"FPER2FSTPM", 'N', 11, 2}, {"TOTALDAYS", 'N', 5, 0},
    {"IPYR", 'N', 5, 0},        {"FRCEPMTCLC", 'L', 1, 0},  {"RECALCPM", 'L', 1, 0},    {"OPTIPMTS", 'L', 1, 0},
    {"USERID", 'C', 6, 0},      {"RECORDDATE", 'D', 8, 0},  {"RECORDTIME", 'C', 8, 0},  {"COMMENTS", 'C', 254, 0}};
// Trans records come to 475 bytes: the flag byte plus the 47 widths, which is the amount each
// packed-away row takes off the file in the maintenance tests.
const std::vector<FieldSpec> kTrans = {
    {"LOANNO", 'C', 9, 0},      {"TRANSDATE", 'D', 8, 0},   {"TRANSNO", 'N', 5, 0},     {"NUMYEARS", 'N', 3, 0},
    {"PMTNO", 'N', 5, 0},       {"PMTNOYR", 'C', 8, 0},     {"DUEDATE", 'D', 8, 0},     {"CALCDUEDT", 'L', 1, 0},
    {"PENALTYDT", 'D', 8, 0},   {"CALCPENDT", 'L', 1, 0},   {"PMT", 'N', 15, 2},        {"CALCPMT", 'L', 1, 0},
    {"PMTTRANS", 'L', 1, 0},    {"EXTRAPMT", 'N', 15, 2},   {"ADVANCE", 'N', 15, 2},    {"PRINCIPAL", 'N', 15, 2},
    {"CALCPRIN", 'L', 1, 0},    {"INTEREST", 'N', 15, 2},   {"ACCRUEDINT", 'N', 15, 2}, {"INTTRANS", 'L', 1, 0},
    {"PRINBAL", 'N', 15, 2},    {"DAYSLATE", 'N', 8, 0},    {"DAYSSINCE", 'N', 8, 0},   {"PERSINCE", 'N', 8, 0},
    {"RATE", 'N', 12, 8},       {"RATECHNG", 'L', 1, 0},    {"ACCRUALRT", 'N', 12, 8},  {"ACCPERRT", 'N', 12, 8},
    {"ACCDLYRT", 'N', 12, 8},   {"ACCRTCHNG", 'L', 1, 0},   {"MINPMTDUE", 'N', 12, 8},  {"ESCROW", 'N', 12, 8},
    {"LATEPENAL", 'N', 12, 8},  {"CALCLATEPN", 'L', 1, 0},  {"OTHER", 'N', 12, 8},      {"ESCROWBAL", 'N', 12, 8},
    {"PENBAL", 'N', 12, 8},     {"ACTUAL", 'L', 1, 0},      {"PMTFREQ", 'N', 2, 0},     {"CMPFREQ", 'N', 2, 0},
    {"TRANSTYPE", 'N', 2, 0},   {"TRANSFLAG", 'N', 2, 0},   {"USERID", 'C', 2, 0},      {"RECDATE", 'D', 8, 0},
    {"RECTIME", 'C', 8, 0},     {"CLIENTREF", 'C', 8, 0},   {"COMMENT", 'C', 127, 0}};
// XREF records are 53 bytes: the flag byte plus 9 + 20 + 1 + 6 + 8 + 8.
const std::vector<FieldSpec> kXref = {{"LOANNO", 'C', 9, 0}, {"ACCOUNTNO", 'C', 20, 0}, {"PRIMARY", 'C', 1, 0},
                                      {"USERID", 'C', 6, 0}, {"RECORDDATE", 'D', 8, 0}, {"RECORDTIME", 'C', 8, 0}};
const std::vector<FieldSpec> kSysinfo = {
    {"LASTLOANNO", 'N', 9, 0}, {"LASTACCTNO", 'C', 20, 0}, {"INSTALDATE", 'D', 8, 0}, {"RUNCNT", 'N', 6, 0},
    {"LASTRUNDAT", 'D', 8, 0}, {"BAKUPDATE", 'D', 8, 0},   {"BAKUPCNTS", 'N', 6, 0},  {"SAVECNTS", 'N', 6, 0},
    {"USERLAST", 'C', 25, 0},  {"USERFIRST", 'C', 25, 0},  {"USERID", 'C', 9, 0},     {"COMPANY", 'C', 40, 0},
    {"ADDRESS1", 'C', 40, 0},  {"ADDRESS2", 'C', 40, 0},   {"CITY", 'C', 40, 0},      {"STATE", 'C', 2, 0},
    {"ZIP", 'C', 10, 0},       {"COUNTRY", 'C', 25, 0},    {"DBVER", 'N', 5, 2}};

// Bytes in one record, which every offset computed below depends on, as does a header's bytes 10
// and 11.
size_t RecordSize(const std::vector<FieldSpec>& fields)
{
    // Starts at 1 for the leading flag byte of each record, a blank for a live row and '*' for a
    // deleted one.
    size_t n = 1;
    for (const FieldSpec& f : fields)
        n += f.width;
    return n;
}

// The dBASE III header: version 3, update date 14 December 2026 (126, 12,
// 14), record count, header and record sizes, Windows-1252 mark, then a
// 32-byte descriptor per field and 0x0D.
std::vector<uint8_t> Header(const std::vector<FieldSpec>& fields, uint32_t count)
{
    // Bytes not set below stay zero, so the expected header has zeros in the transaction flag
    // (14), the stamp (16 to 23) and the check bytes (30 and 31); the tests patch or compare those
    // separately.
    std::vector<uint8_t> b(32, 0);
    b[0] = 0x03;
    b[1] = 126, b[2] = 12, b[3] = 14;
    // Only the low two bytes of the count are written, so this helper holds only for counts below
    // 65536; bytes 6 and 7 stay zero.
    b[4] = uint8_t(count), b[5] = uint8_t(count >> 8);
    // One descriptor per field plus the 0x0D terminator: XREF's 6 fields give 32 + 192 + 1 = 225,
    // and Loans' 52 give 1697, stored as 0xA1 and 0x06.
    const size_t header = 32 + 32 * fields.size() + 1;
    b[8] = uint8_t(header), b[9] = uint8_t(header >> 8);
    const size_t record = RecordSize(fields);
    // Little-endian like the others: Trans' 475 becomes 0xDB then 0x01.
    b[10] = uint8_t(record), b[11] = uint8_t(record >> 8);
    b[29] = 0x03;
    for (const FieldSpec& f : fields) {
        std::vector<uint8_t> d(32, 0);
        // The name is copied without its terminator; because the descriptor starts zeroed, a name
        // of 10 characters or fewer still ends with a zero byte before the type at offset 11.
        std::copy(f.name, f.name + std::strlen(f.name), d.begin());
        d[11] = uint8_t(f.type);
        d[16] = f.width;
        d[17] = f.dec;
        b.insert(b.end(), d.begin(), d.end());
    }
    // The terminator counted by the + 1 in the header size; the caller appends records and the
    // 0x1A end mark.
    b.push_back(0x0D);
    return b;
}

// Character columns are left-aligned and blank-padded and numeric ones right-aligned; s must not
// be longer than w, or the unsigned subtraction wraps and the string cannot be built.
std::string L(const std::string& s, size_t w) { return s + std::string(w - s.size(), ' '); }
std::string R(const std::string& s, size_t w) { return std::string(w - s.size(), ' ') + s; }
std::string Blank(size_t w) { return std::string(w, ' '); }

// Record n (from 0) of a table file, as text.
std::string RecordText(const std::string& path, const std::vector<FieldSpec>& fields, size_t n)
{
    // The whole file is read on each call; record n starts after the header, e.g. XREF's record 0
    // at byte 225 and record 1 at 278.
    const std::vector<uint8_t> b = ReadBytes(path);
    const size_t at = 32 + 32 * fields.size() + 1 + n * RecordSize(fields);
    // A short file yields a readable text instead of an out-of-range read, so the EXPECT_EQ that
    // uses it fails with a visible message.
    if (at + RecordSize(fields) > b.size())
        return "(no record " + std::to_string(n) + ")";
    // The text includes the flag byte, which is why every expected row begins with a blank.
    return std::string(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + RecordSize(fields)));
}

// Each table made bears in bytes 16 to 23 (kept by dBASE for its network
// versions, passed over by readers) a stamp of its own, never 0: a record of
// a change to an earlier table never binds to it.
TEST(AmortDbFiles, EmptyDatabaseIsFiveHeadersAndOneVersionRow)
{
    // The constructor alone has already made the empty database, so the files are read as creation
    // left them.
    Database db;
    std::set<std::vector<uint8_t>> stamps;
    // Gathers each file's 8 stamp bytes into the set, then zeroes them so the file can equal the
    // hand-built header; a file too short to hold them comes back unchanged and fails the
    // comparison.
    auto withoutStamp = [&](const std::string& name) {
        std::vector<uint8_t> b = ReadBytes(db.File(name));
        if (b.size() < 32)
            return b;
        stamps.insert(std::vector<uint8_t>(b.begin() + 16, b.begin() + 24));
        std::fill(b.begin() + 16, b.begin() + 24, uint8_t(0));
        return b;
    };
    // These four tables are made with no rows, so each file is its header with count 0 followed
    // directly by the end mark.
    for (const auto& [name, fields] : {std::pair{"Accnts.dbf", &kAccnts}, std::pair{"Loans.DBF", &kLoans},
                                       std::pair{"Trans.dbf", &kTrans}, std::pair{"XREF.DBF", &kXref}}) {
        std::vector<uint8_t> want = Header(*fields, 0);
        want.push_back(0x1A);
        EXPECT_EQ(withoutStamp(name), want) << name;
    }
    std::vector<uint8_t> want = Header(kSysinfo, 1);
    // LASTLOANNO 0, everything else blank, DBVER " 2.00".
    const std::string row = " " + R("0", 9) + Blank(RecordSize(kSysinfo) - 1 - 9 - 5) + " 2.00";
    // Sysinfo's record is 333 bytes: the flag, 9 for LASTLOANNO, 318 blanks, then 5 for DBVER.
    want.insert(want.end(), row.begin(), row.end());
    want.push_back(0x1A);
    // Its row appended by a change, whose mark keeps the check of the
    // row's name (LASTLOANNO, "0").
    std::vector<uint8_t> sys = withoutStamp("Sysinfo.dbf");
    // Guards the reads of bytes 30 and 31 below.
    ASSERT_GE(sys.size(), 32u);
    const std::string zero = "0";
    // Bytes 30 and 31 form a little-endian 16-bit value; they are cleared after the check because
    // the expected header holds zeros there.
    EXPECT_EQ(sys[30] | sys[31] << 8, DbfNameCheck({reinterpret_cast<const uint8_t*>(zero.data()), zero.size()}));
    sys[30] = sys[31] = 0;
    EXPECT_EQ(sys, want);
    // Four stamps from the loop and Sysinfo's, all different, so each file has its own stamp.
    EXPECT_EQ(stamps.size(), 5u);
    EXPECT_EQ(stamps.count(std::vector<uint8_t>(8, 0)), 0u);
}

// Every value set here reappears as text in the expected Loans row below, e.g. Rate 6.5 as
// "6.50000", filling RATE's 7 places at 5 decimals.
TAmortLoanRec SampleLoan()
{
    TAmortLoanRec r;
    r.Amount = 200000.0;
    r.Periods = 360;
    r.Rate = 6.5f;
    r.Payment = 1264.14;
    r.OriginationDate = DMYtoStDate(14, 12, 2026);
    r.FirstPaymentDate = DMYtoStDate(14, 1, 2027);
    r.PaymentFrequency = 6;
    r.CompoundingCode = 6;
    r.Points = 1.25f;
    r.PointsPaidHow = 1;
    r.LastPeriodAdjust = 1;
    r.LastDayOfMonth = 1;
    r.OddDaysPaidWhen = 1;
    r.OddDaysCalc = 2;
    r.ShortPeriodPaidHow = 1;
    r.ShortPeriodCalc = 2;
    r.TotalPayments = 455090.40;
    r.OneTimeFees = 500.0;
    r.PointsAmount = 2500.0;
    r.DaysToFirstPayment = 31;
    r.PeriodsToFirstPayment = 1;
    r.FractionToFirstPayment = 0.25;
    r.LoanDays = 10958;
    r.IPYR = 12;
    r.ForcePayment = 1;
    r.Collateral = "House";
    r.BlockNumber = "B7";
    r.LotNumber = "L9";
    r.PropertyAddress = "1 Main St";
    r.PropertyCity = "Springfield";
    r.PropertyState = "IL";
    r.PropertyZip = "62701";
    r.PropertyCountry = "USA";
    r.OtherCollateral = "Car";
    return r;
}

// Values chosen to show stored forms: NumYears -1 is written as "1", the four-letter UserID is cut
// to the column's two characters, and AccruedInt -3.5 becomes "-3.50".
TFlexAmortRow SampleLine()
{
    TFlexAmortRow l;
    l.NumYears = -1;
    l.TransDate = DMYtoStDate(14, 1, 2027);
    l.TransNo = 1;
    l.PmtNo = 1;
    l.PmtNoYr = "1/1";
    l.DueDate = DMYtoStDate(14, 1, 2027);
    l.CalcDueDt = true;
    l.PenaltyDt = DMYtoStDate(24, 1, 2027);
    l.CalcPenDt = false;
    l.Pmt = 1264.14;
    l.CalcPmt = true;
    l.PmtTrans = true;
    l.Principal = 180.81;
    l.CalcPrin = true;
    l.Interest = 1083.33;
    l.AccruedInt = -3.5;
    l.IntTrans = false;
    l.PrinBal = 199819.19;
    l.DaysSince = 31;
    l.PerSince = 1;
    l.Rate = 6.5;
    l.AccrualRt = 6.5;
    l.AccPerRt = 0.00541667;
    l.AccDlyRt = 0.00017808;
    l.Escrow = 250.75;
    l.PmtFreq = 6;
    l.CmpFreq = 6;
    l.TransType = 1;
    l.UserID = "ABCD";
    l.ClientRef = "REF1";
    l.Comment = "first payment";
    return l;
}

TEST(AmortDbFiles, RowsOfEveryTableAreTheTextsOfTheirFields)
{
    Database db;
    db.loan = SampleLoan();
    db.lines = {SampleLine()};
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();

    // AddAccount passed an empty number, and the row shows SMIJOH001 made from the names; the
    // blank run covers MI through USERID, and the date and time come from the fixed today and
    // TimeOfDay.
    const std::string account = " " + L("SMIJOH001", 20) + L("Smith", 25) + L("John", 25) + Blank(1 + 40 + 40 + 40 + 2 + 10 + 40 + 12 + 12 + 4 + 6) +
                                "20261214" + "10:11:12" + Blank(254 + 40 + 11);
    EXPECT_EQ(RecordText(db.File("Accnts.dbf"), kAccnts, 0), account);
    EXPECT_EQ(RecordText(db.File("XREF.DBF"), kXref, 0), " " + L("1", 9) + L("SMIJOH001", 20) + Blank(1 + 6) + "20261214" + "10:11:12");
    // Only the flag and LASTLOANNO are checked: after NewLoan it holds 1, right-aligned as a
    // numeric column.
    EXPECT_EQ(RecordText(db.File("Sysinfo.dbf"), kSysinfo, 0).substr(0, 10), " " + R("1", 9));

    // In column order from PV onward, logicals as T or F: ForcePayment 1 gives FRCEPMTCLC "T",
    // LoanDays 10958 fills TOTALDAYS' 5 places, and fields the sample leaves unset read "0" or
    // "0.00".
    const std::string loanFigures = R("200000.00", 11) + R("360", 5) + "6.50000" + R("1264.14", 11) + "20261214" + "20270114" +
                                    R("6", 2) + R("6", 2) + "1.25000" + "0" + "0" + "0" + "0" + "1" + R("0", 2) + "0" + "1" +
                                    "F" + "1" + "1" + "2" + "1" + "2" + R("455090.40", 11) + R("0.00", 11) + R("0", 5) +
                                    R("0", 5) + R("0", 7) + R("500.00", 11) + R("2500.00", 11) + R("31", 5) + R("1", 5) +
                                    R("0.25", 11) + "10958" + R("12", 5) + "T" + "F" + "F";
    // LOANNO is a character column, so the same loan number 1 is left-aligned here but
    // right-aligned in Sysinfo's numeric LASTLOANNO.
    const std::string loanTexts = L("1", 9) + L("House", 25) + L("1 Main St", 40) + L("B7", 8) + L("L9", 8) +
                                  L("Springfield", 40) + "IL" + L("62701", 10) + L("USA", 40) + L("Car", 50);
    // A new loan has no save stamp yet.
    EXPECT_EQ(RecordText(db.File("Loans.DBF"), kLoans, 0),
              " " + loanTexts + loanFigures + Blank(6) + Blank(8) + Blank(8) + Blank(254));

    // After the save, the same row gains RECORDDATE and RECORDTIME, while USERID stays blank.
    db.dm->SaveAccountAndLoan();
    EXPECT_EQ(RecordText(db.File("Loans.DBF"), kLoans, 0),
              " " + loanTexts + loanFigures + Blank(6) + "20261214" + "10:11:12" + Blank(254));
    // The line: year without sign, two characters of the user, the written-
    // only principal flag, the rates with eight decimals.
    const std::string line = " " + L("1", 9) + "20270114" + R("1", 5) + R("1", 3) + R("1", 5) + L("1/1", 8) + "20270114" +
                             "T" + "20270124" + "F" + R("1264.14", 15) + "T" + "T" + R("0.00", 15) + R("0.00", 15) +
                             R("180.81", 15) + "T" + R("1083.33", 15) + R("-3.50", 15) + "F" + R("199819.19", 15) +
                             R("0", 8) + R("31", 8) + R("1", 8) + R("6.50000000", 12) + "F" + R("6.50000000", 12) +
                             R("0.00541667", 12) + R("0.00017808", 12) + "F" + R("0.00000000", 12) + "250.75000000" +
                             R("0.00000000", 12) + "F" + R("0.00000000", 12) + R("0.00000000", 12) + R("0.00000000", 12) +
                             "F" + R("6", 2) + R("6", 2) + R("1", 2) + R("0", 2) + "AB" + "20261214" + "10:11:12" +
                             L("REF1", 8) + L("first payment", 127);
    // ESCROW's "250.75000000" exactly fills its 12 places, so it has no padding, and DAYSLATE,
    // EXTRAPMT and ADVANCE, unset in the sample, read as zeros.
    EXPECT_EQ(RecordText(db.File("Trans.dbf"), kTrans, 0), line);
}

// Pins the five tables whole: an account with every field set, a loan with
// every field set and three schedule lines, saved, give files byte for byte
// as the committed ones, made by this program's writer when the layout was
// settled (headers with their counts and date, every row, the end mark).
TEST(AmortDbFiles, EveryTableIsWrittenAsTheCommittedFiles)
{
    Database db;
    db.account.FirstName = "Ada";
    db.account.MiddleInitial = "K";
    db.account.LastName = "Lovelace";
    db.account.Business = "Analytical Engines Ltd";
    db.account.Address1 = "12 St James's Square";
    db.account.Address2 = "Second floor";
    db.account.City = "London";
    db.account.State = "LN";
    db.account.Zip = "SW1Y 4JH";
    db.account.Country = "United Kingdom";
    db.account.Phone1 = "020-7946-001";
    db.account.Phone2 = "020-7946-099";
    db.account.Extension = "42";
    db.loan = SampleLoan();
    db.lines = ScheduleLines(3);
    db.Attach();
    db.dm->NewAccount();
    // SSNUMBER and COMMENT are set straight on the table row and posted, since the account record
    // set above is not used for them.
    db.dm->tblAccnts.SetString("SSNUMBER", "078-05-1120");
    db.dm->tblAccnts.SetString("COMMENT", "Prefers letters");
    db.dm->tblAccnts.Post();
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->CloseTables();
    // The name of the first row each table's last change rewrote or
    // showed: the account's number (appended by a change of its own), loan
    // 1's row, its first line and its link, and Sysinfo's last loan number
    // given.
    const std::map<std::string, std::string> firstNamed = {{"Accnts.dbf", "LOVADA001"},
                                                           {"Loans.DBF", "1"},
                                                           {"Trans.dbf", "1"},
                                                           {"XREF.DBF", "1"},
                                                           {"Sysinfo.dbf", "1"}};
    for (const auto& [table, name] : firstNamed) {
        // The fixtures are read from the source tree, not the build folder.
        const std::string fixture = std::string(KELRO_SOURCE_DIR) + "/tests/amortization/loan_db/fixtures/" + table;
        std::vector<uint8_t> expected = ReadBytes(fixture);
        // ReadBytes gives an empty vector for a file it cannot open, so a missing fixture stops
        // here rather than failing the byte comparison.
        ASSERT_FALSE(expected.empty()) << fixture;
        // Each change in place draws a stamp of its own (header bytes 16 to
        // 23), leaves its transaction flag (byte 14) cleared, and keeps the
        // check of its first row's name (30 and 31).
        const std::vector<uint8_t> written = ReadBytes(db.File(table));
        ASSERT_GE(written.size(), 32u) << table;
        EXPECT_EQ(written[14], 0) << table;
        const uint16_t check =
            name.empty() ? 0 : DbfNameCheck({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
        EXPECT_EQ(written[30] | written[31] << 8, check) << table;
        // Only the stamp and the name check vary from run to run; they are copied from the written
        // file into the expected one, so every other byte, the header date included, must match.
        std::copy(written.begin() + 16, written.begin() + 24, expected.begin() + 16);
        std::copy(written.begin() + 30, written.begin() + 32, expected.begin() + 30);
        EXPECT_EQ(written, expected) << table;
    }
}

// Non-ASCII letters in the names and city check that both readers decode the text columns alike.
TEST(AmortDbFiles, PythonDbfReadsEveryTableAsWeDo)
{
    Database db;
    db.loan = SampleLoan();
    db.loan.PropertyCity = "Zürich";
    db.lines = ScheduleLines(3);
    db.account.FirstName = "Zoë";
    db.account.LastName = "Ørsted";
    db.account.City = "Malmö";
    db.Attach();
    db.dm->NewAccount();
    db.dm->tblAccnts.Post();
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->CloseTables();
    for (const char* table : {"Accnts.dbf", "Loans.DBF", "Trans.dbf", "XREF.DBF", "Sysinfo.dbf"}) {
        std::string error;
        const QJsonObject dump = dbftest::RunPythonDbf("dump", db.File(table), error);
        ASSERT_TRUE(error.empty()) << error;
        // A table with no records would make the comparison below pass without checking anything.
        EXPECT_GT(dump["records"].toArray().size(), 0) << table;
        for (const std::string& difference : dbftest::CompareWithPython(db.File(table), dump))
            ADD_FAILURE() << table << ": " << difference;
    }
    std::string error;
    const QJsonObject accounts = dbftest::RunPythonDbf("dump", db.File("Accnts.dbf"), error);
    const QJsonArray row = accounts["records"].toArray()[0].toObject()["values"].toArray();
    // The account number is built from the names with the non-ASCII letters uppercased; index 6 is
    // CITY in Accnts' field order.
    EXPECT_EQ(row[0].toString(), "ØRSZOË001");
    EXPECT_EQ(row[6].toString(), "Malmö");
}

// ------------------------------------------------------------------ maintenance

TEST(AmortDbMaintenance, PackRemovesDeletedRowsAndStepsThroughItsBases)
{
    Database db;
    db.lines = ScheduleLines(24);
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->SaveAccountAndLoan();  // 24 rows deleted, 24 written again
    // Measured while the deleted rows are still in the file.
    const size_t before = ReadBytes(db.File("Trans.dbf")).size();
    // A pack needs every other module's tables closed (see NeedsEveryOtherModuleClosed), so the
    // attached module closes before a fresh one packs.
    db.dm->CloseTables();

    std::vector<int> bar;
    auto dm = db.Module();
    dm->ProgressWindow = [&](int p) { bar.push_back(p); };
    dm->PackTables();
    // Exactly the 24 deleted rows go: 24 × 475 = 11400 bytes less, with the 24 rewritten rows
    // kept.
    EXPECT_EQ(ReadBytes(db.File("Trans.dbf")).size(), before - 24 * RecordSize(kTrans));
    EXPECT_EQ(db.TransRows("1"), 24u);
    // Each table's progress runs from its base over a sixth of the bar
    // (Accnts 28, Loans 42, XREF 70, Trans 84).
    ASSERT_FALSE(bar.empty());
    // No report falls below Accnts' base, the lowest of those listed.
    EXPECT_GE(*std::min_element(bar.begin(), bar.end()), 28);
    // 100 / 6 is 16 in integer division, so the last report is 84 + 16 = 100.
    EXPECT_EQ(bar.back(), 84 + 100 / 6);
    // Each table's own end, base + 16, is reported at least once.
    for (int base : {28, 42, 70, 84})
        EXPECT_TRUE(std::count(bar.begin(), bar.end(), base + 16)) << base;
}

// A table missing from the folder is made empty, and the user told, as an
// opening makes and tells it; the others are packed.
TEST(AmortDbMaintenance, PackMakesAMissingTableAsAnOpeningDoes)
{
    Database db;
    db.lines = ScheduleLines(6);
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->SaveAccountAndLoan();  // 6 rows deleted, 6 written again
    db.dm->CloseTables();
    const size_t before = ReadBytes(db.File("Trans.dbf")).size();
    // Removed only after CloseTables, so no open table holds the file.
    std::filesystem::remove(db.File(XrefTable));
    std::vector<std::string> told;
    auto dm = db.Module();
    dm->Inform = [&](const std::string& text) { told.push_back(text); };
    dm->PackTables();
    // Exactly one message: only XREF is missing, and the other tables give none.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(std::string("was missing ") + XrefTable + "."), std::string::npos) << told[0];
    EXPECT_TRUE(std::filesystem::exists(db.File(XrefTable)));
    // The other tables are still packed: 6 × 475 = 2850 bytes fewer in Trans.
    EXPECT_EQ(ReadBytes(db.File("Trans.dbf")).size(), before - 6 * RecordSize(kTrans));
    EXPECT_EQ(db.TransRows("1"), 6u);
}

TEST(AmortDbMaintenance, ReindexBuildsEveryTagAtItsBaseAndDropsOldIndexFiles)
{
    Database db;
    for (const char* nsx : {"ACCNTS.NSX", "Loans.nsx", "xref.nsx"})
        std::ofstream(db.File(nsx)) << "stale";
    std::vector<int> bar;
    db.dm->ProgressWindow = [&](int p) { bar.push_back(p); };
    db.dm->CreateIndexes();  // Trans has no index file: no error
    // Empty tables: each tag reports its end at once, base + 100 / 6.
    EXPECT_EQ(bar, (std::vector<int>{16, 30, 44, 44, 44, 44, 58, 72, 86, 100}));
    for (const auto& e : std::filesystem::directory_iterator(db.Folder()))
        EXPECT_NE(AsciiUpper(e.path().extension().string()), ".NSX") << e.path();
}

TEST(AmortDbMaintenance, NeedsEveryOtherModuleClosed)
{
    Database db;
    db.Attach();
    auto other = db.Module();
    // While db.dm has its tables attached, another module can neither pack nor re-index.
    EXPECT_THROW(other->PackTables(), EDbfError);
    EXPECT_THROW(other->CreateIndexes(), EDbfError);
    db.dm->CloseTables();
    // Once db.dm's tables are closed, both run; a throw here would fail the test.
    other->PackTables();
    other->CreateIndexes();
}

TEST(AmortDbMaintenance, TheDatabaseSettingChoosesTheFolder)
{
    Database db;
    // The module starts on a folder that does not exist, so the pack can only succeed on the
    // folder the setting gives.
    TdmAmort dm("/nonexistent/elsewhere");
    dm.DatabaseSetting = [&] { return db.Folder(); };
    dm.PackTables();
    // PackTables has taken the setting's folder as its DataPath.
    EXPECT_EQ(dm.DataPath, db.Folder());
    // An empty setting keeps the folder the module has.
    dm.DatabaseSetting = [] { return std::string(); };
    // The empty setting leaves DataPath as it was, so the re-index runs in db's folder.
    dm.CreateIndexes();
    EXPECT_EQ(dm.DataPath, db.Folder());
}

} // namespace
} // namespace kelro
