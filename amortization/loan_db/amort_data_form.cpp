#include "amortization/loan_db/amort_data_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

#include "amortization/loan_db/account_list_form.h"
#include "amortization/loan_db/loan_db_hooks.h"
#include "engine/core/binary_io.h"
#include "engine/core/global_types.h"
#include "engine/core/text_format.h"
#include "platform/db_controls.h"
#include "platform/dbf/dbf_expression.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/transfer_qt.h"
#include "shell/application_error.h"
#include "shell/calc_frame.h"
#include "shell/text_picture.h"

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

std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// ---- how the loan's figures show (the fields' pictures)

TDbEdit::Formatter Money(const char* field)
{
    return [field](const TDbfRecord& r) {
        return r.IsBlank(field) ? QString() : Q(FormatMoney(r.GetNumber(field), 2));
    };
}

TDbEdit::Formatter Count(const char* field)
{
    return [field](const TDbfRecord& r) {
        return r.IsBlank(field) ? QString() : Q(FormatFixed(r.GetNumber(field), 0, true));
    };
}

TDbEdit::Formatter Percent(const char* field)
{
    return [field](const TDbfRecord& r) {
        return r.IsBlank(field) ? QString() : Q(FormatFixed(r.GetNumber(field), 4, false) + "%");
    };
}

TDbEdit::Formatter Date(const char* field)
{
    return [field](const TDbfRecord& r) {
        const TStDate d = r.GetDate(field);
        if (d == BadDate)
            return QString();
        int day, month, year;
        StDateToDMY(d, day, month, year);
        return QString("%1/%2/%3").arg(month, 2, 10, QChar('0')).arg(day, 2, 10, QChar('0')).arg(year, 4, 10, QChar('0'));
    };
}

TDbEdit::Formatter Plain(const char* field)
{
    return [field](const TDbfRecord& r) { return Q(r.GetString(field)); };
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
        // Text compares as the tables compare it: byte by byte in the
        // tables' code page.
        const std::string ca = Utf8ToCp1252(a), cb = Utf8ToCp1252(b);
        order = ca < cb ? -1 : ca > cb ? 1 : 0;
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

// ------------------------------------------------------------------ building

TfrmAmortDb::TfrmAmortDb(QWidget* owner, std::unique_ptr<TdmAmort> dm)
    : TShellDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dm_(dm ? std::move(dm) : CreateAmortDataModule())
{
    setObjectName("frmAmortDb");
    setWindowTitle("Amort Database ");
    SetHelpContext(this, HelpTopic);

    dsAccnts_ = new TDataSource(dm_->tblAccnts, this);
    dsAccntLoans_ = new TDataSource(dm_->tblAccntLoans, this);
    dsLoans_ = new TDataSource(dm_->tblLoans, this);
    dsLoanList_ = new TDataSource(dm_->tblLoanList, this);
    dsAccnts_->AddDetail(dsAccntLoans_);
    dsAccntLoans_->AddDetail(dsLoans_);
    for (TDataSource* s : {dsAccnts_, dsAccntLoans_, dsLoans_, dsLoanList_})
        s->ErrorHandler = [this](const std::exception& e) { ShowApplicationError(e, this); };

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    top->addWidget(PageControl1);
    BuildAccountPage();
    // The loan list is no tab of its own: it takes the loan page's place
    // while a loan is being linked, and the tabs wait meanwhile.
    loanStack_ = new QStackedWidget;
    loanStack_->setObjectName("LoanPages");
    PageControl1->addTab(loanStack_, "Loan Info");
    BuildLoanPage();
    BuildLoanListPage();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (!changingPage_)
            PageControl1Change(index == 0 ? pgAccount : pgLoan);
    });
    BuildButtonBar();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    top->addWidget(StatusBar1);
    setFixedWidth(640);
}

TfrmAmortDb::~TfrmAmortDb() = default;

