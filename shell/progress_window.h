#pragma once
// The progress window over loan database maintenance: packing the tables and
// rebuilding their indexes, with a bar the database moves as it works.
//
// The database reports through a callback of percentages (0..100); the
// window repaints the bar at once, so progress shows while the work runs on
// the GUI thread. While work runs, OK and the close box are disabled.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelro {

// Progress of the work in percent; the database calls it as it goes.
using TProgressReport = std::function<void(int percent)>;
// One piece of maintenance work; it may raise, and the error reaches the
// caller of PackTables / CreateIndexes.
using TProgressTask = std::function<void(const TProgressReport& report)>;

// What the database offers the window: its two maintenance steps.
struct TDatabaseMaintenance {
    TProgressTask PackTables;
    TProgressTask CreateIndexes;
};

class TfrmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgress(TDatabaseMaintenance database, QWidget* owner = nullptr);

    QProgressBar* Bar() const { return bar_; }
    QLabel* Label() const { return label_; }
    QPushButton* OkButton() const { return ok_; }
    bool Running() const { return running_; }

    // "Packing..." then "Finished"; "Creating indicies..." then "Finished".
    // A step that fails hides the window before its error reaches the
    // caller, who shows it.
    void PackTables();
    void CreateIndexes();
    // Sets the bar (clamped to 0..100) and lets it repaint.
    void SetProgress(int percent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Run(const QString& label, const TProgressTask& task);

    TDatabaseMaintenance database_;
    QProgressBar* bar_;
    QLabel* label_;
    QPushButton* ok_;
    bool running_ = false;
};

// Where the first-run maintenance finds the database's steps for a folder;
// the loan database sets it. Until it is set the first run does nothing.
using DatabaseMaintenanceProvider = std::function<TDatabaseMaintenance(const QString& databaseFolder)>;
void SetDatabaseMaintenanceProvider(DatabaseMaintenanceProvider provider);
bool HasDatabaseMaintenanceProvider();
// The provider's steps for a folder (empty steps when none is set).
TDatabaseMaintenance DatabaseMaintenanceFor(const QString& databaseFolder);

// First-run maintenance: the progress window, modeless and on top, packs the
// tables of the database folder, then rebuilds their indexes, then goes.
// Errors reach the caller.
void RunDatabaseMaintenance(QWidget* owner, const TDatabaseMaintenance& database);

} // namespace kelro
