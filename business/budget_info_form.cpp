#include "business/budget_info_form.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "platform/transfer_qt.h"
#include "shell/application_error.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

QString InfoKey() { return ProductKey + "\\" + BudgetInfoKeyName; }

bool IsMonth(int month) { return month >= 1 && month <= 12; }

// Exactly one of a group's buttons may come back from the store; anything
// else keeps the group as it was.
void ReadGroup(const TStRegIniEx& s, std::initializer_list<std::pair<const char*, bool*>> buttons)
{
    int on = 0;
    std::vector<bool> read;
    for (const auto& [name, flag] : buttons) {
        read.push_back(s.ReadBoolean(name, *flag));
        on += read.back() ? 1 : 0;
    }
    if (on != 1)
        return;
    size_t i = 0;
    for (const auto& button : buttons)
        *button.second = read[i++];
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}

} // namespace

// ---- buffer ----------------------------------------------------------------------

TbufBdgInfo::TbufBdgInfo() { TbufBdgInfo::Init(); }

void TbufBdgInfo::Init()
{
    TbufAccountInfo::Init();
    for (std::string* field : {&Rec.oedFName, &Rec.oedInitial, &Rec.oedLName, &Rec.oedBusiness, &Rec.oedAdrs1,
                               &Rec.oedAdrs2, &Rec.oedCity, &Rec.oedZip, &Rec.oedCountry, &Rec.oedPhone1,
                               &Rec.oedPhone2, &Rec.oedExtn, &Rec.oedState})
        field->clear();
    lFrom = "From:";
    lTo = "To:";
    rbCurrent = true;
    rbRange = rbAll = false;
    oedFrom = 1;
    oedTo = 12;
    rbProjected = rbActual = false;
    rbBoth = true;
}

TTransferList TbufBdgInfo::List()
{
    TTransferList l = TbufAccountInfo::List();
    l.Label("lFrom", lFrom).Label("lTo", lTo);
    l.Radio("rbCurrent", rbCurrent).Radio("rbRange", rbRange).Radio("rbAll", rbAll);
    l.ShortInt("oedFrom", oedFrom).ShortInt("oedTo", oedTo);
    l.Radio("rbProjected", rbProjected).Radio("rbActual", rbActual).Radio("rbBoth", rbBoth);
    return l;
}

void TbufBdgInfo::WriteOptions() const
{
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(InfoKey());
    s.WriteBoolean("Current Month", rbCurrent);
    s.WriteBoolean("Range", rbRange);
    s.WriteBoolean("All Months", rbAll);
    s.WriteBoolean("Actual", rbActual);
    s.WriteBoolean("Projected", rbProjected);
    s.WriteBoolean("Both", rbBoth);
    s.WriteInteger("From", oedFrom);
    s.WriteInteger("To", oedTo);
}

void TbufBdgInfo::ReadOptions()
{
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(InfoKey());
    ReadGroup(s, {{"Current Month", &rbCurrent}, {"Range", &rbRange}, {"All Months", &rbAll}});
    ReadGroup(s, {{"Actual", &rbActual}, {"Projected", &rbProjected}, {"Both", &rbBoth}});
    const int from = s.ReadInteger("From", oedFrom);
    const int to = s.ReadInteger("To", oedTo);
    if (IsMonth(from))
        oedFrom = static_cast<int8_t>(from);
    if (IsMonth(to))
        oedTo = static_cast<int8_t>(to);
}

// ---- form --------------------------------------------------------------------------

TfrmBudgetAccountInfo::TfrmBudgetAccountInfo(QWidget* parent)
    : TfrmAccountInfo(parent, std::make_unique<TbufBdgInfo>())
{
    setObjectName("frmBudgetAccountInfo");
    setWindowTitle("Budget Information");

    auto* row = new QHBoxLayout;
    auto* range = new QGroupBox(" Print Range ", this);
    range->setObjectName("gbxPrintRange");
    auto* rangeGrid = new QGridLayout(range);
    rbCurrent_ = Radio(range, "rbCurrent", "Current Month");
    rbRange_ = Radio(range, "rbRange", "Range:");
    rbAll_ = Radio(range, "rbAll", "All Months");
    lFrom_ = new QLabel(range);
    lFrom_->setObjectName("lFrom");
    lTo_ = new QLabel(range);
    lTo_->setObjectName("lTo");
    oedFrom_ = new TNumericField("oedFrom", FieldType::ShortInt, "ii", range);
    oedTo_ = new TNumericField("oedTo", FieldType::ShortInt, "ii", range);
    for (TNumericField* f : {oedFrom_, oedTo_}) {
        f->setFixedWidth(40);
        f->SetSelectAllOnEntry(true);
    }
    lFrom_->setBuddy(oedFrom_);
    lTo_->setBuddy(oedTo_);
    rangeGrid->addWidget(rbCurrent_, 0, 0, 1, 5);
    rangeGrid->addWidget(rbRange_, 1, 0);
    rangeGrid->addWidget(lFrom_, 1, 1);
    rangeGrid->addWidget(oedFrom_, 1, 2);
    rangeGrid->addWidget(lTo_, 1, 3);
    rangeGrid->addWidget(oedTo_, 1, 4);
    rangeGrid->addWidget(rbAll_, 2, 0, 1, 5);
    rangeGrid->setColumnStretch(5, 1);

    auto* what = new QGroupBox(" Print What? ", this);
    what->setObjectName("gbxPrintWhat");
    auto* whatLayout = new QVBoxLayout(what);
    whatLayout->addWidget(Radio(what, "rbProjected", "Projected"));
    whatLayout->addWidget(Radio(what, "rbActual", "Actual"));
    whatLayout->addWidget(Radio(what, "rbBoth", "Both"));
    row->addWidget(range, 1);
    row->addWidget(what);
    ExtraArea()->addLayout(row);

    // OK and Skip are this dialog's own: OK writes no contact value to the
    // store, and both hand the choices to the window.
    disconnect(OkButton(), &QPushButton::clicked, this, nullptr);
    disconnect(SkipButton(), &QPushButton::clicked, this, nullptr);
    connect(OkButton(), &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(SkipButton(), &QPushButton::clicked, this, [this] { btnCancelClick(); });
    for (QRadioButton* r : {rbCurrent_, rbRange_, rbAll_})
        connect(r, &QRadioButton::toggled, this, [this] { rbCurrentClick(); });
    oedTo_->installEventFilter(this);
}

void TfrmBudgetAccountInfo::FormShow()
{
    Buf().Init();
    Buf().ReadOptions();
    LoadToForm();
    rbCurrentClick();
    setWindowTitle("Budget Account Information");
    Buf().SetTitle(windowTitle());
}

void TfrmBudgetAccountInfo::CopyFromDefaultAccount()
{
    // A first name of one blank marks a contact that is not to be shown.
    if (Buf().Account().FirstName != " ")
        Buf().CopyFromAccount();
}

void TfrmBudgetAccountInfo::rbCurrentClick()
{
    const bool range = rbRange_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{oedFrom_, oedTo_, lFrom_, lTo_})
        w->setEnabled(range);
}

