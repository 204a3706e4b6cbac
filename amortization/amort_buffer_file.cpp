// The amortization schedule buffer's .amo case file: written through a
// temporary file, read and checked whole before anything changes.
#include "amortization/amort_buffer.h"

#include "engine/core/binary_io.h"
#include "engine/core/finance_errors.h"
#include "shell/case_file.h"

namespace kelro {

// ---------------------------------------------------------------------------
// Case file

void TbufFlexAmort::RefuseFile(const std::string&) { RaiseFinanceError(412); }

// Packs the loan record first, so the terms and LineCount written below match the buffer and
// Lines. The writer is sized up front to AmoLinesOffset plus one fixed-size row per line, which is
// the same size LoadFromBytes demands.
std::vector<uint8_t> TbufFlexAmort::FileBytes()
{
    PackLoanRecord();
    ByteWriter w(AmoLinesOffset + Lines.size() * TFlexAmortRow::Size);
    w.ShortString(AmortCalcRec.Signature, TCalcFileHeader::SignatureCapacity);
    w.U8(AmortCalcRec.Major);
    w.U8(AmortCalcRec.Minor);
    w.PadTo(AmoHeaderSize);
    w.Bytes(account_->Encode());
    w.Bytes(loanRec_->Encode());
    for (const TFlexAmortRow& line : Lines)
        w.Bytes(line.Encode());
    return w.Take();
}

void TbufFlexAmort::SaveToFile(const std::string& path)
{
    // Throws before WriteFileAtomically runs when the loan, opened again, would not calculate. In
    // that case nothing is written to path.
    RefuseUnopenedSave();
    WriteFileAtomically(path, FileBytes());
}

void TbufFlexAmort::LoadFromFile(const std::string& path) { LoadFromBytes(ReadWholeFile(path)); }

void TbufFlexAmort::LoadFromBytes(std::span<const uint8_t> bytes)
{
    // Every refusal goes through RefuseFile, which raises finance error 412 whatever reason text
    // it is given.
    const kelro::RefuseFile refuse = [this](const std::string& why) { RefuseFile(why); };
    if (bytes.size() < AmoLinesOffset)
        refuse("the file is shorter than its records");
    CheckHeader(bytes, AmortCalcRec, refuse);
    // The signature is compared as written: "Amt", not "AMT".
    if (bytes[0] != 3 || bytes[1] != 'A' || bytes[2] != 'm' || bytes[3] != 't')
        refuse("the signature is not the amortization schedule's");

    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    try {
        account = TAmortAccountRec::Decode(bytes.subspan(AmoHeaderSize, TAmortAccountRec::ByteSize));
        loan = TAmortLoanRec::Decode(bytes.subspan(AmoHeaderSize + TAmortAccountRec::ByteSize, TAmortLoanRec::ByteSize));
        const std::string why = CheckLoanRecord(loan);
        if (!why.empty())
            refuse(why);
        // The size must match exactly. For example, a LineCount of 3 needs AmoLinesOffset + 3 ×
        // TFlexAmortRow::Size bytes, and extra or missing bytes are refused. CheckLoanRecord has
        // already refused a negative count, so the cast cannot wrap.
        const size_t expected = AmoLinesOffset + static_cast<size_t>(loan.LineCount) * TFlexAmortRow::Size;
        if (bytes.size() != expected)
            refuse("the file's size does not match its line count");
        lines.reserve(static_cast<size_t>(loan.LineCount));
        for (int32_t i = 0; i < loan.LineCount; ++i) {
            const size_t at = AmoLinesOffset + static_cast<size_t>(i) * TFlexAmortRow::Size;
            TFlexAmortRow line = TFlexAmortRow::Decode(bytes.subspan(at, TFlexAmortRow::Size));
            // Each line is checked as it is decoded. The index in the message counts from 0.
            if (!IsValidStDate(line.TransDate) || !IsPaymentFrequency(line.PmtFreq) || !IsCompounding(line.CmpFreq))
                refuse("schedule line " + std::to_string(i) + " holds a date or code out of range");
            lines.push_back(line);
        }
    } catch (const EBinaryFormat& e) {
        // A decode that runs past its bytes or meets a bad field ends in the same refusal, before
        // any member has changed.
        refuse(e.what());
    }

    // Everything checked: take it.
    *account_ = account;
    LoanRecord() = loan;
    // Copies the loan record into the buffer's fields, after LoanRecord has taken it. The lines
    // are handed over only after the terms they belong to are in place.
    UnpackLoanRecord();
    TakeLoadedLines(std::move(lines));
}

} // namespace kelro
