#pragma once
// A loan's schedule lines as an earlier build's upgrade of a version 1
// database left them, for the benchmarks of Get: the columns version 1 did
// not have blank, the origination without a label.
#include <string>

#include "amortization/loan_db/amort_dm.h"
#include "platform/dbf/dbf_table.h"

namespace kelro::bench {

// Blanks those columns in every Trans.dbf row of loan loanNo of the folder;
// returns how many rows it changed.
inline int BlankVersion1Columns(const std::string& folder, const std::string& loanNo)
{
    int rows = 0;
    TDbfTable t(TransTable);
    t.DatabaseFolder = folder;
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
        if (t.GetString("LOANNO") != loanNo)
            continue;
        ++rows;
        t.Edit();
        for (const char* column : {"NUMYEARS", "PMTNO", "PENALTYDT", "EXTRAPMT", "ACCRUEDINT", "DAYSSINCE",
                                   "PERSINCE", "ACCRUALRT", "ACCPERRT", "ACCDLYRT", "LATEPENAL", "ESCROWBAL", "PENBAL",
                                   "PMTFREQ", "CMPFREQ", "TRANSTYPE", "TRANSFLAG"})
            t.SetBlank(column);
        if (t.GetInteger("TRANSNO") == 0)
            t.SetBlank("PMTNOYR");
        t.Post();
    }
    return rows;
}

} // namespace kelro::bench
