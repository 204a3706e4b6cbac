#pragma once
// A version 1 loan database in a temporary folder: the five tables with the
// fields the upgrade reads, written by our own dBASE layer, rows chosen so
// every code map and every "when not blank" rule is met at least once.
#include <filesystem>
#include <map>

#include "amort_db_test_support.h"
#include "platform/dbf/dbf_files.h"

namespace kelro::dbtest {

struct V1Database {
    QTemporaryDir dir;
    std::string Folder() const { return dir.path().toStdString(); }
    std::string File(const std::string& n) const { return Folder() + "/" + n; }

    V1Database() { SetTodayProvider([] { return DMYtoStDate(14, 12, 2026); }); }
    ~V1Database() { SetTodayProvider({}); }

    void Table(const std::string& name, std::vector<TDbfFieldDef> fields,
               const std::vector<std::map<std::string, std::string>>& rows, std::initializer_list<size_t> deleted = {})
    {
        TDbfFile::Create(File(name), TDbfStructure(std::move(fields)));
        TDbfTable t(name);
        t.DatabaseFolder = Folder();
        t.Open();
        for (const auto& row : rows) {
            t.Append();
            for (const auto& [field, text] : row)
                t.SetString(field, text);
            t.Post();
        }
        for (size_t n : deleted) {
            t.GoToRecord(uint32_t(n));
            t.Delete();
        }
    }

    void Write(bool sysinfoRow = true)
    {
        std::vector<TDbfFieldDef> accounts = AccntsStructure().Fields();
        accounts.pop_back();  // no SSNUMBER in version 1
        Table("ACCNTS.DBF", accounts,
              {{{"ACCOUNTNO", "SMIJOH001"}, {"LASTNAME", "Smith"}, {"FIRSTNAME", "John"}, {"MI", "Q"},
                {"CITY", "Boston"}, {"RECORDDATE", "19990102"}, {"RECORDTIME", "08:00:00"}, {"COMMENT", "old"},
                {"BUSINESS", "Acme"}},
               {{"ACCOUNTNO", "GONE"}},
               {{"ACCOUNTNO", "ADAANN001"}, {"LASTNAME", "Adams"}}},
              {2});
        Table("LOANS.DBF", LoanFields(),
              {{{"LOANNO", "1"}, {"COLLATERIA", "House"}, {"INITAMT", "100000.00"}, {"INITTERM", "360"},
                {"REGPMT", "665.30"}, {"INITRATE", "7.00000"}, {"ORIGDATE", "19980115"}, {"FRSTPMTDT", "19980115"},
                {"PMTSPERYR", "9"}, {"CMPPERYR", "3"}, {"AMORTMTHD", "5"}, {"RATEBASIS", "1"}},
               {{"LOANNO", "2"}, {"INITAMT", "5000.00"}, {"INITTERM", "24"}, {"REGPMT", "230.00"},
                {"INITRATE", "9.50000"}, {"POINTS", "1.50000"}, {"ORIGDATE", "19980201"}, {"FRSTPMTDT", "19980301"},
                {"PNTSMTHD", "0"}, {"PMTSPERYR", "2"}, {"CMPPERYR", "8"}, {"AMORTMTHD", "0"}, {"RATEBASIS", "2"}}});
        Table("TRANS.DBF", TransFields(),
              {{{"LOANNO", "1"}, {"TRANSNO", "0"}, {"TRANSDATE", "19980115"}, {"ADVANCE", "100000.00"},
                {"PRINBAL", "100000.00"}, {"RATE", "7.00000000"}},
               {{"LOANNO", "1"}, {"TRANSNO", "1"}, {"TRANSDATE", "19980115"}, {"DUEDATE", "19980115"},
                {"PMT", "665.30"}, {"PRINCIPAL", "665.30"}, {"PRINBAL", "99334.70"}, {"RATE", "7.00000000"},
                {"DAYSLATE", "3"}, {"USERID", "JS"}, {"RECORDDATE", "19980116"}, {"RECORDTIME", "09:30:00"},
                {"CLIREFNO", "CR1"}, {"COMMENT", "first"}},
               {{"LOANNO", "9"}, {"TRANSNO", "1"}},
               {{"LOANNO", "1"}, {"TRANSNO", "2"}, {"PMT", "665.30"}, {"INTEREST", "579.45"}, {"PRINCIPAL", "85.85"},
                {"PRINBAL", "99248.85"}}},
              {3});
        Table("XREF.DBF", XrefStructure().Fields(),
              {{{"LOANNO", "1"}, {"ACCOUNTNO", "SMIJOH001"}, {"PRIMARY", "Y"}, {"RECORDDATE", "19980115"}},
               {{"LOANNO", "2"}, {"ACCOUNTNO", "SMIJOH001"}}});
        std::vector<TDbfFieldDef> sys = SysinfoStructure().Fields();
        sys.pop_back();  // no DBVER in version 1
        std::vector<std::map<std::string, std::string>> sysRows;
        if (sysinfoRow)
            sysRows.push_back({{"LASTLOANNO", "2"}, {"LASTACCTNO", "SMIJOH001"}, {"INSTALDATE", "19971231"},
                               {"RUNCNT", "41"}, {"USERLAST", "Owner"}, {"COMPANY", "Lender Inc"}});
        Table("SYSINFO.DBF", sys, sysRows);
        std::ofstream(File("ACCNTS.NSX")) << "old index";
        std::ofstream(File("LOANS.NSX")) << "old index";
    }

