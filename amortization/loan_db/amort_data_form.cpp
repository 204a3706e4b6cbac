// The loan database window at work: the record it hands back, opening on the
// tables, moving between its pages, its buttons, the account search and the
// questions asked before a navigator leaves unsaved changes. The pages
// themselves are built in amort_data_form_pages.cpp.
#include "amortization/loan_db/amort_data_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <optional>

#include "amortization/loan_db/account_list_form.h"
#include "amortization/loan_db/amort_dm_rows.h"
#include "amortization/loan_db/loan_db_hooks.h"
#include "engine/core/global_types.h"
#include "platform/db_controls.h"
#include "platform/dbf/dbf_expression.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/transfer_qt.h"
#include "shell/application_error.h"
#include "shell/calc_frame.h"

namespace kelro {

namespace {

constexpr const char* kLinkedLoansText = "There's at least one loan linked to this account.\rRemove the links first "
                                         "(on the 'Loan' page) or\rdelete the loans.\r";
constexpr const char* kOtherLinksText = "This loan is linked to other Accounts.\rThose links will be lost if you "
                                        "click on 'Yes'.\rTo only remove the link to this account,\rplease press "
                                        "'No' here, then 'Remove Linked Loan'\r";
constexpr const char* kNoLoansToEditText =
    "There are no loans linked to this account to edit.\r\rIf saving a loan, click on 'New Loan'.";
constexpr const char* kOnlyLinkText = "This is the only link for this loan\rThis link can't be removed.";
// Get found the tables other than the window showed them.
constexpr const char* kLoanChangedText = "Another user of the database has changed this loan since the window showed "
                                         "it. The window now shows the loan as it is; press Get again to load it.";
constexpr const char* kLoanGoneText = "Another user of the database has deleted this loan, or removed its link to "
                                      "this account, since the window showed it. The window now shows the "
                                      "account's loans as they are.";
// A save onto a loan another user saved since the amortization window got
// it: which of the two to keep.
constexpr const char* kSavedMeanwhileText =
    "Another user of the database has saved loan %1 since this window got it. Saving now would write over what "
    "they saved.\r\rYes: get loan %1 as it was saved meanwhile, in place of the loan in this window.\rNo: save the "
    "loan in this window over it.\rCancel: save nothing now.";
constexpr const char* kAccountChangedText =
    "Another user of the database has changed this account since the window showed it. The window now shows it "
    "as it is; press Get again to load the loan.";
// Following put another loan where the one shown was.
// (Short: the status bar is as wide as the window.)
constexpr const char* kReplacedNote = "Another user deleted or unlinked the loan shown before: this is another loan.";
constexpr const char* kGoneNote = "Another user deleted or unlinked the loan shown before.";
constexpr const char* kReplacedGetText =
    "Another user of the database has deleted the loan the window showed (or its account), or removed its link to "
    "the account, and the window now shows another loan in its place. Nothing was loaded; press Get again to load "
    "the loan shown.";
constexpr const char* kReplacedSaveText =
    "Another user of the database has deleted the loan the window showed (or its account), or removed its link to "
    "the account, and the window now shows another loan in its place. Nothing was saved; press Save again to save "
    "to the loan shown.";

// The index tags of the account search keys, and the terms the search
// compares.
constexpr const char* kSearchTags[] = {"ACCOUNTNO", "LASTNAME", "FIRSTNAME"};

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::vector<std::string> Items(NameList names)
{
    std::vector<std::string> out;
    for (std::string_view n : names)
        out.emplace_back(n);
    return out;
}

// Whole numbers of at most 18 digits (what a loan number is).
std::optional<unsigned long long> WholeNumber(const std::string& text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

std::string TrimBoth(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

MsgResult Ask(QWidget* parent, const QString& text, MsgIcon icon, MsgButtons buttons)
{
    return ShowMessage(MessageRequest{parent, ApplicationTitle, text, icon, buttons});
}

void Tell(QWidget* parent, const QString& text, MsgIcon icon = MsgIcon::Information)
{
    ShowMessage(MessageRequest{parent, ApplicationTitle, text, icon, MsgButtons::Ok});
}

} // namespace

bool LoanNumberMatches(const std::string& loanNo, const std::string& op, const std::string& text)
{
    const std::string a = TrimBoth(loanNo);
    const std::string b = TrimBoth(text);
    int order;
    const auto x = WholeNumber(a), y = WholeNumber(b);
    if (x && y)
        order = *x < *y ? -1 : *x > *y ? 1 : 0;
    else {
        // Text compares letter by letter (UTF-8 sorts as its code points),
        // whichever code page the loans table keeps it in.
        order = a < b ? -1 : a > b ? 1 : 0;
    }
    if (op == ">")
        return order > 0;
    if (op == "<")
        return order < 0;
    return order == 0;
}

// ------------------------------------------------------------------ transfer record

TcbAmortDB::TcbAmortDB()
{
    cboSearch.Items = Items(AccountSearchKeyNames);
    cboSearch.Select(1);
    lBusiness = "&Business:";
    lAdrs1 = "Address:";
    lAdrs2 = "Address:";
    lCity = "City:";
    lPhone1 = "Phone1:";
    lState = "State:";
    lZip = "Zip:";
    lCountry = "Country:";
    lInitial = "MI:";
    lLName = "Last Name:";
    lExtn = "Ext:";
    lPhone2 = "Phone2:";
    lAccountNo = "Account No:";
    lComment = "Comment:";
    lFName = "First Name:";
    lSSNumber = "Social Security No:";
    lAccNoGenerate = "Account No:";
    lLoanNo = "Loan No:";
    lCollateral = "Collateral:";
    lPropAddress = "Prop.Address:";
    lBlockNo = "Block No:";
    lLotNo = "Lot No:";
    lPropCity = "City:";
    lPropState = "State:";
    lPropZip = "&Zip:";
    lPropCountry = "&Country";
    lOtherCollatral = "Other Collateral:";
    lLoanAmt = "Loan Amount:";
    lPeriods = "Periods:";
    lRate = "Rate:";
    lPmnt = "Payment:";
    lOriginationDate = "Origination Date:";
    lPoints = "Points:";
    lFirstPmtDate = "First Payment Date:";
    lOneTimeFees = "One Time Fees:";
    lLoanSearch = "Search by:";
    cboLoanSearch.Items = Items(LoanSearchKeyNames);
    cboLoanSearch.Select(1);
    cboEquality.Items = Items(SearchOperatorNames);
    cboEquality.Select(1);
}

TTransferList TcbAmortDB::List()
{
    TTransferList l;
    l.Combo("cboSearch", cboSearch).String("oedSearchStr", oedSearchStr, SearchChars);
    l.Label("lBusiness", lBusiness).Label("lAdrs1", lAdrs1).Label("lAdrs2", lAdrs2).Label("lCity", lCity);
    l.Label("lPhone1", lPhone1).Label("lState", lState).Label("lZip", lZip).Label("lCountry", lCountry);
    l.Label("lInitial", lInitial).Label("lLName", lLName).Label("lExtn", lExtn).Label("lPhone2", lPhone2);
    l.Label("lAccountNo", lAccountNo).Label("lComment", lComment).Label("lFName", lFName);
    l.Label("lSSNumber", lSSNumber).Label("lAccNoGenerate", lAccNoGenerate);
    l.Radio("rdbAutoGen", rdbAutoGen).Radio("rdbUserInput", rdbUserInput);
    l.Label("lLoanNo", lLoanNo).Label("lCollateral", lCollateral).Label("lPropAddress", lPropAddress);
    l.Label("lBlockNo", lBlockNo).Label("lLotNo", lLotNo).Label("lPropCity", lPropCity);
    l.Label("lPropState", lPropState).Label("lPropZip", lPropZip).Label("lPropCountry", lPropCountry);
    l.Label("lOtherCollatral", lOtherCollatral).Label("lLoanAmt", lLoanAmt).Label("lPeriods", lPeriods);
    l.Label("lRate", lRate).Label("lPmnt", lPmnt).Label("lOriginationDate", lOriginationDate);
    l.Label("lPoints", lPoints).Label("lFirstPmtDate", lFirstPmtDate).Label("lOneTimeFees", lOneTimeFees);
    l.Label("lNoLoans", lNoLoans).Label("lLoanSearch", lLoanSearch);
    l.String("oedLoanSearch", oedLoanSearch, SearchChars);
    l.Combo("cboLoanSearch", cboLoanSearch).Combo("cboEquality", cboEquality);
    return l;
}

// ------------------------------------------------------------------ opening and showing

bool TfrmAmortDb::Open(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines)
{
    mode_ = mode;
    if (!dm_)
        RaiseAmortDBError(304);
    // The hourglass shows while the upgrade runs, not while the user reads.
    std::optional<TBusyCursor> busy;
    // Asked over the window that opens this one: this one is not shown yet.
    QWidget* over = parentWidget() ? parentWidget() : this;
    const TVersionCheck version = CheckDatabaseVersion(
        *dm_,
        [&](const std::string& question) {
            const bool yes = Ask(over, Q(question), MsgIcon::Information, MsgButtons::YesNo) == MsgResult::Yes;
            if (yes)
                busy.emplace();
            return yes;
        },
        [&](const std::string& text) {
            busy.reset();
            Tell(over, Q(text));
        });
    if (version != TVersionCheck::Current)
        return false;
    dm_->Prepare(account, loan, mode, lines);
    loan_ = loan;
    dm_->tblAccnts.SetIndexTag("LASTNAME");
    Bind();
    tmrFollow->start();
    return true;
}

void TfrmAmortDb::showEvent(QShowEvent* event)
{
    if (!shown_) {
        shown_ = true;
        FormShow();
        TakeSizeOfEveryPage();
    }
    TShellDialog::showEvent(event);
}

void TfrmAmortDb::TakeSizeOfEveryPage()
{
    // A page's fields count in its size only once it has been shown. Sized
    // for the account page alone, the window grew by a tenth when the user
    // turned to the loan page, and, placed over the amortization window, ran
    // off the right edge of a small screen. Each page is shown once here,
    // before the window is placed, and the window takes the largest size.
    QSize size = minimumSize();
    for (int page : {pgLoan, pgLoanList, pgAccount}) {
        ShowPage(page);
        layout()->activate();
        size = size.expandedTo(sizeHint()).expandedTo(minimumSizeHint());
    }
    ShowPage(page_);
    setFixedSize(size);
}

void TfrmAmortDb::FormShow()
{
    transferring_ = true;
    TransferToForm(this, cb_.List());
    transferring_ = false;
    sttxtSearchBy->setText("Search By:");
    SetPage(pgAccount);
    const bool save = mode_ == amSave;
    setWindowTitle(windowTitle() + (save ? " - Save" : " - Get"));
    btnClose->setText(save ? "&Save" : "&Get");
    btnClose->setToolTip(save ? "Save current account and loan data." : "Get current account and loan data.");
    btnCancel->setToolTip(save ? "Cancel saving data." : "Cancel loading data.");
    if (!save) {
        btnNewAcctLoan->setEnabled(false);
        btnNewAcctLoan->hide();
    }
    const std::pair<QWidget*, const char*> hints[] = {
        {btnHelp, "Help [F1]"},
        {btnNewAcctLoan, "Create new account record."},
        {btnLoans, "Browse loans for current account."},
        {btnAccounts, "Edit account details."},
        {btnAddlLink, "Link Additional loan to selected account"},
        {btnDelink, "Remove linked loan from selected account"},
        {btnLink, "Link selected loan to the account and return to loans page"},
        {btnDontLink, "Don't link and return to loans page"},
    };
    for (const auto& [w, hint] : hints)
        w->setToolTip(hint);
    UpdateAccountNumberField();
}

void TfrmAmortDb::UpdateAccountNumberField()
{
    Field("dbeAccountNo")->setEnabled(rdbUserInput->isChecked());
}

// ------------------------------------------------------------------ pages

int TfrmAmortDb::CurrentPage() const
{
    return page_;
}

void TfrmAmortDb::ShowPage(int page)
{
    changingPage_ = true;
    loanStack_->setCurrentIndex(page == pgLoanList ? 1 : 0);
    PageControl1->setCurrentIndex(page == pgAccount ? 0 : 1);
    PageControl1->tabBar()->setEnabled(page != pgLoanList);
    changingPage_ = false;
}

void TfrmAmortDb::SetPage(int page)
{
    ShowPage(page);
    PageControl1Change(page);
}

void TfrmAmortDb::PostPending()
{
    for (TDataSource* s : {dsAccntLoans_, dsLoans_, dsAccnts_})
        if (s->Editing())
            PostEdit(s);
}

bool TfrmAmortDb::PostEdit(TDataSource* source)
{
    TDbfTable& t = source->DataSet();
    // Under one lock: whether another copy saved the row since the edit
    // began, and the post, which writes the fields the user changed onto
    // the row as the tables hold it (a row deleted meanwhile is refused).
    TDbfTransaction lock(t.File().Folder());
    const bool changed = t.ChangedSinceEdit();
    // Texts typed on the page of the loan the window is saving are the
    // latest: its record takes them, over what was typed at Print before.
    std::optional<TDbfRecord> edited, stored;
    if (source == dsLoans_ && mode_ == amSave && loan_ && t.State() == TDbfState::Edit && t.ShownRecNo() != 0) {
        edited = t.Merged();
        stored = TDbfRecord(t.File().Structure(), t.File().Record(t.ShownRecNo() - 1));
    }
    t.Post();
    if (edited && TrimBoth(edited->GetString("LOANNO")) == TrimBoth(loan_->LoanNumber))
        TakeLoanPageTexts(*edited, *stored, *loan_);
    return changed;
}

void TfrmAmortDb::PageControl1Change(int index)
{
    // Edits are posted before the page changes; one that cannot be posted
    // keeps the user on the page it was made on.
    if (!Guarded([this] { PostPending(); })) {
        ShowPage(page_);
        RefreshControls();
        return;
    }
    ShowPage(index);
    page_ = index;
    const bool save = mode_ == amSave;
    switch (index) {
    case pgAccount:
        btnNewAcctLoan->setText("New Acct");
        btnNewAcctLoan->setToolTip("Create new account record.");
        btnNewAcctLoan->setEnabled(save);
        btnNewAcctLoan->setVisible(save);
        btnLoans->setEnabled(true);
        btnLoans->show();
        btnAccounts->hide();
        btnAccounts->setEnabled(false);
        btnClose->setEnabled(false);
        btnCancel->setEnabled(true);
        break;
    case pgLoan:
        btnNewAcctLoan->setText("New Loan");
        btnNewAcctLoan->setToolTip("Create a new loan record.");
        btnNewAcctLoan->setEnabled(save);
        btnNewAcctLoan->setVisible(save);
        btnLoans->setEnabled(true);
        btnLoans->hide();
        btnAccounts->setEnabled(true);
        btnAccounts->show();
        btnClose->setEnabled(true);
        btnCancel->setEnabled(true);
        break;
    default:
        btnNewAcctLoan->setEnabled(false);
        btnNewAcctLoan->hide();
        btnLoans->setEnabled(false);
        btnAccounts->setEnabled(false);
        btnClose->setEnabled(false);
        btnCancel->setEnabled(false);
        cboLoanSearch->setCurrentIndex(0);
        cboEquality->setCurrentIndex(0);
        break;
    }
    RefreshControls();
}

void TfrmAmortDb::UpdateLoanCount()
{
    size_t n = 0;
    if (dm_->tblAccntLoans.Active())
        dsAccntLoans_->Guarded([&] { n = dm_->tblAccntLoans.RecordCount(); });
    if (n == 0)
        lNoLoans->setText("There are no loans linked to this account.");
    else if (n == 1)
        lNoLoans->setText("There is one loan linked to this account.");
    else
        lNoLoans->setText(QString("There are %1 loans linked to this account.").arg(n));
}

void TfrmAmortDb::RefreshControls()
{
    // The user acted: what shows now is what the user sees.
    replaced_ = false;
    StatusBar1->clearMessage();
    dsAccnts_->NotifyChanged();
    dsLoanList_->NotifyChanged();
    if (CurrentPage() == pgLoan)
        UpdateLoanCount();
    try {
        keys_ = ShownKeys();
    } catch (const std::exception&) {
        keys_ = {};  // read again at the next look
    }
}

// ------------------------------------------------------------------ other copies

TfrmAmortDb::TShownRow TfrmAmortDb::ShownRow(TDbfTable& view)
{
    if (!view.Active())
        return {};
    // The row the view stands on, as this program holds it, without a look
    // at the disk first.
    const uint32_t recNo = view.ShownRecNo();
    if (recNo == 0)
        return {};
    const auto bytes = view.File().Record(recNo - 1);
    return {recNo, std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

void TfrmAmortDb::CatchUp()
{
    TdmAmort& dm = *dm_;
    if (!dm.tblAccnts.Active())
        return;
    TDbfTable* views[] = {&dm.tblAccnts, &dm.tblAccntLoans, &dm.tblLoanList};
    bool hadRow[std::size(views)];
    for (size_t i = 0; i < std::size(views); ++i)
        hadRow[i] = views[i]->ShownRecNo() != 0;
    // The loans follow the links, which follow the accounts: one refresh
    // reads all three. Only what other copies wrote is read.
    dm.tblLoans.Refresh();
    dm.tblLoanList.Refresh();
    // A view whose row went has moved to the row after it; after the last
    // it stands on none, and goes back to the last. One that had no row and
    // has rows now (a loan linked by another copy to the account shown)
    // shows its first.
    for (size_t i = 0; i < std::size(views); ++i) {
        TDbfTable& v = *views[i];
        if (v.State() != TDbfState::Browse || !v.Eof() || v.IsEmpty())
            continue;
        if (hadRow[i])
            v.Last();
        else
            v.First();
    }
}

namespace {

std::string Bytes(uint64_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Whether the row a view stands on is the first and the last of its order
// (what its navigator's buttons show), from its index tag: no row is read.
std::string Ends(TDbfTable& v)
{
    const uint32_t recNo = v.ShownRecNo();
    TDbfTag* tag = v.IndexTag.empty() ? nullptr : v.File().BuiltTag(v.IndexTag);
    if (!tag || recNo == 0)
        return {};
    const auto it = tag->Items.find({tag->Expression.Key(v.File().Record(recNo - 1)), recNo - 1});
    if (it == tag->Items.end())
        return "?";
    return {char('0' + (it == tag->Items.begin())), char('0' + (std::next(it) == tag->Items.end()))};
}

} // namespace

TfrmAmortDb::TShownKeys TfrmAmortDb::ShownKeys()
{
    TdmAmort& dm = *dm_;
    TShownKeys k;
    if (!dm.tblAccnts.Active())
        return k;
    auto row = [](TDbfTable& v) {
        const TShownRow r = ShownRow(v);
        return Bytes(r.RecNo) + Bytes(uint64_t(v.State())) + std::string(r.Bytes.begin(), r.Bytes.end());
    };
    k.Account = row(dm.tblAccnts) + Ends(dm.tblAccnts);
    k.Links = row(dm.tblAccntLoans);
    for (uint32_t r : dm.tblAccntLoans.VisibleRecords())
        k.Links += Bytes(r);
    k.Loan = row(dm.tblLoans);
    // Every loan is a row of the list: it is drawn again only while it is
    // shown (the page change reads it whole).
    if (page_ == pgLoanList)
        k.List = Bytes(dm.tblLoanList.File().Version()) + row(dm.tblLoanList);
    return k;
}

bool TfrmAmortDb::ShowChanged(const TShownKeys& now)
{
    const TShownKeys was = keys_;
    keys_ = now;
    // The source alone, not its details: each of them has a key of its own.
    bool shown = false;
    if (now.Account != was.Account) {
        emit dsAccnts_->DataChanged();
        shown = true;
    }
    if (now.Links != was.Links) {
        emit dsAccntLoans_->DataChanged();
        if (CurrentPage() == pgLoan)
            UpdateLoanCount();
        shown = true;
    }
    if (now.Loan != was.Loan) {
        emit dsLoans_->DataChanged();
        shown = true;
    }
    if (now.List != was.List) {
        emit dsLoanList_->DataChanged();
        shown = true;
    }
    return shown;
}

std::vector<uint64_t> TfrmAmortDb::ChangeCounts()
{
    TdmAmort& dm = *dm_;
    const std::shared_ptr<TDbfFolder>& folder = dm.tblAccnts.File().Folder();
    std::vector<uint64_t> counts;
    for (TDbfTable* v : {&dm.tblAccnts, &dm.tblAccntLoans, &dm.tblLoans})
        counts.push_back(folder->ChangeCount(v->File().Name()));
    return counts;
}

std::string TfrmAmortDb::ShownText(const TShownRow& row, TDbfTable& view, const char* field)
{
    if (row.RecNo == 0 || !view.Active())
        return {};
    return TDbfRecord(view.File().Structure(), row.Bytes).GetString(field);
}

bool TfrmAmortDb::FollowOtherCopies()
{
    if (following_ || !dm_->tblAccnts.Active() || !isVisible())
        return false;
    // Not while the user answers a question or picks from the account list:
    // the answer must concern what was shown when it was asked.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        return false;
    // A row being edited or inserted stays as the user has it; the window
    // follows again once it is posted or cancelled.
    for (TDataSource* s : {dsAccnts_, dsAccntLoans_, dsLoans_, dsLoanList_})
        if (s->Editing())
            return false;
    following_ = true;
    bool shown = false;
    try {
        // One look at the change counts: while no copy changed the tables
        // nothing else is read.
        const std::vector<uint64_t> counts = ChangeCounts();
        // A look that cannot tell (the lock file gone or replaced) is no
        // count to stand still on: the tables are read, and looked at again.
        const bool known = std::find(counts.begin(), counts.end(), DbfCountUnknown) == counts.end();
        if (known && counts == seenCounts_) {
            following_ = false;
            return false;
        }
        const std::string loanBefore = ShownText(shownLoan_, dm_->tblLoans, "LOANNO");
        const std::string accountBefore = ShownText(shownAccount_, dm_->tblAccnts, "ACCOUNTNO");
        // The counts count as seen once the tables are read; what another
        // copy holds them for now is read at the next look.
        bool read = true;
        for (TDbfTable* v : {&dm_->tblAccnts, &dm_->tblAccntLoans, &dm_->tblLoans})
            read = v->File().Refresh() && read;
        CatchUp();
        if (read && known)
            seenCounts_ = counts;
        shown = ShowChanged(ShownKeys());
        const std::string loanNow = ShownText(shownLoan_, dm_->tblLoans, "LOANNO");
        const std::string accountNow = ShownText(shownAccount_, dm_->tblAccnts, "ACCOUNTNO");
        // Another loan where the one shown was, also one of another account
        // after the account shown went: the user has not seen it yet.
        if (!loanBefore.empty() && !loanNow.empty() && (loanNow != loanBefore || accountNow != accountBefore)) {
            replaced_ = true;
            StatusBar1->showMessage(kReplacedNote);
        } else if (!loanBefore.empty() && loanNow.empty()) {
            StatusBar1->showMessage(kGoneNote);
        }
    } catch (const std::exception&) {
        // A table that cannot be read now is reported by the user's next
        // action on it, not by a timer.
    }
    following_ = false;
    return shown;
}

QString TfrmAmortDb::ShownChangedMeanwhile()
{
    const TShownRow account = shownAccount_;
    const TShownRow loan = shownLoan_;
    CatchUp();
    const TShownRow loanNow = ShownRow(dm_->tblLoans);
    if (loanNow.RecNo != loan.RecNo)
        return kLoanGoneText;
    if (loanNow != loan)
        return kLoanChangedText;
    if (ShownRow(dm_->tblAccnts) != account)
        return kAccountChangedText;
    return {};
}

void TfrmAmortDb::RefreshClicked(std::initializer_list<TDataSource*> edited)
{
    if (!AskSaveChanges(edited))
        return;
    Guarded([this] { CatchUp(); });
    RefreshControls();
}

// ------------------------------------------------------------------ buttons

bool TfrmAmortDb::Guarded(const std::function<void()>& action)
{
    // What one click does waits for another copy once, then says so.
    TDbfWaitBudget wait;
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        ShowApplicationError(e, this);
    }
    return false;
}

void TfrmAmortDb::btnAccountsClick()
{
    SetPage(CurrentPage() == pgAccount ? pgLoan : pgAccount);
}

void TfrmAmortDb::btnNewAcctLoanClick()
{
    if (mode_ != amSave)
        return;
    if (CurrentPage() == pgAccount) {
        if (Guarded([this] { dm_->NewAccount(); }))
            if (TDbEdit* first = Field("dbeFirstName"))
                first->setFocus();
    } else if (CurrentPage() == pgLoan) {
        TBusyCursor busy;
        Guarded([this] {
            PostPending();
            dm_->NewLoan();
        });
    }
    RefreshControls();
}

std::string TfrmAmortDb::CurrentAccountNo()
{
    TDbfTable& t = dm_->tblAccnts;
    return t.Active() && !t.Eof() ? t.GetString("ACCOUNTNO") : std::string();
}

std::string TfrmAmortDb::CurrentLoanNo()
{
    TDbfTable& t = dm_->tblAccntLoans;
    return t.Active() && !t.Eof() ? t.GetString("LOANNO") : std::string();
}

void TfrmAmortDb::btnAddlLinkClick()
{
    SetPage(pgLoanList);
}

void TfrmAmortDb::btnLinkClick(bool link)
{
    if (link) {
        Guarded([this] {
            TDbfTable& list = dm_->tblLoanList;
            const std::string account = CurrentAccountNo();
            if (account.empty() || list.Eof())
                return;
            const std::string loanNo = list.GetString("LOANNO");
            dm_->LinkLoan(account, loanNo);
            // The loan just linked is the one shown.
            TDbfTable& links = dm_->tblAccntLoans;
            links.Locate(links.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)}));
        });
    }
    SetPage(pgLoan);
}

void TfrmAmortDb::btnDelinkClick()
{
    const std::string account = CurrentAccountNo();
    const std::string loan = CurrentLoanNo();
    if (account.empty() || loan.empty())
        return;
    // Counted and removed under one lock: another copy may be removing the
    // loan's other link at the same time.
    bool removed = false;
    if (!Guarded([&] {
            dm_->tblLoans.Cancel();
            removed = dm_->UnlinkLoan(account, loan);
        }))
        return;
    if (!removed) {
        Tell(this, kOnlyLinkText);
        return;
    }
    Guarded([this] {
        TDbfTable& links = dm_->tblAccntLoans;
        if (links.Eof())
            links.Last();
    });
    RefreshControls();
}

void TfrmAmortDb::btnListAllClick()
{
    std::string selected;
    bool chosen = false;
    Guarded([&] {
        TfrmListAllAccnts list(this);
        chosen = list.exec() == QDialog::Accepted;
        selected = list.SelectedAccount();
    });
    if (!chosen || selected.empty())
        return;
    Guarded([&] {
        TDbfTable& t = dm_->tblAccnts;
        if (dsAccnts_->Editing())
            PostEdit(dsAccnts_);
        t.First();
        t.Locate(t.Compile("UPPER(ACCOUNTNO) = UPPER(?)", {TDbfValue::FromUtf8(selected)}));
    });
    RefreshControls();
}

void TfrmAmortDb::btnCloseClick()
{
    // The loan shown, not one the tables may hold by now: a loan another
    // copy deleted since is said to be so below.
    if (mode_ == amGet && shownLoan_.RecNo == 0) {
        Tell(this, "No Loan selected", MsgIcon::Error);
        return;
    }
    // A loan following put in the place of the one shown is told of first:
    // it has been on the screen for a moment at most.
    if (replaced_) {
        RefreshControls();
        Tell(this, mode_ == amGet ? kReplacedGetText : kReplacedSaveText);
        return;
    }
    if (mode_ != amGet) {
        if (SaveAskingFirst())
            accept();
        else if (result() != GotMeanwhile)
            RefreshControls();
        return;
    }
    bool done = false;
    QString meanwhile;
    {
        TBusyCursor busy;
        done = Guarded([&] {
            // Also when the loan is being fetched. Posted onto the row as
            // the tables hold it: when another copy had saved it since the
            // edit began, what shows is no longer what is there, and nothing
            // is loaded.
            for (TDataSource* s : {dsLoans_, dsAccnts_}) {
                if (!s->Editing())
                    continue;
                if (PostEdit(s)) {
                    meanwhile = s == dsLoans_ ? kLoanChangedText : kAccountChangedText;
                    return;
                }
                (s == dsLoans_ ? shownLoan_ : shownAccount_) = ShownRow(s->DataSet());
            }
            // The loan got is the one shown, as it was shown: compared with
            // the tables and read from them under one shared lock, so no
            // other copy changes them in between.
            TDbfReadLock read(dm_->tblLoans.File().Folder());
            meanwhile = ShownChangedMeanwhile();
            if (!meanwhile.isEmpty())
                return;
            dm_->Finish();
            // What the tables had of the loan got, read under the same lock:
            // a save of it later is checked against it.
            if (dm_->Loan)
                stamp_ = ReadLoanStamp(*dm_, dm_->Loan->LoanNumber);
            account_ = CurrentAccountNo();
        });
    }
    if (!meanwhile.isEmpty()) {
        RefreshControls();
        Tell(this, meanwhile);
        return;
    }
    // Lines that make no one schedule (two sets, a save cut short after it
    // added its lines and before it took the old ones away; lines missing)
    // would be recalculated into a schedule of another loan: the loan comes
    // with the one whole schedule among them, or without lines, and the
    // user is told what was found and what to do, once the tables are let go.
    if (done && mode_ == amGet && dm_->Lines && dm_->Loan) {
        const std::string note = KeepOneSchedule(*dm_->Lines, *dm_->Loan);
        if (!note.empty())
            Tell(this, Q(note));
    }
    if (done)
        accept();
    else
        RefreshControls();
}

void TfrmAmortDb::SetLoanGot(const std::optional<TLoanStamp>& got, TAmortAccountRec* account, TAmortLoanRec* loan,
                             TFlexAmortRows* lines)
{
    got_ = got;
    meanwhileAccount_ = account;
    meanwhileLoan_ = loan;
    meanwhileLines_ = lines;
}

std::optional<TLoanStamp> TfrmAmortDb::SavedSinceGot()
{
    const std::string target = LoanBeingSaved(*dm_);
    if (!got_ || target.empty() || !got_->SameLoan({dm_->DataPath, target}))
        return std::nullopt;
    TLoanStamp now = ReadLoanStamp(*dm_, target);
    // A loan deleted meanwhile is the save's to tell.
    if (now == *got_ || !now.Exists)
        return std::nullopt;
    return now;
}

bool TfrmAmortDb::SaveAskingFirst()
{
    for (;;) {
        // Asked with no lock held: the other copies go on meanwhile, and the
        // save checks again under its own lock.
        std::optional<TLoanStamp> changed;
        if (!Guarded([&] { changed = SavedSinceGot(); }))
            return false;
        if (changed) {
            const QString text = QString(kSavedMeanwhileText).arg(Q(changed->LoanNo));
            const MsgResult answer = Ask(this, text, MsgIcon::Question, MsgButtons::YesNoCancel);
            if (answer == MsgResult::Yes && meanwhileLoan_) {
                GetSavedMeanwhile();
                return false;
            }
            if (answer != MsgResult::No)
                return false;
            // The window's loan goes over the one saved meanwhile (and only
            // over that one: a third save asks again).
            got_ = *changed;
        }
        bool savedMeanwhile = false;
        bool saved = false;
        {
            TBusyCursor busy;
            saved = Guarded([&] {
                try {
                    // Collateral typed on the loan page goes with the loan.
                    if (dsLoans_->Editing())
                        PostEdit(dsLoans_);
                    stamp_ = SaveLoanUnlessChanged(*dm_, got_);
                    if (loan_)
                        loan_->LoanNumber = dm_->tblLoans.GetString("LOANNO");
                    account_ = CurrentAccountNo();
                } catch (const ELoanSavedMeanwhile&) {
                    savedMeanwhile = true;
                }
            });
        }
        if (!saved)
            saveFailed_ = true;
        if (!savedMeanwhile)
            return saved;
    }
}

bool TfrmAmortDb::SaveAsNewLoan(const std::string& accountNo)
{
    if (mode_ != amSave || accountNo.empty())
        return false;
    TDbfTable& accounts = dm_->tblAccnts;
    accounts.First();
    if (!accounts.Locate(accounts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8(accountNo)})))
        return false;
    // New Loan makes the loan, numbered and linked to the account, from the
    // loan record; the save then writes its figures and lines onto it.
    dm_->NewLoan();
    stamp_ = SaveLoanUnlessChanged(*dm_, std::nullopt);
    if (loan_)
        loan_->LoanNumber = dm_->tblLoans.GetString("LOANNO");
    account_ = CurrentAccountNo();
    return true;
}

