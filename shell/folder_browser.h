#pragma once
// Choosing a folder: the platform's folder browser, and the database location
// dialog that refuses a folder without the accounts table.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

namespace kelro {

// Shows a folder browser starting at startFolder with the given caption.
// selectionChanged (may be empty) hears every folder the user moves to.
// Returns the confirmed folder, nullopt when cancelled.
using FolderBrowserHandler = std::function<std::optional<QString>(
    QWidget* parent, const QString& caption, const QString& startFolder,
    const std::function<void(const QString&)>& selectionChanged)>;
std::optional<QString> BrowseForFolder(QWidget* parent, const QString& caption, const QString& startFolder,
                                       const std::function<void(const QString&)>& selectionChanged = {});
// Replaces the browser (tests); an empty function restores the real one.
// Returns the previous handler.
FolderBrowserHandler SetFolderBrowserHandler(FolderBrowserHandler handler);

inline constexpr const char* AccountsTableFile = "accnts.dbf";

// The text of the error shown for a folder without the accounts table.
QString NotADatabasePathText(const QString& path);
// Whether folder holds the accounts table (its name matched without regard
// to case, as the database opens its tables).
bool HoldsAccountsTable(const QString& folder);

// Why a folder that holds the accounts table is still no database the
// program can use (a file under a table's name that is no table of it, say),
// empty when it is one. It looks without writing anything. Set by the loan
// database; without it the accounts table's name is enough. Returns the
// previous check.
using DatabaseFolderCheck = std::function<QString(const QString& folder)>;
DatabaseFolderCheck SetDatabaseFolderCheck(DatabaseFolderCheck check);

// A folder whose database was left in the middle of a step that only
// opening it finishes (an upgrade stopped while it switched the tables, so
// the accounts table may be under another name for the moment): finishes
// that step and returns what the user is told of it; none when the folder
// holds no such step. Raises, with the reason, when it cannot be finished.
// Set by the loan database; tried before the folder is judged. Returns the
// previous one.
using DatabaseFolderFinish = std::function<std::optional<QString>(const QString& folder)>;
DatabaseFolderFinish SetDatabaseFolderFinish(DatabaseFolderFinish finish);

class TfrmPathBrowser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPathBrowser(QWidget* owner = nullptr);

    void SetPath(const QString& path);
    QString GetPath() const;
    QLineEdit* PathField() const { return oedPath2Database_; }

    void SpeedButton1Click();
    // True when the dialog may close with OK: a step the folder's database
    // was left in is finished (and the user told), the folder holds the
    // accounts table, and the database check finds nothing against it;
    // otherwise the error box is shown and the dialog stays.
    bool FormCloseQuery();

    void accept() override;

private:
    QLineEdit* oedPath2Database_;
};

} // namespace kelro
