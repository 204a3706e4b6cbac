#pragma once
// Data-aware controls over the dBASE views of platform/dbf: a data source
// that tells its controls when its view moved or changed, text fields bound
// to one field of the view's current row, a navigator bar, and a read-only
// grid over a table model of the view's rows.
//
// The views are plain C++ and announce nothing: whoever moves or writes one
// calls NotifyChanged on its source, which passes the news on to the sources
// of its detail views (master-detail), so every control reads again.
//
//   TDataSource accounts(dm.tblAccnts);
//   auto* name = new TDbEdit("dbeLastName", box);
//   name->SetDataField(&accounts, "LASTNAME");
//   auto* nav = new TDbNavigator("navAccounts", page);
//   nav->SetDataSource(&accounts);
//   nav->BeforeAction = [](TNavigateBtn b) { return b != TNavigateBtn::Delete; };
//
// Errors of the views never leave a Qt slot: they go to the source's
// ErrorHandler (a message box unless replaced).
#include <QAbstractTableModel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/dbf_table.h"

class QToolButton;

namespace kelro {

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(TDbfTable& table, QObject* parent = nullptr);
    TDbfTable& DataSet() const { return table_; }

    // Sources whose views follow this one's current row.
    void AddDetail(TDataSource* detail);
    // The view moved or changed: its controls, and those of its details,
    // read it again.
    void NotifyChanged();
    // The view is open and edits or inserts a row.
    bool Editing() const;
    // The view is open and has a current row (or one being inserted).
    bool HasRow() const;

    // Shows the error of an action a control ran on the view.
    std::function<void(const std::exception&)> ErrorHandler;
    // Runs action; an error goes to ErrorHandler. False when it failed.
    bool Guarded(const std::function<void()>& action);
    // Shows an error as Guarded does.
    void ShowError(const std::exception& error);

signals:
    void DataChanged();

private:
    TDbfTable& table_;
    std::vector<QPointer<TDataSource>> details_;
};

// A text field showing one field of the current row. Typing puts the view
// into edit mode and writes the field at once; the row is posted by the
// navigator, by moving, or by whoever owns the view. Without a current row
// the field is empty and read-only. A letter the table's code page cannot
// hold is refused as it is typed, and so is a control character typed or
// pasted (one the row held already stays): the field keeps what it held,
// and the source's error handler is told, naming the field by its label.
class TDbEdit : public QLineEdit {
    Q_OBJECT
public:
    using Formatter = std::function<QString(const TDbfRecord&)>;

    explicit TDbEdit(const QString& name, QWidget* parent = nullptr);

    // Binds the field; its width limits the text when the view is open.
    void SetDataField(TDataSource* source, std::string field);
    // A field that only shows: display gives its text (money, dates ...).
    void SetDisplay(Formatter display);
    const std::string& DataField() const { return field_; }
    TDataSource* DataSource() const { return source_; }
    // Reads the field again.
    void ReadField();
    // What the user calls the field: its label's text, else the table's
    // field name.
    QString Caption() const;

private:
    void UserEdited(const QString& text);

    QPointer<TDataSource> source_;
    std::string field_;
    Formatter display_;
    // The text the row held when the field last read it.
    QString read_;
    bool writing_ = false;
};

enum class TNavigateBtn { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
inline constexpr int NavigateBtnCount = 10;

// The bar of ten buttons that moves through a view and edits its rows, of
// which the chosen ones are shown. Edit, Post and Cancel may act on another
// source's view (the loan behind a link, say).
class TDbNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDbNavigator(const QString& name, QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source);
    void SetEditSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }
    void SetVisibleButtons(std::initializer_list<TNavigateBtn> buttons);
    // Ten hints in button order, also for buttons not shown.
    void SetHints(const QStringList& hints);
    QToolButton* Button(TNavigateBtn button) const { return buttons_[size_t(button)]; }

    // Asked before every action; false refuses it.
    std::function<bool(TNavigateBtn)> BeforeAction;
    // Told after every action that ran.
    std::function<void(TNavigateBtn)> AfterAction;

    // What a click on the button does.
    void BtnClick(TNavigateBtn button);
    // Enables the buttons for where the view stands.
    void UpdateButtons();

private:
    TDataSource* Editor() const { return editSource_ ? editSource_.data() : source_.data(); }

    QPointer<TDataSource> source_;
    QPointer<TDataSource> editSource_;
    std::array<QToolButton*, NavigateBtnCount> buttons_{};
};

// One column of a grid: the field, its heading and how a row shows it
// (the field's text when no display is given).
struct TDbGridColumn {
    std::string Field;
    QString Caption;
    TDbEdit::Formatter Display;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int Width = 0;
};

// The rows a view shows (range and query applied), in its order, read
// straight from the table's records; Reload takes the rows again.
class TDbfTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TDbfTableModel(TDbfTable& table, std::vector<TDbGridColumn> columns, QObject* parent = nullptr);

    void Reload();
    // Record number (from 1) of a row, 0 for none; row of a record, -1 for none.
    uint32_t RecNoAt(int row) const;
    int RowOf(uint32_t recNo) const;
    const std::vector<TDbGridColumn>& Columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TDbfTable& table_;
    std::vector<TDbGridColumn> columns_;
    std::vector<uint32_t> rows_;
};

// A read-only grid of whole rows over a source: it shows the view's rows,
// marks the current one, and choosing a row makes it the view's current row.
class TDbGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDbGrid(const QString& name, QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source, std::vector<TDbGridColumn> columns);
    TDbfTableModel* Model() const { return model_; }
    // Reloads the rows and selects the view's current row.
    void ReadRows();

private:
    void RowChosen(int row);

    QPointer<TDataSource> source_;
    TDbfTableModel* model_ = nullptr;
    bool following_ = false;
};

} // namespace kelro