bool TfrmBudgetAccountInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == oedTo_ && event->type() == QEvent::FocusOut && isVisible() && !warning_) {
        // Another window taking the focus (a box, a menu) leaves nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ToLeft();
    } else if (awaitingRelease_ && event->type() == QEvent::MouseButtonRelease) {
        awaitingRelease_ = false;
        qApp->removeEventFilter(this);
        QMetaObject::invokeMethod(this, [this] { oedToExit(); }, Qt::QueuedConnection);
    }
    return TfrmAccountInfo::eventFilter(watched, event);
}

void TfrmBudgetAccountInfo::ToLeft()
{
    toCheckDue_ = true;
    // A box opened while a mouse button is down would keep its release
    // from the control clicked, which would stay pressed: the box waits for
    // the release and the click it completes (OK and Skip check first).
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        if (!awaitingRelease_) {
            awaitingRelease_ = true;
            qApp->installEventFilter(this);
        }
        return;
    }
    QMetaObject::invokeMethod(this, [this] { oedToExit(); }, Qt::QueuedConnection);
}

bool TfrmBudgetAccountInfo::oedToExit()
{
    if (!toCheckDue_ || !isVisible())
        return true;
    toCheckDue_ = false;
    if (!rbRange_->isChecked() || oedTo_->Value() >= oedFrom_->Value())
        return true;
    ShowMessage(MessageRequest{this, ApplicationTitle, "Invalid month range", MsgIcon::Error, MsgButtons::Ok});
    // From OK or Skip the focus is still in To: sending it to From leaves
    // To once more, which is no new leaving to check.
    warning_ = true;
    oedFrom_->setFocus(Qt::OtherFocusReason);
    warning_ = false;
    return false;
}

bool TfrmBudgetAccountInfo::CheckToBeforeClosing()
{
    if (focusWidget() == oedTo_)
        toCheckDue_ = true;
    return oedToExit();
}

bool TfrmBudgetAccountInfo::MonthsValid(QString& message, QWidget*& focus) const
{
    if (!Buf().rbRange)
        return true;
    if (!IsMonth(Buf().oedFrom) || !IsMonth(Buf().oedTo)) {
        message = "Invalid month range";
        focus = IsMonth(Buf().oedFrom) ? oedTo_ : oedFrom_;
        return false;
    }
    return true;
}

void TfrmBudgetAccountInfo::Refuse(const QString& message, QWidget* focus)
{
    ShowMessage(MessageRequest{this, ApplicationTitle, message, MsgIcon::Error, MsgButtons::Ok});
    if (focus)
        focus->setFocus();
}

void TfrmBudgetAccountInfo::TakeResults()
{
    const TbufBdgInfo& b = Buf();
    From = b.oedFrom;
    To = b.oedTo;
    RangeChoice = b.rbRange ? 1 : b.rbAll ? 2 : 0;
    PrintWhat = b.rbProjected ? 1 : b.rbBoth ? 2 : 0;
}

void TfrmBudgetAccountInfo::btnCloseClick()
{
    if (!CheckToBeforeClosing())
        return;
    SaveFromForm();
    // Checked before anything is taken: a refused OK changes nothing.
    QString message;
    QWidget* focus = nullptr;
    if (!Validate(message, focus) || !MonthsValid(message, focus)) {
        Refuse(message, focus);
        return;
    }
    CopyToDefaultAccount();
    Buf().WriteOptions();
    TakeResults();
    Skipped = false;
    accept();
}

void TfrmBudgetAccountInfo::btnCancelClick()
{
    if (!CheckToBeforeClosing())
        return;
    // The choices on screen count; the contact and the store are left alone.
    TransferFromForm(this, Buf().List());
    QString message;
    QWidget* focus = nullptr;
    if (!MonthsValid(message, focus)) {
        Refuse(message, focus);
        return;
    }
    TakeResults();
    Skipped = true;
    TfrmAccountInfo::btnCancelClick();
}

} // namespace kelro