void TfrmAmortDb::GetSavedMeanwhile()
{
    std::string note;
    bool got = false;
    {
        TBusyCursor busy;
        got = Guarded([&] {
            // The loan shown read into the caller's copies, the save's own
            // records left as they are.
            TAmortAccountRec* account = dm_->Account;
            TAmortLoanRec* loan = dm_->Loan;
            TFlexAmortRows* lines = dm_->Lines;
            const int mode = dm_->Mode;
            auto back = [&] {
                dm_->Account = account;
                dm_->Loan = loan;
                dm_->Lines = lines;
                dm_->Mode = mode;
            };
            dm_->Account = meanwhileAccount_;
            dm_->Loan = meanwhileLoan_;
            dm_->Lines = meanwhileLines_;
            dm_->Mode = amGet;
            try {
                TDbfReadLock read(dm_->tblLoans.File().Folder());
                dm_->GetAccountAndLoan();
                stamp_ = ReadLoanStamp(*dm_, meanwhileLoan_->LoanNumber);
                account_ = CurrentAccountNo();
            } catch (...) {
                back();
                throw;
            }
            back();
        });
    }
    if (!got) {
        RefreshControls();
        return;
    }
    // As any Get: lines that make no one schedule are told, once the
    // tables are let go.
    note = KeepOneSchedule(*meanwhileLines_, *meanwhileLoan_);
    if (!note.empty())
        Tell(this, Q(note));
    done(GotMeanwhile);
}

