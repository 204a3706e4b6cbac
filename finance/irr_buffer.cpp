#include "finance/irr_buffer.h"

#include <cmath>

#include "engine/core/finance_errors.h"
#include "engine/tvm/finance_equations.h"
#include "engine/core/globals.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

// Bytes before the first node: version 1.1 and the older 1.0.
constexpr size_t kHeaderBytes = 88;
constexpr size_t kOldHeaderBytes = 56;

void RequireFrequency(int index)
{
    if (index < 0 || index >= TCashFlowGridBuffer::FrequencyItems)
        RaiseFinanceError(FinanceCodeOutOfRange);
}

bool DateOrBlank(TStDate date) { return date == BadDate || (date >= 0 && date <= DMYtoStDate(31, 12, MaxYear, 0)); }

// What a file holds, read and checked before the record changes.
struct IRRFile {
    double Initial = 0;
    int16_t Periods = 0;
    double IRR = 0;
    TStDate Date = BadDate;
    int32_t Frequency = 0;
    bool HasTotals = false; // version 1.1: guess and totals too
    double Guess = 0, Invested = 0, Returned = 0, Net = 0;
    TCashFlowList Nodes;
};

} // namespace

TbufIRR::TbufIRR() : TCashFlowGridBuffer(IRRTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufIRR::MainRecord()
{
    TTransferList l;
    l.Label("lIRR", Rec.lIRR).Label("lPV", Rec.lPV).Label("lNumPmts", Rec.lNumPmts);
    l.Label("lStartDate", Rec.lStartDate).Label("lPYR", Rec.lPYR).Label("lGuess", Rec.lGuess);
    l.Extended("oedIRR", Rec.oedIRR);
    l.Double("oedPV", Rec.oedPV);
    l.Integer("oedNumPmts", Rec.oedNumPmts);
    l.Date("oedStartDate", Rec.oedStartDate);
    l.Combo("cbxPYR", Rec.cbxPYR);
    l.Double("oedGuess", Rec.oedGuess);
    l.Double("oedTotalInvested", Rec.oedTotalInvested);
    l.Double("oedTotalReturn", Rec.oedTotalReturn);
    l.Double("oedNetReturn", Rec.oedNetReturn);
    l.Label("lTotalInvested", Rec.lTotalInvested).Label("lTotalReturn", Rec.lTotalReturn);
    l.Label("lNetReturn", Rec.lNetReturn);
    return l;
}

TTransferList TbufIRR::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultPYR", Opt.lDefaultPYR);
    l.Combo("cbxDefaultPYR", Opt.cbxDefaultPYR).StoredUnder(Opt.lDefaultPYR);
    l.Check("chkCalcMthd", Opt.chkCalcMthd).StoredAs("Use exact day calculation method?");
    l.Check("chkCopyPrior", Opt.chkCopyPrior).StoredAs("If cell is 0, copy value from prior cell?");
    return l;
}

void TbufIRR::InitInputs()
{
    Rec.lIRR = "Internal Rate of Return (IRR) (%):";
    Rec.lPV = "&Initial Investment?:";
    Rec.lNumPmts = "&Total Periods? (#):";
    Rec.lStartDate = "Initial Investment &Date?:";
    Rec.lPYR = "Periodic Cash &Flow?:";
    Rec.lGuess = "Estimated IRR (guess)?:";
    Rec.lTotalInvested = "Total Invested (-outflows):";
    Rec.lTotalReturn = "Total Return (+inflows):";
    Rec.lNetReturn = "Net Cash Flow:";
    Rec.oedIRR = 0;
    Rec.oedPV = 0;
    Rec.oedNumPmts = 48;
    Rec.oedStartDate = Today();
    Rec.cbxPYR.Items = ToStrings(PaymentFrequencyNames);
    Rec.cbxPYR.Select(5); // "Monthly"
    Rec.oedGuess = 0;
    Rec.oedTotalInvested = 0;
    Rec.oedTotalReturn = 0;
    Rec.oedNetReturn = 0;
}

void TbufIRR::InitOptions()
{
    Opt.lDefaultPYR = "Periodic Cash &Flow?:";
    Opt.cbxDefaultPYR.Items = ToStrings(PaymentFrequencyNames);
    Opt.cbxDefaultPYR.Select(5);
    Opt.chkCalcMthd = true;
    Opt.chkCopyPrior = true;
    Open = TOpenChoice{};
}

