#include "amortization/loan_db/account_list_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "amortization/loan_db/loan_db_hooks.h"
#include "platform/db_controls.h"
#include "shell/application_error.h"

namespace kelro {

TfrmListAllAccnts::TfrmListAllAccnts(QWidget* owner, std::unique_ptr<TdmAmort> dm)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dm_(dm ? std::move(dm) : CreateAmortDataModule())
{
    setObjectName("frmListAllAccnts");
    setWindowTitle("All Accounts");
    dm_->OpenTables();

    auto* top = new QVBoxLayout(this);
    dsAccntList_ = new TDataSource(dm_->tblAccnts, this);
    dsAccntList_->ErrorHandler = [this](const std::exception& e) { ShowApplicationError(e, this); };
    grid_ = new TDbGrid("grdAccounts", this);
    grid_->SetDataSource(dsAccntList_, {
                                           {"ACCOUNTNO", "Account No.", {}, Qt::AlignLeft | Qt::AlignVCenter, 130},
                                           {"LASTNAME", "Last Name", {}, Qt::AlignLeft | Qt::AlignVCenter, 120},
                                           {"FIRSTNAME", "First Name", {}, Qt::AlignLeft | Qt::AlignVCenter, 100},
                                           {"ADDRESS1", "Address", {}, Qt::AlignLeft | Qt::AlignVCenter, 160},
                                           {"CITY", "City", {}, Qt::AlignLeft | Qt::AlignVCenter, 110},
                                           {"STATE", "State", {}, Qt::AlignLeft | Qt::AlignVCenter, 40},
                                           {"ZIP", "ZIP", {}, Qt::AlignLeft | Qt::AlignVCenter, 70},
                                           {"COUNTRY", "Country", {}, Qt::AlignLeft | Qt::AlignVCenter, 90},
                                       });
    top->addWidget(grid_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click picks the row as OK does.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { btnOKClick(); });
    resize(860, 360);
}

TfrmListAllAccnts::~TfrmListAllAccnts()
{
    dm_->CloseTables();
}

void TfrmListAllAccnts::btnOKClick()
{
    TDbfTable& t = dm_->tblAccnts;
    if (!dsAccntList_->Guarded([&] { selected_ = t.Eof() ? std::string() : t.GetString("ACCOUNTNO"); }))
        return;
    accept();
}

} // namespace kelro