void TfrmAmortDb::BuildAccountPage()
{
    tabAccount = new QWidget;
    tabAccount->setObjectName("tabAccount");
    PageControl1->addTab(tabAccount, "Account Info");
    auto* page = new QVBoxLayout(tabAccount);

    navAccountsTable = new TDbNavigator("navAccountsTable", tabAccount);
    navAccountsTable->SetVisibleButtons({TNavigateBtn::First, TNavigateBtn::Prior, TNavigateBtn::Next,
                                         TNavigateBtn::Last, TNavigateBtn::Delete, TNavigateBtn::Edit,
                                         TNavigateBtn::Post, TNavigateBtn::Cancel, TNavigateBtn::Refresh});
    navAccountsTable->SetHints({"Move to first account record", "Prior account record", "Next account record",
                                "Move to last account record", "Insert record", "Delete this account record",
                                "Edit details about this account", "Save changes", "Cancel changes",
                                "Refresh screen"});
    navAccountsTable->BeforeAction = [this](TNavigateBtn b) { return navAccountsBeforeAction(b); };
    navAccountsTable->AfterAction = [this](TNavigateBtn) { RefreshControls(); };

    auto* search = new QGroupBox(tabAccount);
    search->setObjectName("gbxSearch");
    auto* s = new QHBoxLayout(search);
    sttxtSearchBy = new QLabel(search);
    sttxtSearchBy->setObjectName("sttxtSearchBy");
    cboSearch = new QComboBox(search);
    cboSearch->setObjectName("cboSearch");
    cboSearch->setMinimumWidth(110);
    oedSearchStr = new QLineEdit(search);
    oedSearchStr->setObjectName("oedSearchStr");
    oedSearchStr->setMaxLength(int(TcbAmortDB::SearchChars));
    sttxtSearchBy->setBuddy(oedSearchStr);
    btnListAll = new QPushButton("List All", search);
    btnListAll->setObjectName("btnListAll");
    btnListAll->setAutoDefault(false);
    s->addWidget(sttxtSearchBy);
    s->addWidget(cboSearch);
    s->addWidget(oedSearchStr, 1);
    s->addWidget(btnListAll);
    connect(cboSearch, &QComboBox::currentIndexChanged, this, [this](int i) { cboSearchChange(i); });
    connect(oedSearchStr, &QLineEdit::textChanged, this, [this](const QString& t) { oedSearchStrChange(t); });
    connect(btnListAll, &QPushButton::clicked, this, [this] { btnListAllClick(); });

    auto* details = new QGroupBox(" Account Details ", tabAccount);
    details->setObjectName("gbxAccountDetails");
    auto* g = new QGridLayout(details);
    g->setVerticalSpacing(4);
    auto label = [&](const char* name, int row, int column) {
        auto* l = new QLabel(details);
        l->setObjectName(name);
        g->addWidget(l, row, column);
        return l;
    };
    auto field = [&](const char* name, const char* dataField, int row, int column, int span, QLabel* buddy) {
        auto* e = new TDbEdit(name, details);
        e->SetDataField(dsAccnts_, dataField);
        g->addWidget(e, row, column, 1, span);
        if (buddy)
            buddy->setBuddy(e);
        return e;
    };
    field("dbeAccountNo", "ACCOUNTNO", 0, 1, 3, label("lAccountNo", 0, 0));
    auto* generate = new QGroupBox(details);
    generate->setObjectName("lAccNoGenerate");
    auto* radios = new QHBoxLayout(generate);
    radios->setContentsMargins(6, 2, 6, 2);
    rdbAutoGen = new QRadioButton("Auto Generate", generate);
    rdbAutoGen->setObjectName("rdbAutoGen");
    rdbUserInput = new QRadioButton("User Input", generate);
    rdbUserInput->setObjectName("rdbUserInput");
    radios->addWidget(rdbAutoGen);
    radios->addWidget(rdbUserInput);
    g->addWidget(generate, 0, 4, 1, 2);
    connect(rdbAutoGen, &QRadioButton::clicked, this, [this] { UpdateAccountNumberField(); });
    connect(rdbUserInput, &QRadioButton::clicked, this, [this] { UpdateAccountNumberField(); });

    field("dbeFirstName", "FIRSTNAME", 1, 1, 1, label("lFName", 1, 0));
    field("dbeMI", "MI", 1, 3, 1, label("lInitial", 1, 2))->setFixedWidth(28);
    field("dbeLastName", "LASTNAME", 1, 5, 1, label("lLName", 1, 4));
    field("dbeBusiness", "BUSINESS", 2, 1, 5, label("lBusiness", 2, 0));
    field("dbeAddress1", "ADDRESS1", 3, 1, 5, label("lAdrs1", 3, 0));
    field("dbeAddress2", "ADDRESS2", 4, 1, 5, label("lAdrs2", 4, 0));
    field("dbeCity", "CITY", 5, 1, 1, label("lCity", 5, 0));
    field("dbeState", "STATE", 5, 3, 1, label("lState", 5, 2))->setFixedWidth(36);
    field("dbeZip", "ZIP", 5, 5, 1, label("lZip", 5, 4));
    field("dbeCountry", "COUNTRY", 6, 1, 5, label("lCountry", 6, 0));
    field("dbePhone1", "PHONE1", 7, 1, 1, label("lPhone1", 7, 0));
    field("dbePhone2Ext", "PHONE2EXT", 7, 3, 1, label("lExtn", 7, 2))->setFixedWidth(44);
    field("dbePhone2", "PHONE2", 7, 5, 1, label("lPhone2", 7, 4));
    TDbEdit* ssn = field("dbeSSNumber", "SSNUMBER", 8, 1, 1, label("lSSNumber", 8, 0));
    ssn->setValidator(new TTextPictureValidator("999-99-9999", 11, ssn));
    field("dbeComment", "COMMENT", 9, 1, 5, label("lComment", 9, 0));
    g->setColumnStretch(1, 3);
    g->setColumnStretch(5, 2);

    page->addWidget(navAccountsTable);
    page->addWidget(search);
    page->addWidget(details);
    page->addStretch(1);
}