void TfrmAmortDb::btnHelpClick()
{
    ShowHelpContext(HelpTopic, this);
}

void TfrmAmortDb::reject()
{
    // Esc acts as Cancel only where Cancel can be pressed.
    if (btnCancel->isEnabled())
        TShellDialog::reject();
}

void TfrmAmortDb::closeEvent(QCloseEvent* event)
{
    if (result() == QDialog::Accepted || btnCancel->isEnabled())
        TShellDialog::closeEvent(event);
    else
        event->ignore();
}

// ------------------------------------------------------------------ searches

void TfrmAmortDb::cboSearchChange(int index)
{
    if (transferring_ || index < 0 || index > 2 || !dm_->tblAccnts.Active())
        return;
    Guarded([&] {
        // An edit goes with the account before another becomes current.
        if (dsAccnts_->Editing())
            PostEdit(dsAccnts_);
        dm_->tblAccnts.SetIndexTag(kSearchTags[index]);
    });
    oedSearchStr->clear();
    RefreshControls();
}

void TfrmAmortDb::oedSearchStrChange(const QString& text)
{
    const int key = cboSearch->currentIndex();
    if (transferring_ || key < 0 || key > 2 || !dm_->tblAccnts.Active())
        return;
    // The form follows the typing: the first account, in the key's order,
    // whose key starts with the text. The text is a bound value, never
    // part of the expression.
    Guarded([&] {
        TDbfTable& t = dm_->tblAccnts;
        if (dsAccnts_->Editing())
            PostEdit(dsAccnts_);
        // The letters typed (the table keeps one byte for each), without
        // trailing blanks.
        const QString typed = text.left(255).replace(QRegularExpression(" +$"), QString());
        if (typed.isEmpty()) {
            t.First();
            return;
        }
        const size_t n = size_t(typed.toUcs4().size());
        // From the top: text that matches nothing (also a letter the table
        // cannot hold) leaves the first account.
        t.First();
        t.Locate(t.Compile("LEFT(UPPER(" + std::string(kSearchTags[key]) + "), " + std::to_string(n) + ") = UPPER(?)",
                           {TDbfValue::FromUtf8(typed.toStdString())}));
    });
    RefreshControls();
}