    static std::vector<TDbfFieldDef> LoanFields()
    {
        return {CharField("LOANNO", 9), CharField("COLLATERIA", 25), CharField("PROPADDRES", 40),
                CharField("BLOCKNO", 8), CharField("LOTNO", 8), CharField("PROPCITY", 40), CharField("PROPSTATE", 2),
                CharField("PROPZIP", 10), CharField("PROPCNTRY", 40), CharField("OTHERCOLLA", 50),
                NumField("INITAMT", 11, 2), NumField("INITTERM", 5), NumField("REGPMT", 11, 2),
                NumField("INITRATE", 7, 5), NumField("POINTS", 7, 5), DateField("ORIGDATE"), DateField("FRSTPMTDT"),
                NumField("PNTSMTHD", 1), NumField("PMTSPERYR", 2), NumField("CMPPERYR", 2), NumField("AMORTMTHD", 1),
                NumField("RATEBASIS", 1)};
    }
    static std::vector<TDbfFieldDef> TransFields()
    {
        return {CharField("LOANNO", 9), DateField("TRANSDATE"), NumField("TRANSNO", 5), CharField("PMTNOYR", 8),
                DateField("DUEDATE"), NumField("PMT", 15, 2), NumField("PRINCIPAL", 15, 2),
                NumField("INTEREST", 15, 2), NumField("PRINBAL", 15, 2), NumField("RATE", 12, 8),
                NumField("DAYSLATE", 8), NumField("MINPMTDUE", 12, 8), NumField("ADVANCE", 15, 2),
                NumField("ESCROW", 12, 8), NumField("OTHER", 12, 8), CharField("USERID", 2), DateField("RECORDDATE"),
                CharField("RECORDTIME", 8), CharField("CLIREFNO", 8), CharField("COMMENT", 127)};
    }

