#pragma once
// The loan database window: the user picks or creates the account, and the
// loan under it, that the amortization schedule saves its loan to (mode 1)
// or loads one from (mode 0). Three pages over the window's own data module:
// the account's details, the loans linked to it, and the list of all loans
// (reached only to link another loan). Every table operation is the data
// module's; the window guards the navigators, asks, and shows the messages.
// Before the first use of an old database it offers the upgrade.
//
// Other copies of the program may change the tables while the window is
// open: the window follows their changes within a moment (a timer looks at
// the tables' change counts and reads only what another copy wrote), a row
// that went gives way to one that is there, and a row being edited is never
// touched. What is shown is drawn again only where it changed: a field
// whose text stays keeps its caret and selection. Get loads exactly what the
// window shows: a loan or account that another copy changed since it was
// shown is shown anew and not loaded, and one that following put in the
// place of a loan another copy deleted or unlinked is told of first (in the
// status bar, and by the next Get or Save, which does nothing else).
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "amortization/loan_db/amort_dm.h"
#include "amortization/loan_db/amort_dm_stamp.h"
#include "platform/transfer.h"
#include "shell/shell_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace kelro {

class TDataSource;
class TDbEdit;
class TDbGrid;
class TDbNavigator;
enum class TNavigateBtn;

// The window's transfer record: its label texts, the two search texts and
// the three item lists, in the window's transfer order.
struct TcbAmortDB {
    TComboSlot cboSearch;
    std::string oedSearchStr;
    std::string lBusiness, lAdrs1, lAdrs2, lCity, lPhone1, lState, lZip, lCountry, lInitial, lLName, lExtn,
        lPhone2, lAccountNo, lComment, lFName, lSSNumber, lAccNoGenerate;
    bool rdbAutoGen = false;
    bool rdbUserInput = false;
    std::string lLoanNo, lCollateral, lPropAddress, lBlockNo, lLotNo, lPropCity, lPropState, lPropZip, lPropCountry,
        lOtherCollatral, lLoanAmt, lPeriods, lRate, lPmnt, lOriginationDate, lPoints, lFirstPmtDate, lOneTimeFees,
        lNoLoans, lLoanSearch;
    std::string oedLoanSearch;
    TComboSlot cboLoanSearch;
    TComboSlot cboEquality;

    static constexpr size_t SearchChars = 15;

    TcbAmortDB();
    TTransferList List();
};

// ">" and "<" of the loan search: loan numbers are whole numbers kept as
// text, so two whole numbers compare as numbers ("10" after "9"); anything
// else compares as text. op is "=", ">" or "<".
bool LoanNumberMatches(const std::string& loanNo, const std::string& op, const std::string& text);

class TfrmAmortDb : public TShellDialog {
    Q_OBJECT
public:
    enum Page { pgAccount = 0, pgLoan = 1, pgLoanList = 2 };
    static constexpr int HelpTopic = 117;

    // dm (for tests) replaces the data module on the "Database" setting.
    explicit TfrmAmortDb(QWidget* owner = nullptr, std::unique_ptr<TdmAmort> dm = {});
    ~TfrmAmortDb() override;

    // Checks the database version, offering and running the upgrade of an
    // old one, then attaches the records (mode amGet or amSave) and opens
    // the tables. False when the window is not to be shown: the upgrade was
    // declined or has just run (the user restarts first). Raises the data
    // module's errors.
    bool Open(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines);
    int Mode() const { return mode_; }
    TdmAmort& DataModule() const { return *dm_; }

    int CurrentPage() const;
    void SetPage(int page);
    // A data-aware field by name (dbeAccountNo, dbeLastName, dbeLoanNo ...).
    TDbEdit* Field(const char* name) const;

