// The lease-versus-buy buffer's .lb case file: version 1.2 written, 1.2 and
// 1.1 read, each checked whole before the record changes.
#include "advisors/lease_buy_buffer.h"

#include "engine/core/binary_io.h"
#include "shell/case_file.h"

namespace kelro {

void TbufLeaseBuy::RefuseFile(const std::string&) { RaiseAdvisorError(124); }

std::vector<uint8_t> TbufLeaseBuy::FileImage() const
{
    ByteWriter w(TCalcFileHeader::Size + FileRecordBytes);
    w.Bytes(TCalcFileHeader::For(LeaseBuyCalcRec).Encode());
    w.Bool(Rec.oedDepreciate);
    w.F32(Rec.oedLife);
    w.I32(Rec.oedDepreciationMthd.ItemIndex);
    w.F64(Rec.oedSection179Amt);
    w.I32(Rec.oedDeductDepositWhen.ItemIndex);
    w.I32(Rec.oedDeductSalesTaxWhen.ItemIndex);
    w.Bool(Rec.oedAuto);
    w.Bool(Rec.oedListed);
    w.F64(Rec.oedLeasePmt);
    w.I16(Rec.oedLeaseNumPmts);
    w.I32(Rec.cbxLeasePmtPYR.ItemIndex);
    w.F32(Rec.oedLeaseSalesTax);
    w.F64(Rec.oedLeaseDeposit);
    w.F64(Rec.oedAcquisitionCosts);
    w.F64(Rec.oedLeaseMiscExpense);
    w.F64(Rec.oedLeaseEndExpense);
    w.F64(Rec.oedLeaseEndValue);
    w.Bool(Rec.OverrideEndLease);
    w.F64(Rec.oedLeaseEndOptionPrice);
    w.F64(Rec.oedPrice);
    w.F32(Rec.oedPurchaseSalesTax);
    w.Bool(Rec.oedTaxFinanced);
    w.F64(Rec.oedPurchaseDeposit);
    w.F32(Rec.oedPurchaseRate);
    w.I16(Rec.oedPurchaseNumPmts);
    w.I32(Rec.cbxPurchasePmtPYR.ItemIndex);
    w.Bool(Rec.OverrideEndPurchase);
    w.F64(Rec.oedPurchaseEndValue);
    w.F32(Rec.oedDeductablePercent);
    w.F32(Rec.oedDiscountRate);
    w.U8(static_cast<uint8_t>(Rec.oedBusinessUsePercent));
    w.F32(Rec.oedTaxRate);
    w.F32(Rec.oedTaxRateSale);
    w.F32(Rec.oedTaxRateProperty);
    w.Bool(Rec.oedPropTaxOnPurchase);
    w.Bool(Rec.oedPropTaxOnLease);
    w.ShortString(Rec.oedAsset, 30);
    w.ShortString(Rec.oedBuyerLessee, 30);
    return w.Take();
}

void TbufLeaseBuy::SaveToFile(const std::string& path) { WriteFileAtomically(path, FileImage()); }

void TbufLeaseBuy::LoadFromFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header || header->Signature != LeaseBuyCalcRec.Signature || header->Major != LeaseBuyCalcRec.Major ||
        (header->Minor != 1 && header->Minor != LeaseBuyCalcRec.Minor))
        RefuseFile("the file is of another type or version");
    const size_t size = bytes.size() - TCalcFileHeader::Size;
    const bool withNames = header->Minor == LeaseBuyCalcRec.Minor;
    // Version 1.1 files end before the names; one written at full length
    // has its names ignored.
    if (withNames ? size != FileRecordBytes : size != OldFileRecordBytes && size != FileRecordBytes)
        RefuseFile("the file is not of its version's length");

    Record r = Rec;
    try {
        ByteReader in(std::span<const uint8_t>(bytes).subspan(TCalcFileHeader::Size));
        const auto combo = [&in](TComboSlot& c) {
            const int32_t index = in.I32();
            if (index < 0 || index >= static_cast<int32_t>(c.Items.size()))
                throw EBinaryFormat("a list index out of range");
            c.Select(index);
        };
        r.oedDepreciate = in.Bool();
        r.oedLife = in.FiniteF32();
        combo(r.oedDepreciationMthd);
        r.oedSection179Amt = in.FiniteF64();
        combo(r.oedDeductDepositWhen);
        combo(r.oedDeductSalesTaxWhen);
        r.oedAuto = in.Bool();
        r.oedListed = in.Bool();
        r.oedLeasePmt = in.FiniteF64();
        r.oedLeaseNumPmts = in.I16();
        combo(r.cbxLeasePmtPYR);
        r.oedLeaseSalesTax = in.FiniteF32();
        r.oedLeaseDeposit = in.FiniteF64();
        r.oedAcquisitionCosts = in.FiniteF64();
        r.oedLeaseMiscExpense = in.FiniteF64();
        r.oedLeaseEndExpense = in.FiniteF64();
        r.oedLeaseEndValue = in.FiniteF64();
        r.OverrideEndLease = in.Bool();
        r.oedLeaseEndOptionPrice = in.FiniteF64();
        r.oedPrice = in.FiniteF64();
        r.oedPurchaseSalesTax = in.FiniteF32();
        r.oedTaxFinanced = in.Bool();
        r.oedPurchaseDeposit = in.FiniteF64();
        r.oedPurchaseRate = in.FiniteF32();
        r.oedPurchaseNumPmts = in.I16();
        combo(r.cbxPurchasePmtPYR);
        r.OverrideEndPurchase = in.Bool();
        r.oedPurchaseEndValue = in.FiniteF64();
        r.oedDeductablePercent = in.FiniteF32();
        r.oedDiscountRate = in.FiniteF32();
        r.oedBusinessUsePercent = static_cast<int8_t>(in.U8());
        if (r.oedBusinessUsePercent < 0 || r.oedBusinessUsePercent > 100)
            throw EBinaryFormat("business use outside 0 to 100");
        r.oedTaxRate = in.FiniteF32();
        r.oedTaxRateSale = in.FiniteF32();
        r.oedTaxRateProperty = in.FiniteF32();
        r.oedPropTaxOnPurchase = in.Bool();
        r.oedPropTaxOnLease = in.Bool();
        if (withNames) {
            r.oedAsset = in.ShortString(30);
            r.oedBuyerLessee = in.ShortString(30);
        }
    } catch (const EBinaryFormat& e) {
        RefuseFile(e.what());
    }
    Rec = std::move(r);
}

} // namespace kelro
