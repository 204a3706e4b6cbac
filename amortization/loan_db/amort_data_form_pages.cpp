// The loan database window's pages as built: the account page, the loan
// page with the loan list that takes its place while a loan is linked, the
// buttons, and the fields' pictures the pages and the loan list show.
#include "amortization/loan_db/amort_data_form.h"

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
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "amortization/loan_db/loan_db_hooks.h"
#include "engine/core/text_format.h"
#include "platform/db_controls.h"
#include "platform/help.h"
#include "shell/application_error.h"
#include "shell/text_picture.h"

namespace kelro {

namespace {

// Makes a QString from the std::string's bytes, read as UTF-8; every formatter below goes through
// it.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// ---- how the loan's figures show (the fields' pictures)
//
// A figure the row leaves blank (an upgraded version 1 loan without points,
// a row another tool wrote) shows as the 0 that getting the loan reads.

TDbEdit::Formatter Money(const char* field)
{
    // The lambda keeps the field name's pointer, not a copy. Every caller in this file passes a
    // string literal, which lives as long as the program. The figure shows with two decimal
    // places.
    return [field](const TDbfRecord& r) { return Q(FormatMoney(r.GetNumber(field), 2)); };
}

// A whole count, such as the number of payments, shows with no decimal places.
TDbEdit::Formatter Count(const char* field)
{
    return [field](const TDbfRecord& r) { return Q(FormatFixed(r.GetNumber(field), 0, true)); };
}

TDbEdit::Formatter Percent(const char* field)
{
    // Four decimal places with "%" appended. The stored number is shown as it is, not multiplied
    // by 100, so the rate and the points fields hold the percent figure itself.
    return [field](const TDbfRecord& r) { return Q(FormatFixed(r.GetNumber(field), 4, false) + "%"); };
}

TDbEdit::Formatter Date(const char* field)
{
    return [field](const TDbfRecord& r) {
        const TStDate d = r.GetDate(field);
        // A row without a valid date gives empty text, so the field shows blank rather than a
        // made-up date.
        if (d == BadDate)
            return QString();
        int day, month, year;
        StDateToDMY(d, day, month, year);
        // Month, day and year in that order, each padded with zeros to its width: day 7 of month 3
        // shows as "03/07/" followed by a four-digit year, and year 987 shows as "0987".
        return QString("%1/%2/%3").arg(month, 2, 10, QChar('0')).arg(day, 2, 10, QChar('0')).arg(year, 4, 10, QChar('0'));
    };
}

TDbEdit::Formatter Plain(const char* field)
{
    // The text as the row stores it, with no picture; the loan page's owner fields use it.
    return [field](const TDbfRecord& r) { return Q(r.GetString(field)); };
}


} // namespace

// ------------------------------------------------------------------ building

TfrmAmortDb::TfrmAmortDb(QWidget* owner, std::unique_ptr<TdmAmort> dm)
    : TShellDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dm_(dm ? std::move(dm) : CreateAmortDataModule())
{
    // Field finds the data-aware fields by the names they are built with, so names here and below
    // must stay unique among the window's children.
    setObjectName("frmAmortDb");
    setWindowTitle("Amort Database ");
    SetHelpContext(this, HelpTopic);

    // One source for each of the data module's four tables; the window owns the sources as their
    // parent.
    dsAccnts_ = new TDataSource(dm_->tblAccnts, this);
    dsAccntLoans_ = new TDataSource(dm_->tblAccntLoans, this);
    dsLoans_ = new TDataSource(dm_->tblLoans, this);
    dsLoanList_ = new TDataSource(dm_->tblLoanList, this);
    // Chains the sources in the order account, then its links, then the linked loan.
    dsAccnts_->AddDetail(dsAccntLoans_);
    dsAccntLoans_->AddDetail(dsLoans_);
    // A source's error shows in the application's error box over this window.
    for (TDataSource* s : {dsAccnts_, dsAccntLoans_, dsLoans_, dsLoanList_})
        s->ErrorHandler = [this](const std::exception& e) { ShowApplicationError(e, this); };
    // The rows Get compares with the tables are taken before the fields
    // read them (these are connected first): a change another copy makes
    // while the fields read can only make Get show it anew, never load
    // figures other than those shown.
    connect(dsAccnts_, &TDataSource::DataChanged, this, [this] { shownAccount_ = ShownRow(dm_->tblAccnts); });
    connect(dsLoans_, &TDataSource::DataChanged, this, [this] { shownLoan_ = ShownRow(dm_->tblLoans); });
    // The timer is only set up here; nothing in the constructor starts it. Each tick runs
    // FollowOtherCopies, and its result is not used.
    tmrFollow = new QTimer(this);
    tmrFollow->setObjectName("tmrFollow");
    tmrFollow->setInterval(FollowInterval);
    connect(tmrFollow, &QTimer::timeout, this, [this] { FollowOtherCopies(); });

    auto* top = new QVBoxLayout(this);
    // No bottom margin, so the status bar added last sits on the window's lower edge.
    top->setContentsMargins(6, 6, 6, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    top->addWidget(PageControl1);
    // Built first, so the account page is tab 0.
    BuildAccountPage();
    // The loan list is no tab of its own: it takes the loan page's place
    // while a loan is being linked, and the tabs wait meanwhile.
    loanStack_ = new QStackedWidget;
    loanStack_->setObjectName("LoanPages");
    // The stack is tab 1. Stack index 0 is the loan page and index 1 is the loan list, in the
    // order they are built next.
    PageControl1->addTab(loanStack_, "Loan Info");
    BuildLoanPage();
    BuildLoanListPage();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // Tab 0 maps to pgAccount and any other tab to pgLoan, so a tab change never asks for
        // pgLoanList. While changingPage_ is set, the window's own tab changes do none of
        // PageControl1Change's work.
        if (!changingPage_)
            PageControl1Change(index == 0 ? pgAccount : pgLoan);
    });
    // Has to come after the loan page: the bar sets btnAddlLink's text and adds itself to the top
    // layout made above.
    BuildButtonBar();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    top->addWidget(StatusBar1);
    // Only the width is fixed; the height follows the pages.
    setFixedWidth(640);
}