    // A version 1 loan's schedule as version 1 stored it: the origination
    // line, then a payment a month on the origination's day, each line's
    // interest the month's share of the rate on the balance above, in cents
    // (half a cent up), the last payment what pays the balance off.
    struct V1Loan {
        const char* number;
        int64_t amountCents;
        int term;
        const char* rate;       // percent a year, as the table writes it
        int64_t rateMillionths; // the same in millionths of a percent
        int64_t paymentCents;
        int day, month, year;   // the origination; payments follow monthly
        int lines;              // how many of its lines are stored (from the origination)
    };
    static std::string Cents(int64_t c)
    {
        const std::string sign = c < 0 ? "-" : "";
        c = c < 0 ? -c : c;
        const std::string cents = std::to_string(c % 100);
        return sign + std::to_string(c / 100) + "." + (cents.size() == 1 ? "0" : "") + cents;
    }
    static std::string Ymd(int d, int m, int y)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
        return b;
    }
    static std::vector<std::map<std::string, std::string>> ScheduleRows(const V1Loan& l)
    {
        std::vector<std::map<std::string, std::string>> rows;
        int64_t balance = l.amountCents;
        rows.push_back({{"LOANNO", l.number}, {"TRANSNO", "0"}, {"PMTNOYR", "Init/1"},
                        {"TRANSDATE", Ymd(l.day, l.month, l.year)}, {"DUEDATE", Ymd(l.day, l.month, l.year)},
                        {"ADVANCE", Cents(l.amountCents)}, {"PRINBAL", Cents(balance)}, {"RATE", l.rate},
                        {"PMT", "0.00"}, {"PRINCIPAL", "0.00"}, {"INTEREST", "0.00"}});
        for (int k = 1; k < l.lines; ++k) {
            // balance x rate / 12 / 100, in cents, rounded half up.
            const __int128 scaled = __int128(balance) * l.rateMillionths;  // cents x millionths of a percent
            const __int128 divisor = __int128(12) * 100 * 1000000;
            const int64_t interest = int64_t((scaled * 2 + divisor) / (divisor * 2));
            const int64_t payment = k == l.term ? balance + interest : l.paymentCents;
            balance += interest - payment;
            const int months = l.month - 1 + k;
            const std::string date = Ymd(l.day, months % 12 + 1, l.year + months / 12);
            rows.push_back({{"LOANNO", l.number}, {"TRANSNO", std::to_string(k)},
                            {"PMTNOYR", std::to_string(k) + "/" + (((k - 1) / 12 + 1) < 10 ? "0" : "") +
                                            std::to_string((k - 1) / 12 + 1)},
                            {"TRANSDATE", date}, {"DUEDATE", date}, {"PMT", Cents(payment)},
                            {"INTEREST", Cents(interest)}, {"PRINCIPAL", Cents(payment - interest)},
                            {"PRINBAL", Cents(balance)}, {"RATE", l.rate}});
        }
        return rows;
    }

    // A version 1 database of whole schedules, all of account SMIJOH001:
    //   101  50,000.00 at 7.25 % over 120 months from 01/10/1999, 587.01 a
    //        month: all 121 lines (the origination and 120 payments)
    //   102  1,200.00 at 12 % in one payment a month after 03/15/2000:
    //        both of its lines
    //   103  10,000.00 at 6 % over 12 months from 06/01/2000: its
    //        origination line alone
    static constexpr V1Loan kLoan101{"101", 5000000, 120, "7.25000000", 7250000, 58701, 10, 1, 1999, 121};
    static constexpr V1Loan kLoan102{"102", 120000, 1, "12.00000000", 12000000, 121200, 15, 3, 2000, 2};
    static constexpr V1Loan kLoan103{"103", 1000000, 12, "6.00000000", 6000000, 86066, 1, 6, 2000, 1};
    using Rows = std::vector<std::map<std::string, std::string>>;
    // The loans and their lines, all of account SMIJOH001.
    void WriteLoans(const Rows& loans, const Rows& trans, const std::string& lastLoanNo)
    {
        std::vector<TDbfFieldDef> accounts = AccntsStructure().Fields();
        accounts.pop_back();  // no SSNUMBER in version 1
        Table("ACCNTS.DBF", accounts, {{{"ACCOUNTNO", "SMIJOH001"}, {"LASTNAME", "Smith"}, {"FIRSTNAME", "John"}}});
        Rows links;
        for (const auto& loan : loans)
            links.push_back({{"LOANNO", loan.at("LOANNO")}, {"ACCOUNTNO", "SMIJOH001"}});
        Table("LOANS.DBF", LoanFields(), loans);
        Table("TRANS.DBF", TransFields(), trans);
        Table("XREF.DBF", XrefStructure().Fields(), links);
        std::vector<TDbfFieldDef> sys = SysinfoStructure().Fields();
        sys.pop_back();  // no DBVER in version 1
        Table("SYSINFO.DBF", sys, {{{"LASTLOANNO", lastLoanNo}}});
    }
    void WriteWholeSchedules()
    {
        Rows loans, trans;
        for (const V1Loan& l : {kLoan101, kLoan102, kLoan103}) {
            // Monthly payments (code 2) compounded monthly (3), a Normal loan (3).
            loans.push_back({{"LOANNO", l.number}, {"INITAMT", Cents(l.amountCents)},
                             {"INITTERM", std::to_string(l.term)}, {"REGPMT", Cents(l.paymentCents)},
                             {"INITRATE", std::string(l.rate).substr(0, 7)},
                             {"ORIGDATE", Ymd(l.day, l.month, l.year)},
                             {"FRSTPMTDT", Ymd(l.day, l.month % 12 + 1, l.year + l.month / 12)},
                             {"PMTSPERYR", "2"}, {"CMPPERYR", "3"}, {"AMORTMTHD", "3"}, {"RATEBASIS", "0"}});
            for (auto& row : ScheduleRows(l))
                trans.push_back(std::move(row));
        }
        WriteLoans(loans, trans, "103");
    }