    // ---- handlers
    void PageControl1Change(int index);
    void btnAccountsClick();
    void btnNewAcctLoanClick();
    void btnAddlLinkClick();
    void btnLinkClick(bool link);
    void btnDelinkClick();
    void btnListAllClick();
    void btnCloseClick();
    void btnHelpClick();
    void cboSearchChange(int index);
    void oedSearchStrChange(const QString& text);
    void btnSearchLoanClick(bool fromTop);
    bool navAccountsBeforeAction(TNavigateBtn button);
    bool navLoanBeforeAction(TNavigateBtn button);
    // Every control reads the tables again.
    void RefreshControls();
    // What the timer does: catches up with other copies' changes and shows
    // them, unless a row is being edited or another window (a question, the
    // account list) is in front. True when a control read again.
    bool FollowOtherCopies();
    // How often the window looks for other copies' changes.
    static constexpr int FollowInterval = 500;  // ms
    // Following put another loan in the place of the one shown (the next
    // Get or Save says so and does nothing else).
    bool ShownLoanReplaced() const { return replaced_; }

    // Save mode: the loan the amortization window got its loan as, or last
    // saved it as, with what the tables had of it then. A save onto that
    // loan after another window or program saved it meanwhile asks first:
    // Yes gets the loan as it was saved meanwhile into account, loan and
    // lines (the window then ends with GotMeanwhile), No saves the window's
    // loan over it, Cancel saves nothing and leaves the window open.
    void SetLoanGot(const std::optional<TLoanStamp>& got, TAmortAccountRec* account, TAmortLoanRec* loan,
                    TFlexAmortRows* lines);
    static constexpr int GotMeanwhile = 2;
    // After Save, Get or GotMeanwhile: the loan as the tables had it then,
    // and the account it was saved under or got from.
    const std::optional<TLoanStamp>& LoanStamp() const { return stamp_; }
    const std::string& LoanAccount() const { return account_; }
    // Save mode: a save was tried in the window and failed (a table refused
    // it, the loan was deleted meanwhile); Cancel alone is no failure.
    bool SaveFailed() const { return saveFailed_; }
    // The loans the user deleted in this window (their numbers, without
    // trailing blanks), each gone from the tables when its delete ended: the
    // amortization window knows its own delete of the loan it shows from
    // another user's.
    const std::vector<std::string>& LoansDeleted() const { return deleted_; }
    // Save mode, before the window is shown: the loan saved as a new loan of
    // the account, as New Loan and then Save in the window would save it;
    // false, nothing written, when the database holds no such account.
    // Raises the data module's errors.
    bool SaveAsNewLoan(const std::string& accountNo);

    // ---- controls
    QTabWidget* PageControl1 = nullptr;  // Account Info, Loan Info (which the loan list shares)
    QWidget* tabAccount = nullptr;
    QWidget* tabLoan = nullptr;
    QWidget* tabLoanList = nullptr;
    TDbNavigator* navAccountsTable = nullptr;
    TDbNavigator* navLoanTable = nullptr;
    TDbNavigator* navLoanList = nullptr;
    QComboBox* cboSearch = nullptr;
    QComboBox* cboLoanSearch = nullptr;
    QComboBox* cboEquality = nullptr;
    QLineEdit* oedSearchStr = nullptr;
    QLineEdit* oedLoanSearch = nullptr;
    QLabel* sttxtSearchBy = nullptr;
    QLabel* lNoLoans = nullptr;
    QRadioButton* rdbAutoGen = nullptr;
    QRadioButton* rdbUserInput = nullptr;
    TDbGrid* grdLoans = nullptr;
    QPushButton* btnListAll = nullptr;
    QPushButton* btnAddlLink = nullptr;
    QPushButton* btnDelink = nullptr;
    QPushButton* btnSearchLoan = nullptr;
    QPushButton* btnContSearchLoan = nullptr;
    QPushButton* btnLink = nullptr;
    QPushButton* btnDontLink = nullptr;
    QPushButton* btnAccounts = nullptr;
    QPushButton* btnLoans = nullptr;
    QPushButton* btnNewAcctLoan = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* tmrFollow = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    void BuildAccountPage();
    void BuildLoanPage();
    void BuildLoanListPage();
    void BuildButtonBar();
    void Bind();
    void FormShow();
    void TakeSizeOfEveryPage();
    // Shows the page without the page change's work.
    void ShowPage(int page);
    void UpdateAccountNumberField();
    void UpdateLoanCount();
    // Shows the error; false when action failed.
    bool Guarded(const std::function<void()>& action);
    // The pending edits of the sources: posted on Yes (false when posting
    // fails), dropped on No, kept with the action refused on Cancel.
    bool AskSaveChanges(std::initializer_list<TDataSource*> sources);
    // Posts the pending edits of the links, the loan and the account, each
    // onto its row as the tables hold it now (PostEdit).
    void PostPending();
    // Posts the source's edit (the fields the user changed since the edit
    // began, onto the row as the tables hold it now: what another copy
    // saved to the row meanwhile stays). True when another copy had changed
    // the row.
    bool PostEdit(TDataSource* source);
    std::string CurrentAccountNo();
    std::string CurrentLoanNo();
    // Save mode: the save, asking first where the loan was saved by another
    // user since the amortization window got it. True when it was saved.
    bool SaveAskingFirst();
    // The loan about to be saved onto, as the tables hold it now, when
    // another user saved it since the amortization window got it.
    std::optional<TLoanStamp> SavedSinceGot();
    // The loan shown read as it is saved now, into the records SetLoanGot
    // gave; ends the window with GotMeanwhile.
    void GetSavedMeanwhile();

