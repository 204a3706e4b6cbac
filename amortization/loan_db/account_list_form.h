#pragma once
// "All Accounts": every account of the loan database in account-number
// order, to pick one. It opens the database for itself and closes it again.
#include <QDialog>
#include <memory>
#include <string>

#include "amortization/loan_db/amort_dm.h"

class QPushButton;

namespace kelro {

class TDataSource;
class TDbGrid;

class TfrmListAllAccnts : public QDialog {
    Q_OBJECT
public:
    // Raises what opening the tables raises; dm (for tests) replaces the
    // data module on the "Database" setting.
    explicit TfrmListAllAccnts(QWidget* owner = nullptr, std::unique_ptr<TdmAmort> dm = {});
    ~TfrmListAllAccnts() override;

    // The account number of the row chosen with OK.
    const std::string& SelectedAccount() const { return selected_; }
    TDbGrid* Grid() const { return grid_; }

    void btnOKClick();

private:
    std::unique_ptr<TdmAmort> dm_;
    TDataSource* dsAccntList_ = nullptr;
    TDbGrid* grid_ = nullptr;
    std::string selected_;
};

} // namespace kelro