    // A version 1 loan of another kind, and its lines as version 1 stored
    // them: the origination line without a label, then a payment a month
    // from the first payment date, each line's interest and payment as
    // `interest` and `payment` give them (in cents, from the line number and
    // the balance above it), the balance falling by the payment less the
    // interest, and the line's rate as `rate` gives it.
    struct V1Kind {
        const char* number;
        int64_t amountCents;
        int term;
        int64_t paymentCents;
        const char* amortMethod;  // version 1's code: 3 Normal, 1 Interest Only, 4 Rule of 78's
        const char* points;       // "" for none, paid with the origination
        int origination[3];       // day, month, year
        int first[3];
        int lines;                // stored, with the origination
        int64_t (*interest)(int k, int64_t balance);
        int64_t (*payment)(int k, int64_t balance, int64_t interest);
        const char* (*rate)(int k);
    };
    // Cents of balance x percent / 1,200 (a month's interest), half a cent up.
    static int64_t MonthInterest(int64_t balance, int64_t percent)
    {
        return (balance * percent * 2 + 1200) / 2400;
    }
    static std::vector<std::map<std::string, std::string>> KindRows(const V1Kind& l)
    {
        std::vector<std::map<std::string, std::string>> rows;
        const std::string start = Ymd(l.origination[0], l.origination[1], l.origination[2]);
        int64_t balance = l.amountCents;
        rows.push_back({{"LOANNO", l.number}, {"TRANSNO", "0"}, {"TRANSDATE", start}, {"DUEDATE", start},
                        {"ADVANCE", Cents(l.amountCents)}, {"PRINBAL", Cents(balance)}, {"RATE", l.rate(0)},
                        {"PMT", "0.00"}, {"PRINCIPAL", "0.00"}, {"INTEREST", "0.00"}});
        for (int k = 1; k < l.lines; ++k) {
            const int64_t interest = l.interest(k, balance);
            const int64_t payment = l.payment(k, balance, interest);
            balance += interest - payment;
            const int months = l.first[1] - 1 + k - 1;
            const std::string date = Ymd(l.first[0], months % 12 + 1, l.first[2] + months / 12);
            const int year = (k - 1) / 12 + 1;
            rows.push_back({{"LOANNO", l.number}, {"TRANSNO", std::to_string(k)},
                            {"PMTNOYR", std::to_string(k) + "/" + (year < 10 ? "0" : "") + std::to_string(year)},
                            {"TRANSDATE", date}, {"DUEDATE", date}, {"PMT", Cents(payment)},
                            {"INTEREST", Cents(interest)}, {"PRINCIPAL", Cents(payment - interest)},
                            {"PRINBAL", Cents(balance)}, {"RATE", l.rate(k)}});
        }
        return rows;
    }