    // A row as the window last showed it: its record number and bytes.
    struct TShownRow {
        uint32_t RecNo = 0;
        std::vector<uint8_t> Bytes;
        bool operator==(const TShownRow&) const = default;
    };
    static TShownRow ShownRow(TDbfTable& view);
    // Reads what other copies wrote into every view; a view whose row went
    // moves to the row after it (or the last), an empty one that has rows
    // now to its first.
    void CatchUp();
    // What each source's controls show depends on: the row it stands on as
    // the tables hold it, with what its navigator shows (the account's
    // place among the accounts; the account's links); the loan list, while
    // it is shown, on every loan.
    struct TShownKeys {
        std::string Account, Links, Loan, List;
    };
    TShownKeys ShownKeys();
    // Each source whose key moved tells its controls, and only those.
    bool ShowChanged(const TShownKeys& now);
    // The tables' change counts as one look at the folder reads them.
    std::vector<uint64_t> ChangeCounts();
    // A field of a row as the window showed it.
    std::string ShownText(const TShownRow& row, TDbfTable& view, const char* field);
    // Under a shared lock: catches up, and says why the loan or account shown
    // is not what the tables hold now (empty when it is).
    QString ShownChangedMeanwhile();
    // The navigators' Refresh, in place of the navigator's own: the pending
    // edits of the sources asked about, then every view caught up.
    void RefreshClicked(std::initializer_list<TDataSource*> edited);

    std::unique_ptr<TdmAmort> dm_;
    TcbAmortDB cb_;
    std::optional<TLoanStamp> got_;
    std::optional<TLoanStamp> stamp_;
    std::string account_;
    bool saveFailed_ = false;
    std::vector<std::string> deleted_;
    TAmortAccountRec* meanwhileAccount_ = nullptr;
    TAmortLoanRec* meanwhileLoan_ = nullptr;
    TFlexAmortRows* meanwhileLines_ = nullptr;
    int mode_ = amGet;
    TAmortLoanRec* loan_ = nullptr;
    bool shown_ = false;
    bool changingPage_ = false;
    int page_ = pgAccount;
    bool transferring_ = false;

    TShownRow shownAccount_;
    TShownRow shownLoan_;
    TShownKeys keys_;
    bool following_ = false;
    std::vector<uint64_t> seenCounts_;
    bool replaced_ = false;

    QStackedWidget* loanStack_ = nullptr;
    TDataSource* dsAccnts_ = nullptr;
    TDataSource* dsAccntLoans_ = nullptr;
    TDataSource* dsLoans_ = nullptr;
    TDataSource* dsLoanList_ = nullptr;
};

} // namespace kelro