TfrmAmortDb::~TfrmAmortDb() = default;

void TfrmAmortDb::BuildAccountPage()
{
    tabAccount = new QWidget;
    tabAccount->setObjectName("tabAccount");
    // Added before the loan stack, so it is tab 0 (pgAccount).
    PageControl1->addTab(tabAccount, "Account Info");
    auto* page = new QVBoxLayout(tabAccount);

    navAccountsTable = new TDbNavigator("navAccountsTable", tabAccount);
    navAccountsTable->SetVisibleButtons({TNavigateBtn::First, TNavigateBtn::Prior, TNavigateBtn::Next,
                                         TNavigateBtn::Last, TNavigateBtn::Delete, TNavigateBtn::Edit,
                                         TNavigateBtn::Post, TNavigateBtn::Cancel, TNavigateBtn::Refresh});
    // The hints go by all ten navigator buttons in the navigator's order, with Insert fifth, not
    // by the visible ones. Insert keeps a hint here even though it is not shown.
    navAccountsTable->SetHints({"Move to first account record", "Prior account record", "Next account record",
                                "Move to last account record", "Insert record", "Delete this account record",
                                "Edit details about this account", "Save changes", "Cancel changes",
                                "Refresh screen"});
    // The handler decides whether the button's own action goes ahead. In the loan list below, a
    // false return stops it.
    navAccountsTable->BeforeAction = [this](TNavigateBtn b) { return navAccountsBeforeAction(b); };
    // After any button's action, every control reads the tables again.
    navAccountsTable->AfterAction = [this](TNavigateBtn) { RefreshControls(); };

    auto* search = new QGroupBox(tabAccount);
    search->setObjectName("gbxSearch");
    auto* s = new QHBoxLayout(search);
    // Given no text here; its text, like the other labels' texts, is a member of the transfer
    // record.
    sttxtSearchBy = new QLabel(search);
    sttxtSearchBy->setObjectName("sttxtSearchBy");
    cboSearch = new QComboBox(search);
    cboSearch->setObjectName("cboSearch");
    cboSearch->setMinimumWidth(110);
    oedSearchStr = new QLineEdit(search);
    oedSearchStr->setObjectName("oedSearchStr");
    // At most SearchChars (15) characters can be typed.
    oedSearchStr->setMaxLength(int(TcbAmortDB::SearchChars));
    // The label's mnemonic moves the focus to the search text.
    sttxtSearchBy->setBuddy(oedSearchStr);
    btnListAll = new QPushButton("List All", search);
    btnListAll->setObjectName("btnListAll");
    // Not auto-default, so pressing Enter in the search text does not press List All. The same
    // holds for the other buttons built here.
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
    // Each account field binds to the account source, and its label, when given, moves the focus
    // to it.
    auto field = [&](const char* name, const char* dataField, int row, int column, int span, QLabel* buddy) {
        auto* e = new TDbEdit(name, details);
        e->SetDataField(dsAccnts_, dataField);
        g->addWidget(e, row, column, 1, span);
        if (buddy)
            buddy->setBuddy(e);
        return e;
    };
    // The account number spans columns 1 to 3; the generate choice takes columns 4 and 5 of the
    // same row.
    field("dbeAccountNo", "ACCOUNTNO", 0, 1, 3, label("lAccountNo", 0, 0));
    auto* generate = new QGroupBox(details);
    generate->setObjectName("lAccNoGenerate");
    auto* radios = new QHBoxLayout(generate);
    radios->setContentsMargins(6, 2, 6, 2);
    // Both radio buttons share one group box as parent, so Qt makes them exclusive: checking one
    // clears the other.
    rdbAutoGen = new QRadioButton("Auto Generate", generate);
    rdbAutoGen->setObjectName("rdbAutoGen");
    rdbUserInput = new QRadioButton("User Input", generate);
    rdbUserInput->setObjectName("rdbUserInput");
    radios->addWidget(rdbAutoGen);
    radios->addWidget(rdbUserInput);
    g->addWidget(generate, 0, 4, 1, 2);
    // clicked comes only from the user (or click()), not from setChecked. Code that sets the
    // buttons does not run UpdateAccountNumberField through these connections.
    connect(rdbAutoGen, &QRadioButton::clicked, this, [this] { UpdateAccountNumberField(); });
    connect(rdbUserInput, &QRadioButton::clicked, this, [this] { UpdateAccountNumberField(); });

    field("dbeFirstName", "FIRSTNAME", 1, 1, 1, label("lFName", 1, 0));
    // The short fields get fixed widths so the stretch goes to the name, city and zip columns.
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
    // The validator holds the text to an 11-character picture that includes the dashes.
    ssn->setValidator(new TTextPictureValidator("999-99-9999", 11, ssn));
    field("dbeComment", "COMMENT", 9, 1, 5, label("lComment", 9, 0));
    // Columns 1 and 5 share the spare width in the ratio 3 to 2.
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
    // Added to the stack first, so the loan page is index 0 and shows until the list is chosen.
    loanStack_->addWidget(tabLoan);
    auto* page = new QVBoxLayout(tabLoan);

    // Whose loans these are.
    auto* owner = new QGridLayout;
    auto ownerField = [&](const char* caption, const char* labelName, const char* name, const char* dataField,
                          int column) {
        auto* l = new QLabel(caption, tabLoan);
        l->setObjectName(labelName);
        auto* e = new TDbEdit(name, tabLoan);
        // These owner fields read the account source, not the loan's. Moving to another account
        // changes them, while moving between its loans does not.
        e->SetDataField(dsAccnts_, dataField);
        e->SetDisplay(Plain(dataField));
        // Focus by click only, so Tab passes over them.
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
    // The same ten-button hint order as the account navigator applies; Insert is not shown here
    // either.
    navLoanTable->SetVisibleButtons({TNavigateBtn::First, TNavigateBtn::Prior, TNavigateBtn::Next,
                                     TNavigateBtn::Last, TNavigateBtn::Delete, TNavigateBtn::Edit,
                                     TNavigateBtn::Post, TNavigateBtn::Cancel, TNavigateBtn::Refresh});
    navLoanTable->SetHints({"Move to first loan for this account", "Move to previous loan for this account",
                            "Move to next loan for this account", "Move to last loan for this account",
                            "Insert record", "Delete this loan", "Edit details about this loan", "Save changes",
                            "Cancel changes", "Refresh screen data"});
    navLoanTable->BeforeAction = [this](TNavigateBtn b) { return navLoanBeforeAction(b); };
    navLoanTable->AfterAction = [this](TNavigateBtn) { RefreshControls(); };
    // The label is left blank here; the loan count is set elsewhere.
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
        // The loan fields bind to the loan source, which the loan navigator edits while it moves
        // over the account's links.
        e->SetDataField(dsLoans_, dataField);
        g->addWidget(e, row, column, 1, span);
        if (buddy)
            buddy->setBuddy(e);
        return e;
    };
    auto figure = [&](const char* name, const char* dataField, TDbEdit::Formatter display, int row, int column,
                      const char* labelName) {
        // A figure's label goes in the column just before it: dbePV in column 1 has its label in
        // column 0.
        TDbEdit* e = field(name, dataField, row, column, 1, label(labelName, row, column - 1));
        e->SetDisplay(std::move(display));
        // Figures are right-aligned and shown through their picture. They also take focus by click
        // only, so Tab skips them.
        e->setAlignment(Qt::AlignRight);
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    // The loan number can never be typed on this page.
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
    // A sunken line across all six columns divides the figures from the collateral fields.
    g->addWidget(line, 5, 0, 1, 6);
    // The table's field names are cut to the ten characters a DBF field name can hold (COLLATERIA,
    // PROPADDRES, OTHERCOLLA), so they must be spelled exactly so.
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
    // No caption here; BuildButtonBar sets it.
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
    // Stack index 1, which is pgLoanList.
    loanStack_->addWidget(tabLoanList);
    auto* page = new QVBoxLayout(tabLoanList);

    navLoanList = new TDbNavigator("navLoanList", tabLoanList);
    // The list only moves and refreshes: no button edits, inserts or deletes a loan from it.
    navLoanList->SetVisibleButtons(
        {TNavigateBtn::First, TNavigateBtn::Prior, TNavigateBtn::Next, TNavigateBtn::Last, TNavigateBtn::Refresh});
    // Blank hints stand in the places of the five buttons not shown, so "Refresh the list" lands
    // on Refresh, the tenth.
    navLoanList->SetHints({"First loan", "Prior loan", "Next loan", "Last loan", "", "", "", "", "",
                           "Refresh the list"});
    // Every move goes ahead as usual. Refresh runs RefreshClicked with no sources to ask about,
    // since the list holds no edits, and returns false so the navigator's own refresh does not run
    // as well.
    navLoanList->BeforeAction = [this](TNavigateBtn b) {
        if (b != TNavigateBtn::Refresh)
            return true;
        RefreshClicked({});
        return false;
    };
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
    // Starts disabled. Each change below disables it again, so Continue only goes on from a search
    // whose field, operator and text are unchanged.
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
    // The grid's columns are set in Bind, once the tables are open.
    grdLoans = new TDbGrid("grdLoans", available);
    grdLoans->setMinimumHeight(260);
    a->addWidget(grdLoans);
    // Stretch 1 gives the grid the page's spare height.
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
    // Both buttons run btnLinkClick; the argument tells linking from not linking.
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
    // Done is the default button, so Enter presses it, but it starts disabled and is enabled
    // elsewhere.
    btnClose->setDefault(true);
    btnClose->setEnabled(false);
    btnCancel = button("btnCancel", "Cancel");
    btnHelp = button("btnHelp", "&Help");
    // Relies on BuildLoanPage having run first, or btnAddlLink would still be null.
    btnAddlLink->setText("Link Additional Loan");
    // Accounts and Loans share one place: the one for the other page shows.
    bar->addWidget(btnAccounts);
    bar->addWidget(btnLoans);
    bar->addWidget(btnNewAcctLoan);
    bar->addStretch(1);
    bar->addWidget(btnClose);
    bar->addWidget(btnCancel);
    bar->addWidget(btnHelp);
    // layout() is the top QVBoxLayout made in the constructor, so the bar comes after the pages
    // and before the status bar added next.
    qobject_cast<QVBoxLayout*>(layout())->addLayout(bar);
    // The window starts on the account page, so only Loans shows at first.
    btnAccounts->hide();
    SetHelpContext(btnHelp, HelpTopic);

    connect(btnAccounts, &QPushButton::clicked, this, [this] { btnAccountsClick(); });
    // Both buttons run the same handler; which page it goes to is that handler's work.
    connect(btnLoans, &QPushButton::clicked, this, [this] { btnAccountsClick(); });
    connect(btnNewAcctLoan, &QPushButton::clicked, this, [this] { btnNewAcctLoanClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // Cancel goes through the reject override, just as closing the window does.
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
}

TDbEdit* TfrmAmortDb::Field(const char* name) const
{
    // findChild searches every descendant, not only direct children, and gives nullptr when no
    // TDbEdit has that name.
    return findChild<TDbEdit*>(name);
}

void TfrmAmortDb::Bind()
{
    // The data-aware fields were given their sources when built; the grid
    // and the navigators take theirs now that the tables are open.
    navAccountsTable->SetDataSource(dsAccnts_);
    // The loan navigator moves over the account's links, while its edit buttons act on the loan
    // the link points to.
    navLoanTable->SetDataSource(dsAccntLoans_);
    navLoanTable->SetEditSource(dsLoans_);
    navLoanList->SetDataSource(dsLoanList_);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Each column gives the field, its title, its picture (none for LOANNO, which shows as
    // stored), its alignment and its width in pixels. The list's figures use the same pictures as
    // the loan page.
    grdLoans->SetDataSource(dsLoanList_, {
                                             {"LOANNO", "Loan No", {}, Qt::AlignLeft | Qt::AlignVCenter, 90},
                                             {"ORGDATE", "Date", Date("ORGDATE"), Qt::AlignCenter, 100},
                                             {"PV", "Amount", Money("PV"), right, 140},
                                             {"PMT", "Payment", Money("PMT"), right, 120},
                                             {"RATE", "Rate", Percent("RATE"), right, 90},
                                         });
    // Once the navigators and the grid are bound, every control reads the newly opened tables.
    RefreshControls();
}

} // namespace kelro