    // Loans of every kind a version 1 database holds, all 10,000.00 at 6 %
    // over 36 months paying 304.22 (PMT(0.5 %; 36; -10000) = 304.2194) from
    // 1 January 2024, each line's interest the balance x 0.005 to the cent,
    // the last payment what is left, except where said:
    //   201  first payment 15 March 2024 (74 days by 30/360): its interest
    //        10,000 x 0.06 x 74 / 360 = 123.33
    //   202  50,000.00 at 7.25 % over 120 months from 10 January 1999 (587.01
    //        a month), 1.5 points paid with the origination
    //   203  paid off by its 20th payment, 4,970.90
    //   204  9 % from payment 13 on (its interest 6,864.06 x 0.0075 = 51.48),
    //        the payment kept
    //   205  interest only: 35 payments of 50.00, the 36th 10,050.00
    //   206  the Rule of 78's: payment k carries (37 - k) x 951.92 / 666 of
    //        interest, each rounded to the cent on its own (951.94 in all),
    //        the last payment what is left, 304.24
    static const std::vector<V1Kind>& Kinds()
    {
        static const std::vector<V1Kind> kinds = {
            {"201", 1000000, 36, 30422, "3", "", {1, 1, 2024}, {15, 3, 2024}, 37,
             [](int k, int64_t b) { return k == 1 ? int64_t(12333) : MonthInterest(b, 6); },
             [](int k, int64_t b, int64_t i) { return k == 36 ? b + i : int64_t(30422); },
             [](int) { return "6.00000000"; }},
            {"202", 5000000, 120, 58701, "3", "1.50000", {10, 1, 1999}, {10, 2, 1999}, 121,
             [](int, int64_t b) { return (b * 725 * 2 + 120000) / 240000; },
             [](int k, int64_t b, int64_t i) { return k == 120 ? b + i : int64_t(58701); },
             [](int) { return "7.25000000"; }},
            {"203", 1000000, 36, 30422, "3", "", {1, 1, 2024}, {1, 2, 2024}, 21,
             [](int, int64_t b) { return MonthInterest(b, 6); },
             [](int k, int64_t b, int64_t i) { return k == 20 ? b + i : int64_t(30422); },
             [](int) { return "6.00000000"; }},
            {"204", 1000000, 36, 30422, "3", "", {1, 1, 2024}, {1, 2, 2024}, 37,
             [](int k, int64_t b) { return MonthInterest(b, k >= 13 ? 9 : 6); },
             [](int k, int64_t b, int64_t i) { return k == 36 ? b + i : int64_t(30422); },
             [](int k) { return k >= 13 ? "9.00000000" : "6.00000000"; }},
            {"205", 1000000, 36, 5000, "1", "", {1, 1, 2024}, {1, 2, 2024}, 37,
             [](int, int64_t b) { return MonthInterest(b, 6); },
             [](int k, int64_t b, int64_t i) { return k == 36 ? b + i : i; },
             [](int) { return "6.00000000"; }},
            {"206", 1000000, 36, 30422, "4", "", {1, 1, 2024}, {1, 2, 2024}, 37,
             [](int k, int64_t) { return (int64_t(37 - k) * 95192 * 2 + 666) / 1332; },
             [](int k, int64_t b, int64_t i) { return k == 36 ? b + i : int64_t(30422); },
             [](int) { return "6.00000000"; }},
        };
        return kinds;
    }
    void WriteLoanKinds()
    {
        Rows loans, trans;
        for (const V1Kind& l : Kinds()) {
            // Monthly payments (code 2) compounded monthly (3), Ordinary days (0).
            std::map<std::string, std::string> loan{
                {"LOANNO", l.number}, {"INITAMT", Cents(l.amountCents)}, {"INITTERM", std::to_string(l.term)},
                {"REGPMT", Cents(l.paymentCents)}, {"INITRATE", std::string(l.rate(0)).substr(0, 7)},
                {"ORIGDATE", Ymd(l.origination[0], l.origination[1], l.origination[2])},
                {"FRSTPMTDT", Ymd(l.first[0], l.first[1], l.first[2])}, {"PMTSPERYR", "2"}, {"CMPPERYR", "3"},
                {"AMORTMTHD", l.amortMethod}, {"RATEBASIS", "0"}};
            if (*l.points) {
                loan["POINTS"] = l.points;
                loan["PNTSMTHD"] = "0";
            }
            loans.push_back(std::move(loan));
            for (auto& row : KindRows(l))
                trans.push_back(std::move(row));
        }
        WriteLoans(loans, trans, "206");
    }

    // Every file of the folder with its bytes.
    std::map<std::string, std::vector<uint8_t>> Snapshot() const
    {
        std::map<std::string, std::vector<uint8_t>> out;
        for (const auto& e : std::filesystem::directory_iterator(Folder()))
            out[e.path().filename().string()] = ReadBytes(e.path().string());
        return out;
    }

    std::unique_ptr<TdmAmort> Module() const
    {
        auto m = std::make_unique<TdmAmort>(Folder());
        m->TimeOfDay = [] { return std::string("10:11:12"); };
        return m;
    }
};

} // namespace kelro::dbtest
