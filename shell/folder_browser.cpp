#include "shell/folder_browser.h"

#include "platform/message_box.h"
#include "shell/application_error.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelro {

namespace {

FolderBrowserHandler& Handler()
{
    static FolderBrowserHandler handler;
    return handler;
}

DatabaseFolderCheck& FolderCheck()
{
    static DatabaseFolderCheck check;
    return check;
}

DatabaseFolderFinish& FolderFinish()
{
    static DatabaseFolderFinish finish;
    return finish;
}

std::optional<QString> SystemBrowser(QWidget* parent, const QString& caption, const QString& startFolder,
                                     const std::function<void(const QString&)>& selectionChanged)
{
    QFileDialog dialog(parent, caption, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Our own dialog, so every change of the selected folder can be followed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (selectionChanged) {
        QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [selectionChanged](const QString& path) {
            if (QFileInfo(path).isDir())
                selectionChanged(QDir::toNativeSeparators(path));
        });
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                         [selectionChanged](const QString& path) { selectionChanged(QDir::toNativeSeparators(path)); });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

} // namespace

std::optional<QString> BrowseForFolder(QWidget* parent, const QString& caption, const QString& startFolder,
                                       const std::function<void(const QString&)>& selectionChanged)
{
    if (Handler())
        return Handler()(parent, caption, startFolder, selectionChanged);
    return SystemBrowser(parent, caption, startFolder, selectionChanged);
}

FolderBrowserHandler SetFolderBrowserHandler(FolderBrowserHandler handler)
{
    FolderBrowserHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

DatabaseFolderCheck SetDatabaseFolderCheck(DatabaseFolderCheck check)
{
    DatabaseFolderCheck previous = std::move(FolderCheck());
    FolderCheck() = std::move(check);
    return previous;
}

DatabaseFolderFinish SetDatabaseFolderFinish(DatabaseFolderFinish finish)
{
    DatabaseFolderFinish previous = std::move(FolderFinish());
    FolderFinish() = std::move(finish);
    return previous;
}

QString NotADatabasePathText(const QString& path)
{
    return "'" + path + "' is not a path to \n\nthe valid database file '" + AccountsTableFile + "'.";
}

bool HoldsAccountsTable(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    const QStringList found =
        dir.entryList({AccountsTableFile}, QDir::Files | QDir::Readable | QDir::Hidden | QDir::System,
                      QDir::NoSort);
    // entryList matches name filters without regard to case by default.
    return !found.isEmpty();
}

TfrmPathBrowser::TfrmPathBrowser(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmPathBrowser");
    setWindowTitle("Database Location");
    setFixedSize(420, 110);

    auto* top = new QVBoxLayout(this);
    auto* caption = new QLabel("Path to DBF files:", this);
    caption->setObjectName("lblPath");
    top->addWidget(caption);
    auto* row = new QHBoxLayout;
    oedPath2Database_ = new QLineEdit(this);
    oedPath2Database_->setObjectName("oedPath2Database");
    oedPath2Database_->setMaxLength(128);
    caption->setBuddy(oedPath2Database_);
    row->addWidget(oedPath2Database_, 1);
    auto* browse = new QToolButton(this);
    browse->setObjectName("SpeedButton1");
    browse->setText("...");
    browse->setToolTip("Browse for the folder");
    row->addWidget(browse);
    top->addLayout(row);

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

    connect(browse, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(ok, &QPushButton::clicked, this, &TfrmPathBrowser::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPathBrowser::SetPath(const QString& path)
{
    if (oedPath2Database_->text() != path)
        oedPath2Database_->setText(path.left(oedPath2Database_->maxLength()));
}

QString TfrmPathBrowser::GetPath() const
{
    return oedPath2Database_->text();
}

void TfrmPathBrowser::SpeedButton1Click()
{
    // Every folder the user moves to lands in the field at once, so the
    // field keeps the last one even when the browser is cancelled.
    const auto chosen = BrowseForFolder(this, "Location of Kelvaro!'s DBF & NSX files.", GetPath(),
                                        [this](const QString& folder) { SetPath(folder); });
    if (chosen)
        SetPath(*chosen);
}

bool TfrmPathBrowser::FormCloseQuery()
{
    QString text, told;
    try {
        // A database stopped half way through a switch of its tables has
        // them under other names for the moment: it is put right first, as
        // opening it would, and then judged as it is.
        if (FolderFinish() && !GetPath().isEmpty()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            struct Restore {
                ~Restore() { QApplication::restoreOverrideCursor(); }
            } restore;
            told = FolderFinish()(GetPath()).value_or(QString());
        }
        if (!HoldsAccountsTable(GetPath())) {
            text = NotADatabasePathText(GetPath());
        } else if (FolderCheck()) {
            // A file that only bears the table's name is refused here, before
            // the database is ever opened (and anything written) in the folder.
            // The folder holds the file: what is wrong with it is said alone.
            text = FolderCheck()(GetPath());
        }
    } catch (const std::exception& e) {
        text = QString::fromStdString(e.what());
    }
    if (!told.isEmpty())
        ShowMessage(MessageRequest{this, ApplicationTitle, told, MsgIcon::Information, MsgButtons::Ok});
    if (text.isEmpty())
        return true;
    ShowMessage(MessageRequest{this, ApplicationTitle, text, MsgIcon::Error, MsgButtons::Ok});
    return false;
}

void TfrmPathBrowser::accept()
{
    // Cancel, Esc and the close box go through reject() and are never held.
    if (FormCloseQuery())
        QDialog::accept();
}

} // namespace kelro