void TfrmAmortDb::btnSearchLoanClick(bool fromTop)
{
    TDbfTable& t = dm_->tblLoanList;
    const std::string op = cboEquality->currentText().toStdString();
    const std::string text = oedLoanSearch->text().toStdString();
    try {
        if (fromTop)
            t.First();
        const std::vector<uint32_t> rows = t.VisibleRecords();
        size_t from = 0;
        if (!fromTop) {
            const auto at = std::find(rows.begin(), rows.end(), t.RecNo());
            from = at == rows.end() ? rows.size() : size_t(at - rows.begin()) + 1;
        }
        const TDbfFile& file = t.File();
        for (size_t i = from; i < rows.size(); ++i) {
            const TDbfRecord r(file.Structure(), file.Record(rows[i] - 1));
            if (LoanNumberMatches(r.GetString("LOANNO"), op, text)) {
                t.GoToRecord(rows[i]);
                break;
            }
        }
        btnContSearchLoan->setEnabled(true);
    } catch (const std::exception&) {
        Tell(this, "Error", MsgIcon::Error);
    }
    RefreshControls();
}

// ------------------------------------------------------------------ navigator guards

bool TfrmAmortDb::AskSaveChanges(std::initializer_list<TDataSource*> sources)
{
    bool editing = false;
    for (TDataSource* s : sources)
        editing = editing || s->Editing();
    if (!editing)
        return true;
    switch (Ask(this, "Save changes?", MsgIcon::Information, MsgButtons::YesNoCancel)) {
    case MsgResult::Yes:
        return Guarded([&] {
            for (TDataSource* s : sources)
                if (s->Editing())
                    PostEdit(s);
        });
    case MsgResult::No:
        for (TDataSource* s : sources)
            s->DataSet().Cancel();
        return true;
    default:
        return false;
    }
}

