#pragma once
// The printed loan disclosure statement: creditor and borrower, the four
// boxes (annual percentage rate, finance charge, amount financed, total of
// payments), the payment schedule, credit insurance, security, fees, late
// charge, prepayment and, when asked for, the itemization form. One object
// prints one statement; the amortization buffer fills it and runs it.
#include <cstdint>
#include <string>
#include <vector>

#include "amortization/apr_disclosure_buffer.h"
#include "platform/report.h"

namespace kelro {

// One group of equal payments of the payment schedule.
struct TAprPmtRec {
    int32_t Count = 0;
    double Amount = 0;
    std::string Description; // when the payments are due
};

// The schedule's figures the four boxes show.
struct TAprStatementFigures {
    float APR = 0; // percent
    double FinanceCharge = 0;
    double AmountFinanced = 0;
    double TotalOfPayments = 0;
};

class TrptAPRDisclosure {
public:
    static constexpr const char* kTitle = "Truth in Lending Disclosure Statement";

    // Printed under "Your payment schedule will be :". A first group of
    // amount 0 is left out; when the first has an amount, a second group of
    // amount 0 is left out.
    std::vector<TAprPmtRec> PaymentSchedule;

    // Keeps what the statement prints; the borrower's business, initial and
    // country are not printed.
    void SetData(const TAprDisclosureInfo& info, const TAprStatementFigures& figures);

    // 1 copy, pages 1-9999, 6 lines per inch, margins 0 but 0.75 inch at the
    // bottom.
    static ReportPageSetup PageSetup();
    // The job Print runs: "Courier New" 10, the preview.
    TReportJob Job() const;
    // Runs the statement through the report runner (preview, then print).
    void Print() const;
    // The statement's pages.
    void ReportPrint(TReport& report) const;

private:
    void PrintHeader(TReport& r) const;
    void PrintBoxes(TReport& r) const;
    void PrintItemizationChoice(TReport& r) const;
    void PrintPaymentSchedule(TReport& r) const;
    void PrintInsurance(TReport& r) const;
    void PrintSecurity(TReport& r) const;
    void PrintFeesAndCharges(TReport& r) const;
    void PrintPrepayment(TReport& r) const;
    void PrintClosing(TReport& r) const;
    void PrintItemization(TReport& r) const;

    TAprDisclosureInfo info_;
    TAprStatementFigures figures_;
};

// The groups printed, in order, after the statement's rule for groups of
// amount 0.
std::vector<TAprPmtRec> PrintedPaymentGroups(const std::vector<TAprPmtRec>& groups);

} // namespace kelro