void TbufIRR::Calculate()
{
    NegateWithoutOutflow(Rec.oedPV);
    RequireFrequency(Rec.cbxPYR.ItemIndex);
    const bool dated = Opt.chkCalcMthd;
    // The periodic solver reads its guess as a percent, the dated one as a
    // fraction: both start from the annual rate the user typed.
    const double guess = dated ? Rec.oedGuess / 100 : Rec.oedGuess;
    const int32_t perYear = PaymentsPerYear[static_cast<size_t>(Rec.cbxPYR.ItemIndex) + 1];
    irr_.SetInputs(perYear, list_, guess, 0, dated);
    // The span is the flows' own, whether or not a rate is found for them.
    const double years = list_.empty() ? 0 : static_cast<double>(list_.size() - 1) / perYear;
    const std::string unit = years > 1 ? " Years:" : " Year:";
    Rec.lNetReturn = "Net Cash Flow Over " + Format("%1.3g", {years}) + unit;
    try {
        irr_.Calculate();
    } catch (...) {
        Rec.oedIRR = 0;
        Rec.oedTotalInvested = irr_.NegativeSum.ToDouble();
        Rec.oedTotalReturn = irr_.PositiveSum.ToDouble();
        Rec.oedNetReturn = irr_.NetSum.ToDouble();
        throw;
    }
    Rec.oedIRR = irr_.IRR;
    Rec.oedTotalInvested = irr_.NegativeSum.ToDouble();
    Rec.oedTotalReturn = irr_.PositiveSum.ToDouble();
    Rec.oedNetReturn = irr_.NetSum.ToDouble();
}

void TbufIRR::ClearResults()
{
    Rec.oedIRR = 0;
    Rec.oedTotalInvested = Rec.oedTotalReturn = Rec.oedNetReturn = 0;
    Rec.lNetReturn = "Net Cash Flow:";
}

void TbufIRR::OnPrint(TReport& report)
{
    PrintOpening(report, ReportCentre(report));
    const std::string date = DateThroughMask(Rec.oedStartDate, LongYearDateMask());
    report.PrintLn(Format("\t%-24s\t%16.2m", {Caption(Rec.lPV), Rec.oedPV}));
    report.PrintLn(Format("\t%-24s\t%16d", {Caption(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)}));
    report.PrintLn(Format("\t%-24s\t%16s", {Caption(Rec.lStartDate), date}));
    report.PrintLn(Format("\t%-24s\t%16s", {Caption(Rec.lPYR), Rec.cbxPYR.Selected()}));
    report.PrintLn(Format("\t%-24s\t%16.4n", {Caption(Rec.lIRR), Rec.oedIRR}));
    report.PrintLn(Format("\t%-24s\t%16.2m", {Caption(Rec.lTotalInvested), Rec.oedTotalInvested}));
    report.PrintLn(Format("\t%-24s\t%16.2m", {Caption(Rec.lTotalReturn), Rec.oedTotalReturn}));
    report.PrintLn(Format("\t%-24s\t%16.2m", {Caption(Rec.lNetReturn), Rec.oedNetReturn}));
    report.NewLine();
    report.NewLine();
    PrintCashFlowTable(report, Rec.oedNumPmts + 1, LongYearDateMask());
    report.NewLine();
    report.NewLine();
}

std::string TbufIRR::ClipboardText()
{
    const std::string mask = LongYearDateMask();
    std::string text = ClipboardHeader();
    text += Format("%-24s %16.2m\r\n", {Caption(Rec.lPV), Rec.oedPV});
    text += Format("%-24s %16d\r\n", {Caption(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)});
    text += Format("%-28s %12s\r\n", {Caption(Rec.lStartDate), DateThroughMask(Rec.oedStartDate, mask)});
    text += Format("%-24s %16s\r\n", {Caption(Rec.lPYR), Rec.cbxPYR.Selected()});
    text += Format("%-24s %16.2n\r\n\r\n", {Caption(Rec.lGuess), Rec.oedGuess});
    for (size_t k = 1; k < list_.size(); ++k)
        text += Format("%-24s %16.2f\r\n", {DateThroughMask(list_[k].Date, mask), list_[k].Amount});
    text += Format("\r\n%-37s %10.4n\r\n", {Rec.lIRR, Rec.oedIRR});
    text += Format("%-30s %17.2m\r\n", {Rec.lTotalInvested, Rec.oedTotalInvested});
    text += Format("%-30s %17.2m\r\n", {Rec.lTotalReturn, Rec.oedTotalReturn});
    text += Format("%-30s %17.2m\r\n", {Rec.lNetReturn, Rec.oedNetReturn});
    return text;
}

void TbufIRR::ApplyLocalDefaults()
{
    if (Opt.cbxDefaultPYR.ItemIndex >= 0 && Opt.cbxDefaultPYR.ItemIndex < FrequencyItems)
        Rec.cbxPYR.Select(Opt.cbxDefaultPYR.ItemIndex);
}