void TfrmAmortDb::BuildLoanPage()
{
    tabLoan = new QWidget;
    tabLoan->setObjectName("tabLoan");
    loanStack_->addWidget(tabLoan);
    auto* page = new QVBoxLayout(tabLoan);

    // Whose loans these are.
    auto* owner = new QGridLayout;
    auto ownerField = [&](const char* caption, const char* labelName, const char* name, const char* dataField,
                          int column) {
        auto* l = new QLabel(caption, tabLoan);
        l->setObjectName(labelName);
        auto* e = new TDbEdit(name, tabLoan);
        e->SetDataField(dsAccnts_, dataField);
        e->SetDisplay(Plain(dataField));
        e->setFocusPolicy(Qt::ClickFocus);
        owner->addWidget(l, 0, column);
        owner->addWidget(e, 0, column + 1);
    };
    ownerField("Account No:", "lLoanAccountNo", "dbeLoanAccountNo", "ACCOUNTNO", 0);
    ownerField("First Name:", "lLoanFName", "dbeLoanFirstName", "FIRSTNAME", 2);
    ownerField("Last Name:", "lLoanLName", "dbeLoanLastName", "LASTNAME", 4);
    page->addLayout(owner);

    auto* countRow = new QHBoxLayout;
    navLoanTable = new TDbNavigator("navLoanTable", tabLoan);
    navLoanTable->SetVisibleButtons({TNavigateBtn::First, TNavigateBtn::Prior, TNavigateBtn::Next,
                                     TNavigateBtn::Last, TNavigateBtn::Delete, TNavigateBtn::Edit,
                                     TNavigateBtn::Post, TNavigateBtn::Cancel, TNavigateBtn::Refresh});
    navLoanTable->SetHints({"Move to first loan for this account", "Move to previous loan for this account",
                            "Move to next loan for this account", "Move to last loan for this account",
                            "Insert record", "Delete this loan", "Edit details about this loan", "Save changes",
                            "Cancel changes", "Refresh screen data"});
    navLoanTable->BeforeAction = [this](TNavigateBtn b) { return navLoanBeforeAction(b); };
    navLoanTable->AfterAction = [this](TNavigateBtn) { RefreshControls(); };
    lNoLoans = new QLabel(tabLoan);
    lNoLoans->setObjectName("lNoLoans");
    countRow->addWidget(navLoanTable);
    countRow->addSpacing(12);
    countRow->addWidget(lNoLoans, 1);
    page->addLayout(countRow);

    auto* loans = new QGroupBox(" Loans linked to the above account ", tabLoan);
    loans->setObjectName("gbxLoans");
    auto* g = new QGridLayout(loans);
    g->setVerticalSpacing(4);
    auto label = [&](const char* name, int row, int column) {
        auto* l = new QLabel(loans);
        l->setObjectName(name);
        g->addWidget(l, row, column);
        return l;
    };
    auto field = [&](const char* name, const char* dataField, int row, int column, int span, QLabel* buddy) {
        auto* e = new TDbEdit(name, loans);
        e->SetDataField(dsLoans_, dataField);
        g->addWidget(e, row, column, 1, span);
        if (buddy)
            buddy->setBuddy(e);
        return e;
    };
    auto figure = [&](const char* name, const char* dataField, TDbEdit::Formatter display, int row, int column,
                      const char* labelName) {
        TDbEdit* e = field(name, dataField, row, column, 1, label(labelName, row, column - 1));
        e->SetDisplay(std::move(display));
        e->setAlignment(Qt::AlignRight);
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    field("dbeLoanNo", "LOANNO", 0, 1, 1, label("lLoanNo", 0, 0))->setEnabled(false);
    figure("dbePV", "PV", Money("PV"), 1, 1, "lLoanAmt");
    figure("dbeNumPmts", "NUMPMTS", Count("NUMPMTS"), 1, 3, "lPeriods");
    figure("dbeRate", "RATE", Percent("RATE"), 2, 1, "lRate");
    figure("dbePmt", "PMT", Money("PMT"), 2, 3, "lPmnt");
    figure("dbeOrgDate", "ORGDATE", Date("ORGDATE"), 3, 1, "lOriginationDate");
    figure("dbeFirstPmtDate", "FIRSTPMTDT", Date("FIRSTPMTDT"), 3, 3, "lFirstPmtDate");
    figure("dbePoints", "POINTS", Percent("POINTS"), 4, 1, "lPoints");
    figure("dbeOneTimeFees", "ONETIMEFEE", Money("ONETIMEFEE"), 4, 3, "lOneTimeFees");

    auto* line = new QFrame(loans);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    g->addWidget(line, 5, 0, 1, 6);
    field("dbeCollateral", "COLLATERIA", 6, 1, 1, label("lCollateral", 6, 0));
    field("dbeBlockNo", "BLOCKNO", 6, 3, 1, label("lBlockNo", 6, 2));
    field("dbeLotNo", "LOTNO", 6, 5, 1, label("lLotNo", 6, 4));
    field("dbePropAddress", "PROPADDRES", 7, 1, 5, label("lPropAddress", 7, 0));
    field("dbePropCity", "PROPCITY", 8, 1, 1, label("lPropCity", 8, 0));
    field("dbePropState", "PROPSTATE", 8, 3, 1, label("lPropState", 8, 2))->setFixedWidth(36);
    field("dbePropZip", "PROPZIP", 8, 5, 1, label("lPropZip", 8, 4));
    field("dbePropCountry", "PROPCNTRY", 9, 1, 5, label("lPropCountry", 9, 0));
    field("dbeOtherCollateral", "OTHERCOLLA", 10, 1, 5, label("lOtherCollatral", 10, 0));
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    g->setColumnStretch(5, 2);
    page->addWidget(loans);

    auto* buttons = new QHBoxLayout;
    btnAddlLink = new QPushButton(tabLoan);
    btnAddlLink->setObjectName("btnAddlLink");
    btnDelink = new QPushButton("Remove Linked Loan", tabLoan);
    btnDelink->setObjectName("btnDelink");
    for (QPushButton* b : {btnAddlLink, btnDelink}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    page->addLayout(buttons);
    page->addStretch(1);
    connect(btnAddlLink, &QPushButton::clicked, this, [this] { btnAddlLinkClick(); });
    connect(btnDelink, &QPushButton::clicked, this, [this] { btnDelinkClick(); });
}

void TfrmAmortDb::BuildLoanListPage()
{
    tabLoanList = new QWidget;
    tabLoanList->setObjectName("tabLoanList");
    loanStack_->addWidget(tabLoanList);
    auto* page = new QVBoxLayout(tabLoanList);

    navLoanList = new TDbNavigator("navLoanList", tabLoanList);
    navLoanList->SetVisibleButtons(
        {TNavigateBtn::First, TNavigateBtn::Prior, TNavigateBtn::Next, TNavigateBtn::Last, TNavigateBtn::Refresh});
    navLoanList->SetHints({"First loan", "Prior loan", "Next loan", "Last loan", "", "", "", "", "",
                           "Refresh the list"});
    navLoanList->AfterAction = [this](TNavigateBtn) { RefreshControls(); };
    page->addWidget(navLoanList);

    auto* search = new QGroupBox(tabLoanList);
    search->setObjectName("gbxLoanSearch");
    auto* s = new QHBoxLayout(search);
    auto* lSearch = new QLabel(search);
    lSearch->setObjectName("lLoanSearch");
    cboLoanSearch = new QComboBox(search);
    cboLoanSearch->setObjectName("cboLoanSearch");
    cboEquality = new QComboBox(search);
    cboEquality->setObjectName("cboEquality");
    oedLoanSearch = new QLineEdit(search);
    oedLoanSearch->setObjectName("oedLoanSearch");
    oedLoanSearch->setMaxLength(int(TcbAmortDB::SearchChars));
    lSearch->setBuddy(oedLoanSearch);
    btnSearchLoan = new QPushButton("Search", search);
    btnSearchLoan->setObjectName("btnSearchLoan");
    btnContSearchLoan = new QPushButton("Continue", search);
    btnContSearchLoan->setObjectName("btnContSearchLoan");
    btnContSearchLoan->setEnabled(false);
    for (QPushButton* b : {btnSearchLoan, btnContSearchLoan})
        b->setAutoDefault(false);
    s->addWidget(lSearch);
    s->addWidget(cboLoanSearch);
    s->addWidget(cboEquality);
    s->addWidget(oedLoanSearch, 1);
    s->addWidget(btnSearchLoan);
    s->addWidget(btnContSearchLoan);
    page->addWidget(search);
    connect(btnSearchLoan, &QPushButton::clicked, this, [this] { btnSearchLoanClick(true); });
    connect(btnContSearchLoan, &QPushButton::clicked, this, [this] { btnSearchLoanClick(false); });
    connect(oedLoanSearch, &QLineEdit::textChanged, this, [this] { btnContSearchLoan->setEnabled(false); });
    for (QComboBox* c : {cboLoanSearch, cboEquality})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            btnContSearchLoan->setEnabled(false);
            oedLoanSearch->clear();
        });

    auto* available = new QGroupBox(" Available Loans ", tabLoanList);
    available->setObjectName("gbxAvailableLoans");
    auto* a = new QVBoxLayout(available);
    grdLoans = new TDbGrid("grdLoans", available);
    grdLoans->setMinimumHeight(260);
    a->addWidget(grdLoans);
    page->addWidget(available, 1);

    auto* buttons = new QHBoxLayout;
    btnLink = new QPushButton("Link Loan", tabLoanList);
    btnLink->setObjectName("btnLink");
    btnDontLink = new QPushButton("Don't Link", tabLoanList);
    btnDontLink->setObjectName("btnDontLink");
    for (QPushButton* b : {btnLink, btnDontLink}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    page->addLayout(buttons);
    connect(btnLink, &QPushButton::clicked, this, [this] { btnLinkClick(true); });
    connect(btnDontLink, &QPushButton::clicked, this, [this] { btnLinkClick(false); });
}

void TfrmAmortDb::BuildButtonBar()
{
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setMinimumWidth(84);
        return b;
    };
    btnAccounts = button("btnAccounts", "&Accounts");
    btnLoans = button("btnLoans", "Loans");
    btnNewAcctLoan = button("btnNewAcctLoan", "New Acct");
    btnClose = button("btnClose", "Done");
    btnClose->setDefault(true);
    btnClose->setEnabled(false);
    btnCancel = button("btnCancel", "Cancel");
    btnHelp = button("btnHelp", "&Help");
    btnAddlLink->setText("Link Additional Loan");
    // Accounts and Loans share one place: the one for the other page shows.
    bar->addWidget(btnAccounts);
    bar->addWidget(btnLoans);
    bar->addWidget(btnNewAcctLoan);
    bar->addStretch(1);
    bar->addWidget(btnClose);
    bar->addWidget(btnCancel);
    bar->addWidget(btnHelp);
    qobject_cast<QVBoxLayout*>(layout())->addLayout(bar);
    btnAccounts->hide();
    SetHelpContext(btnHelp, HelpTopic);

    connect(btnAccounts, &QPushButton::clicked, this, [this] { btnAccountsClick(); });
    connect(btnLoans, &QPushButton::clicked, this, [this] { btnAccountsClick(); });
    connect(btnNewAcctLoan, &QPushButton::clicked, this, [this] { btnNewAcctLoanClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
}

TDbEdit* TfrmAmortDb::Field(const char* name) const
{
    return findChild<TDbEdit*>(name);
}

// ------------------------------------------------------------------ opening and showing

bool TfrmAmortDb::Open(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines)
{
    mode_ = mode;
    if (!dm_)
        RaiseAmortDBError(304);
    // The hourglass shows while the upgrade runs, not while the user reads.
    std::optional<TBusyCursor> busy;
    const TVersionCheck version = CheckDatabaseVersion(
        *dm_,
        [&](const std::string& question) {
            const bool yes = Ask(this, Q(question), MsgIcon::Information, MsgButtons::YesNo) == MsgResult::Yes;
            if (yes)
                busy.emplace();
            return yes;
        },
        [&](const std::string& text) {
            busy.reset();
            Tell(this, Q(text));
        });
    if (version != TVersionCheck::Current)
        return false;
    dm_->Prepare(account, loan, mode, lines);
    loan_ = loan;
    dm_->tblAccnts.SetIndexTag("LASTNAME");
    Bind();
    return true;
}

void TfrmAmortDb::Bind()
{
    // The data-aware fields were given their sources when built; the grid
    // and the navigators take theirs now that the tables are open.
    navAccountsTable->SetDataSource(dsAccnts_);
    navLoanTable->SetDataSource(dsAccntLoans_);
    navLoanTable->SetEditSource(dsLoans_);
    navLoanList->SetDataSource(dsLoanList_);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    grdLoans->SetDataSource(dsLoanList_, {
                                             {"LOANNO", "Loan No", {}, Qt::AlignLeft | Qt::AlignVCenter, 90},
                                             {"ORGDATE", "Date", Date("ORGDATE"), Qt::AlignCenter, 100},
                                             {"PV", "Amount", Money("PV"), right, 140},
                                             {"PMT", "Payment", Money("PMT"), right, 120},
                                             {"RATE", "Rate", Percent("RATE"), right, 90},
                                         });
    RefreshControls();
}

void TfrmAmortDb::showEvent(QShowEvent* event)
{
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    TShellDialog::showEvent(event);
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
            s->DataSet().Post();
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
    dsAccnts_->NotifyChanged();
    dsLoanList_->NotifyChanged();
    if (CurrentPage() == pgLoan)
        UpdateLoanCount();
}

// ------------------------------------------------------------------ buttons

bool TfrmAmortDb::Guarded(const std::function<void()>& action)
{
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
    return t.Active() && !t.Eof() ? TrimRight(t.GetString("ACCOUNTNO")) : std::string();
}

std::string TfrmAmortDb::CurrentLoanNo()
{
    TDbfTable& t = dm_->tblAccntLoans;
    return t.Active() && !t.Eof() ? TrimRight(t.GetString("LOANNO")) : std::string();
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
            const std::string loanNo = TrimRight(list.GetString("LOANNO"));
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
        TDbfValue number = TDbfValue::FromUtf8(selected);
        number.Text = DbfUpper(number.Text);
        t.First();
        t.Locate(t.Compile("UPPER(ACCOUNTNO) = ?", {number}));
    });
    RefreshControls();
}

