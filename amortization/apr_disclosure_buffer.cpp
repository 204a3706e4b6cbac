#include "amortization/apr_disclosure_buffer.h"

#include "shell/settings_store.h"

namespace kelro {

namespace {

std::string Cut(const QString& text, int chars) { return CutUtf8(text.toStdString(), static_cast<size_t>(chars)); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TbufAprInfo::TbufAprInfo(TAmortAccountRec& account) : TbufAccountInfo(account)
{
    SetTitle(kTitle);
    TbufAprInfo::Init();
}

void TbufAprInfo::Init()
{
    TbufAccountInfo::Init();
    using R = TAprInfoRecord;
    Apr.lCreditor = "Creditor";
    Apr.lLoanOfficer = "Loan Officer: ";
    Apr.lCreditorAdrs1 = "&Address1:";
    Apr.lCreditorAdrs2 = "A&ddress2:";
    Apr.lCreditorCity = "Ci&ty:";
    Apr.lCreditorPh2 = "Ph&one2:";
    Apr.lCreditorPh1 = "P&hone1:";
    Apr.lCreditorExt = "E&xt:";
    Apr.lCreditorCountry = "&Country";
    Apr.lCreditorState = "&State:";
    Apr.lCreditorZip = "&Zip:";

    const TStRegIniEx& s = SettingsStore();
    Apr.oedCreditor = Cut(s.Creditor(), R::CreditorChars);
    Apr.oedCrediorAddrs1 = Cut(s.CreditorAddress1(), R::CreditorAdrsChars);
    Apr.oedCreditorAdrs2 = Cut(s.CreditorAddress2(), R::CreditorAdrsChars);
    Apr.oedCreditorCity = Cut(s.CreditorCity(), R::CreditorCityChars);
    Apr.oedCreditorState = Cut(s.CreditorState(), R::CreditorStateChars);
    Apr.oedCreditorZip = Cut(s.CreditorZIP(), R::CreditorZipChars);
    Apr.oedCreditorPh1 = Cut(s.CreditorPhone1(), R::CreditorPhoneChars);
    Apr.oedCreditorPh2 = Cut(s.CreditorPhone2(), R::CreditorPhoneChars);
    Apr.oedCreditorCountry = Cut(s.CreditorCountry(), R::CreditorCountryChars);
    Apr.oedCreditorExt = Cut(s.CreditorExt(), R::CreditorExtChars);
    Apr.oedLoanOfficer = Cut(s.CreditorLoanOfficer(), R::LoanOfficerChars);

    Apr.lFilingFees = "Filing fees ";
    Apr.lNonFiling = "Non-filing insurance ";
    Apr.lSymbol = "$";
    Apr.lSecurity = "Security:";
    Apr.lDesireItem = "Desire itemization of amount financed : ";
    Apr.oedFilingFees = 0;
    Apr.oedNonFiling = 0;
    Apr.oedLateCharge = 0;
    Apr.cbxSecProperty = false;
    Apr.cbxSecOther = false;
    Apr.oedSecAsset.clear();
    Apr.lInsurence = "Insurance";
    Apr.rbCreditlife = true;
    Apr.rbCreditDisability = false;
    Apr.rbBoth = false;
    Apr.oedInsurance.clear();
    Apr.rbamtNo = false;
    Apr.rbamtYes = false;
    Apr.cbxPrepaymtPenalty = false;
    Apr.cbxprepaymentRefund = false;
    LateChargeKind = 0;
}

TTransferList TbufAprInfo::List()
{
    using R = TAprInfoRecord;
    TTransferList l = TbufAccountInfo::List();
    l.Label("lCreditor", Apr.lCreditor)
        .Label("lLoanOfficer", Apr.lLoanOfficer)
        .Label("lCreditorAdrs1", Apr.lCreditorAdrs1)
        .Label("lCreditorAdrs2", Apr.lCreditorAdrs2)
        .Label("lCreditorCity", Apr.lCreditorCity)
        .Label("lCreditorPh2", Apr.lCreditorPh2)
        .Label("lCreditorPh1", Apr.lCreditorPh1)
        .Label("lCreditorExt", Apr.lCreditorExt)
        .Label("lCreditorCountry", Apr.lCreditorCountry)
        .Label("lCreditorState", Apr.lCreditorState)
        .Label("lCreditorZip", Apr.lCreditorZip);
    l.String("oedCreditor", Apr.oedCreditor, R::CreditorChars)
        .String("oedCrediorAddrs1", Apr.oedCrediorAddrs1, R::CreditorAdrsChars)
        .String("oedCreditorAdrs2", Apr.oedCreditorAdrs2, R::CreditorAdrsChars)
        .String("oedCreditorCity", Apr.oedCreditorCity, R::CreditorCityChars)
        .String("oedCreditorState", Apr.oedCreditorState, R::CreditorStateChars)
        .String("oedCreditorZip", Apr.oedCreditorZip, R::CreditorZipChars)
        .String("oedCreditorPh1", Apr.oedCreditorPh1, R::CreditorPhoneChars)
        .String("oedCreditorPh2", Apr.oedCreditorPh2, R::CreditorPhoneChars)
        .String("oedCreditorCountry", Apr.oedCreditorCountry, R::CreditorCountryChars)
        .String("oedCreditorExt", Apr.oedCreditorExt, R::CreditorExtChars)
        .String("oedLoanOfficer", Apr.oedLoanOfficer, R::LoanOfficerChars);
    l.Label("lFilingFees", Apr.lFilingFees)
        .Label("lNonFiling", Apr.lNonFiling)
        .Label("lSymbol", Apr.lSymbol)
        .Label("lSecurity", Apr.lSecurity)
        .Label("lDesireItem", Apr.lDesireItem);
    l.Double("oedFilingFees", Apr.oedFilingFees)
        .Double("oedNonFiling", Apr.oedNonFiling)
        .Double("oedLateCharge", Apr.oedLateCharge);
    l.Check("cbxSecProperty", Apr.cbxSecProperty).Check("cbxSecOther", Apr.cbxSecOther);
    l.String("oedSecAsset", Apr.oedSecAsset, R::SecAssetChars);
    l.Label("lInsurence", Apr.lInsurence);
    l.Radio("rbCreditlife", Apr.rbCreditlife)
        .Radio("rbCreditDisability", Apr.rbCreditDisability)
        .Radio("rbBoth", Apr.rbBoth);
    l.String("oedInsurance", Apr.oedInsurance, R::PremiumChars);
    l.Radio("rbamtNo", Apr.rbamtNo).Radio("rbamtYes", Apr.rbamtYes);
    l.Check("cbxPrepaymtPenalty", Apr.cbxPrepaymtPenalty).Check("cbxprepaymentRefund", Apr.cbxprepaymentRefund);
    return l;
}

void TbufAprInfo::SaveToStore(TStRegIniEx& s) const
{
    if (!SaveFlag)
        return;
    TbufAccountInfo::SaveToStore(s);
    s.SetCreditor(Q(Apr.oedCreditor));
    s.SetCreditorAddress1(Q(Apr.oedCrediorAddrs1));
    s.SetCreditorAddress2(Q(Apr.oedCreditorAdrs2));
    s.SetCreditorCity(Q(Apr.oedCreditorCity));
    s.SetCreditorState(Q(Apr.oedCreditorState));
    s.SetCreditorZIP(Q(Apr.oedCreditorZip));
    s.SetCreditorPhone1(Q(Apr.oedCreditorPh1));
    s.SetCreditorPhone2(Q(Apr.oedCreditorPh2));
    s.SetCreditorCountry(Q(Apr.oedCreditorCountry));
    s.SetCreditorExt(Q(Apr.oedCreditorExt));
    s.SetCreditorLoanOfficer(Q(Apr.oedLoanOfficer));
}

TAprDisclosureInfo TbufAprInfo::Info() const
{
    TAprDisclosureInfo info;
    info.Borrower = Rec;
    info.Apr = Apr;
    info.LateChargeKind = LateChargeKind;
    return info;
}

} // namespace kelro