void TbufIRR::ApplyGlobalDefaults()
{
    const uint8_t index = SettingsStore().PaymentPeriod();
    if (index < FrequencyItems)
        Rec.cbxPYR.Select(index);
}

void TbufIRR::CopyInputsFrom(TCalcBuffer& source)
{
    auto* other = dynamic_cast<TbufIRR*>(&source);
    if (!other)
        return;
    Rec.oedPV = other->Rec.oedPV;
    Rec.oedNumPmts = other->Rec.oedNumPmts;
    Rec.oedIRR = other->Rec.oedIRR;
    Rec.oedStartDate = other->Rec.oedStartDate;
    Rec.cbxPYR.Select(other->Rec.cbxPYR.ItemIndex);
    Rec.oedGuess = other->Rec.oedGuess;
}

void TbufIRR::SaveToFile(const std::string& path)
{
    ByteWriter w(kHeaderBytes + CashFlowNodeSize * (static_cast<size_t>(std::max<int>(Rec.oedNumPmts, 0)) + 1));
    w.Zeros(5);
    w.F64(Rec.oedPV);
    w.I32(std::max<int>(Rec.oedNumPmts, 0));
    w.Zeros(4);
    w.F64(static_cast<double>(Rec.oedIRR));
    w.I32(Rec.oedStartDate);
    w.I32(Rec.cbxPYR.ItemIndex);
    w.F64(Rec.oedGuess);
    w.F64(Rec.oedTotalInvested);
    w.F64(Rec.oedTotalReturn);
    w.F64(Rec.oedNetReturn);
    WriteNodes(w, Rec.oedNumPmts, Rec.oedStartDate, Rec.oedPV);
    WriteFileAtomically(path, WithHeader(IRRCalcRec, w.Data()));
}

void TbufIRR::LoadFromFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header || header->Signature != IRRCalcRec.Signature || header->Major != 1 ||
        (header->Minor != 0 && header->Minor != 1))
        RefuseFile("another type or version");
    const bool old = header->Minor == 0;

    IRRFile f;
    try {
        ByteReader r(bytes);
        if (bytes.size() < (old ? kOldHeaderBytes : kHeaderBytes))
            throw EBinaryFormat("shorter than its header");
        r.Seek(24);
        f.Initial = r.FiniteF64();
        if (old) {
            // A stored node count, node 0 included.
            const int16_t count = r.I16();
            if (count < 1)
                throw EBinaryFormat("no initial flow");
            f.Periods = static_cast<int16_t>(count - 1);
        } else {
            f.Periods = static_cast<int16_t>(r.U32() & 0xFFFF);
        }
        r.Seek(40);
        f.IRR = r.FiniteF64();
        f.Date = r.I32();
        f.Frequency = old ? r.I16() : r.I32();
        if (!old) {
            f.HasTotals = true;
            f.Guess = r.FiniteF64();
            f.Invested = r.FiniteF64();
            f.Returned = r.FiniteF64();
            f.Net = r.FiniteF64();
        }
        if (f.Periods < 0)
            throw EBinaryFormat("a negative number of periods");
        if (!DateOrBlank(f.Date))
            throw EBinaryFormat("an initial date outside the calendar");
        if (f.Frequency < 0 || f.Frequency >= FrequencyItems)
            throw EBinaryFormat("a frequency outside its list");
        // 1.0 files hold the periods' nodes only, 1.1 files node 0 too.
        const size_t nodes = static_cast<size_t>(f.Periods) + (old ? 0 : 1);
        const size_t start = old ? kOldHeaderBytes : kHeaderBytes;
        if (bytes.size() != start + nodes * CashFlowNodeSize)
            throw EBinaryFormat("a size that does not match its periods");
        r.Seek(start);
        if (old)
            f.Nodes.push_back({f.Date, f.Initial}); // node 0 is taken from the record
        for (const TCashFlowNode& node : ReadNodes(r, static_cast<int>(nodes)))
            f.Nodes.push_back(node);
    } catch (const EBinaryFormat& e) {
        RefuseFile(e.what());
    }

    Rec.oedPV = f.Initial;
    Rec.oedNumPmts = f.Periods;
    Rec.oedIRR = f.IRR;
    Rec.oedStartDate = f.Date;
    Rec.cbxPYR.Select(f.Frequency);
    if (f.HasTotals) {
        Rec.oedGuess = f.Guess;
        Rec.oedTotalInvested = f.Invested;
        Rec.oedTotalReturn = f.Returned;
        Rec.oedNetReturn = f.Net;
    }
    list_ = std::move(f.Nodes);
}

} // namespace kelro
