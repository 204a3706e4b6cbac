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
        Table("LOANS.DBF",
              {CharField("LOANNO", 9), CharField("COLLATERIA", 25), CharField("PROPADDRES", 40),
               CharField("BLOCKNO", 8), CharField("LOTNO", 8), CharField("PROPCITY", 40), CharField("PROPSTATE", 2),
               CharField("PROPZIP", 10), CharField("PROPCNTRY", 40), CharField("OTHERCOLLA", 50),
               NumField("INITAMT", 11, 2), NumField("INITTERM", 5), NumField("REGPMT", 11, 2),
               NumField("INITRATE", 7, 5), NumField("POINTS", 7, 5), DateField("ORIGDATE"), DateField("FRSTPMTDT"),
               NumField("PNTSMTHD", 1), NumField("PMTSPERYR", 2), NumField("CMPPERYR", 2), NumField("AMORTMTHD", 1),
               NumField("RATEBASIS", 1)},
              {{{"LOANNO", "1"}, {"COLLATERIA", "House"}, {"INITAMT", "100000.00"}, {"INITTERM", "360"},
                {"REGPMT", "665.30"}, {"INITRATE", "7.00000"}, {"ORIGDATE", "19980115"}, {"FRSTPMTDT", "19980115"},
                {"PMTSPERYR", "9"}, {"CMPPERYR", "3"}, {"AMORTMTHD", "5"}, {"RATEBASIS", "1"}},
               {{"LOANNO", "2"}, {"INITAMT", "5000.00"}, {"INITTERM", "24"}, {"REGPMT", "230.00"},
                {"INITRATE", "9.50000"}, {"POINTS", "1.50000"}, {"ORIGDATE", "19980201"}, {"FRSTPMTDT", "19980301"},
                {"PNTSMTHD", "0"}, {"PMTSPERYR", "2"}, {"CMPPERYR", "8"}, {"AMORTMTHD", "0"}, {"RATEBASIS", "2"}}});
        Table("TRANS.DBF",
              {CharField("LOANNO", 9), DateField("TRANSDATE"), NumField("TRANSNO", 5), CharField("PMTNOYR", 8),
               DateField("DUEDATE"), NumField("PMT", 15, 2), NumField("PRINCIPAL", 15, 2),
               NumField("INTEREST", 15, 2), NumField("PRINBAL", 15, 2), NumField("RATE", 12, 8),
               NumField("DAYSLATE", 8), NumField("MINPMTDUE", 12, 8), NumField("ADVANCE", 15, 2),
               NumField("ESCROW", 12, 8), NumField("OTHER", 12, 8), CharField("USERID", 2), DateField("RECORDDATE"),
               CharField("RECORDTIME", 8), CharField("CLIREFNO", 8), CharField("COMMENT", 127)},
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
