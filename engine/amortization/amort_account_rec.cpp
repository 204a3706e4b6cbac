#include "engine/amortization/amort_account_rec.h"

#include "engine/core/binary_io.h"

namespace kelro {

namespace {

// Each field with its width, in record order.
template <class Rec, class Fn>
void ForEachField(Rec& rec, Fn&& fn)
{
    using R = TAmortAccountRec;
    fn(rec.AccountNumber, R::AccountNumberChars);
    fn(rec.FirstName, R::FirstNameChars);
    fn(rec.MiddleInitial, R::MiddleInitialChars);
    fn(rec.LastName, R::LastNameChars);
    fn(rec.Business, R::BusinessChars);
    fn(rec.Address1, R::Address1Chars);
    fn(rec.Address2, R::Address2Chars);
    fn(rec.City, R::CityChars);
    fn(rec.Zip, R::ZipChars);
    fn(rec.Country, R::CountryChars);
    fn(rec.Phone1, R::Phone1Chars);
    fn(rec.Phone2, R::Phone2Chars);
    fn(rec.Extension, R::ExtensionChars);
    fn(rec.State, R::StateChars);
}

} // namespace

std::string CutUtf8(const std::string& text, size_t chars)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == chars)
                return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

std::vector<uint8_t> TAmortAccountRec::Encode() const
{
    ByteWriter w(ByteSize);
    ForEachField(*this, [&w](const std::string& s, size_t width) { w.ShortString(s, width); });
    return w.Take();
}

TAmortAccountRec TAmortAccountRec::Decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() < ByteSize)
        throw EBinaryFormat("account record: " + std::to_string(bytes.size()) + " bytes, " +
                            std::to_string(ByteSize) + " needed");
    ByteReader r(bytes.first(ByteSize));
    TAmortAccountRec rec;
    ForEachField(rec, [&r](std::string& s, size_t width) { s = r.ShortString(width); });
    return rec;
}

void TAmortAccountRec::CutToWidths()
{
    ForEachField(*this, [](std::string& s, size_t width) { s = CutUtf8(s, width); });
}

TAmortAccountRec& DefaultAccount()
{
    static TAmortAccountRec account;
    return account;
}

} // namespace kelro