void TfrmAmortDb::btnCloseClick()
{
    if (mode_ == amGet && !dsLoans_->HasRow()) {
        Tell(this, "No Loan selected", MsgIcon::Error);
        return;
    }
    bool done = false;
    {
        TBusyCursor busy;
        done = Guarded([this] {
            // Collateral typed on the loan page goes with the loan, also
            // when the loan is being fetched.
            if (dsLoans_->Editing())
                dm_->tblLoans.Post();
            dm_->Finish();
            if (mode_ == amSave && loan_)
                loan_->LoanNumber = TrimRight(dm_->tblLoans.GetString("LOANNO"));
        });
    }
    if (done)
        accept();
    else
        RefreshControls();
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
    Guarded([&] { dm_->tblAccnts.SetIndexTag(kSearchTags[index]); });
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
        TDbfValue typed = TDbfValue::FromUtf8(text.toStdString());
        typed.Text = DbfUpper(typed.Text);
        if (typed.Text.empty()) {
            t.First();
            return;
        }
        const size_t n = std::min<size_t>(typed.Text.size(), 255);
        typed.Text.resize(n);
        // From the top: text that matches nothing leaves the first account.
        t.First();
        t.Locate(t.Compile("LEFT(UPPER(" + std::string(kSearchTags[key]) + "), " + std::to_string(n) + ") = ?",
                           {typed}));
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
                    s->DataSet().Post();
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
    case TNavigateBtn::Cancel: return true;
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
            Guarded([this] {
                dm_->tblLoans.Cancel();
                dm_->tblAccntLoans.Cancel();
                dm_->DeleteLoan();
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
    case TNavigateBtn::Cancel: return true;
    default: return AskSaveChanges({dsAccntLoans_, dsLoans_});
    }
}

} // namespace kelro