bool TfrmAmortDb::navAccountsBeforeAction(TNavigateBtn button)
{
    switch (button) {
    case TNavigateBtn::Delete: {
        size_t links = 0;
        if (!Guarded([&] { links = dm_->tblAccntLoans.RecordCount(); }))
            return false;
        if (links > 0 && dm_->tblAccnts.State() != TDbfState::Insert) {
            Tell(this, kLinkedLoansText);
            return false;
        }
        return Ask(this, "Delete record?", MsgIcon::Question, MsgButtons::OkCancel) == MsgResult::Ok;
    }
    case TNavigateBtn::Post:
        Guarded([this] { PostEdit(dsAccnts_); });
        RefreshControls();
        return false;
    case TNavigateBtn::Cancel: return true;
    case TNavigateBtn::Refresh: RefreshClicked({dsAccnts_}); return false;
    default: return AskSaveChanges({dsAccnts_});
    }
}

bool TfrmAmortDb::navLoanBeforeAction(TNavigateBtn button)
{
    switch (button) {
    case TNavigateBtn::Delete: {
        const std::string account = CurrentAccountNo();
        const std::string loan = CurrentLoanNo();
        if (loan.empty() || !dsLoans_->HasRow())
            return false;
        int others = 0;
        if (!Guarded([&] { others = dm_->CountOtherLinks(account, loan); }))
            return false;
        const QString text = QString(others > 0 ? kOtherLinksText : "") + "Delete this loan?";
        if (Ask(this, text, MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes) {
            TBusyCursor busy;
            std::string deleted;
            Guarded([&] {
                dm_->tblLoans.Cancel();
                dm_->tblAccntLoans.Cancel();
                deleted = dm_->tblLoans.GetString("LOANNO");
                deleted.erase(deleted.find_last_not_of(' ') + 1);
                dm_->DeleteLoan();
                // Told only where the loan is gone: a delete refused or cut
                // short leaves the loan the window shows in the tables.
                if (!deleted.empty() && !ReadLoanStamp(*dm_, deleted).Exists)
                    deleted_.push_back(deleted);
            });
            RefreshControls();
        }
        return false;  // the loan goes with its links and rows, never the link alone
    }
    case TNavigateBtn::Edit: {
        size_t links = 0;
        if (!Guarded([&] { links = dm_->tblAccntLoans.RecordCount(); }))
            return false;
        if (links == 0) {
            Tell(this, kNoLoansToEditText);
            dm_->tblLoans.Cancel();
            return false;
        }
        return true;
    }
    case TNavigateBtn::Post:
        Guarded([this] {
            for (TDataSource* s : {dsLoans_, dsAccntLoans_})
                if (s->Editing())
                    PostEdit(s);
        });
        RefreshControls();
        return false;
    case TNavigateBtn::Cancel: return true;
    case TNavigateBtn::Refresh: RefreshClicked({dsAccntLoans_, dsLoans_}); return false;
    default: return AskSaveChanges({dsAccntLoans_, dsLoans_});
    }
}

} // namespace kelro
