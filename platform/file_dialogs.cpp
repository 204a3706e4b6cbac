#include "platform/file_dialogs.h"

#include "platform/message_box.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace kelro {

namespace {

QString RealDialog(const FileDialogRequest& r)
{
    QFileDialog dialog(r.Parent);
    dialog.setNameFilters(r.Filters);
    dialog.setDirectory(r.InitialDir);
    if (r.Kind == FileDialogRequest::Mode::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The overwrite question is asked after the extension is forced.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

FileDialogHandler& Handler()
{
    static FileDialogHandler handler;
    return handler;
}

QString Ask(const FileDialogRequest& r)
{
    return Handler() ? Handler()(r) : RealDialog(r);
}

QString StartFolder(const QString& initialDir)
{
    return initialDir.isEmpty() ? QCoreApplication::applicationDirPath() : initialDir;
}

} // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    FileDialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

ScopedFileDialogAnswers::ScopedFileDialogAnswers(QStringList answers) : answers_(std::move(answers))
{
    previous_ = SetFileDialogHandler([this](const FileDialogRequest& r) {
        requests_.push_back(r);
        return answers_.isEmpty() ? QString() : answers_.takeFirst();
    });
}

ScopedFileDialogAnswers::~ScopedFileDialogAnswers() { SetFileDialogHandler(std::move(previous_)); }

QStringList QtFilters(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = QString(parts[i + 1]).replace(';', ' ').trimmed();
        // A description that already shows its patterns is kept as it is.
        out << (description.contains('(') ? description : description + " (" + patterns + ")");
    }
    return out;
}

QString ForceExtension(const QString& fileName, const QString& ext)
{
    QString e = ext;
    while (e.startsWith('.')) e.remove(0, 1);
    const qsizetype slash = fileName.lastIndexOf('/');
    const qsizetype dot = fileName.lastIndexOf('.');
    // A dot that starts the name or lies in a folder name is not an extension.
    if (dot > slash + 1) return fileName.left(dot + 1) + e;
    return fileName + "." + e;
}

QString OpenDataFileDialog(const QString& ext, const QString& description, const QString& initialDir,
                           QWidget* parent)
{
    const QString e = ext.left(3);
    FileDialogRequest r;
    r.Kind = FileDialogRequest::Mode::Open;
    r.Parent = parent;
    r.Filters = QtFilters(description + "|*." + e + "|All files (*.*)|*.*");
    r.InitialDir = StartFolder(initialDir);
    return Ask(r);
}

QString SaveDataFileDialog(const QString& defaultExt, const QString& filter, const QString& initialDir,
                           QWidget* parent)
{
    FileDialogRequest r;
    r.Kind = FileDialogRequest::Mode::Save;
    r.Parent = parent;
    r.Filters = QtFilters(filter);
    r.InitialDir = StartFolder(initialDir);
    r.DefaultExt = defaultExt;
    for (;;) {
        const QString chosen = Ask(r);
        if (chosen.isEmpty()) return QString();
        const QString name = ForceExtension(chosen, defaultExt);
        if (!QFileInfo::exists(name)) return name;
        MessageRequest m;
        m.Parent = parent;
        m.Caption = "Confirm Save As";
        m.Text = QFileInfo(name).fileName() + " already exists.\nDo you want to replace it?";
        m.Icon = MsgIcon::Warning;
        m.Buttons = MsgButtons::YesNo;
        if (ShowMessage(m) == MsgResult::Yes) return name;
        r.InitialDir = QFileInfo(name).absolutePath();
    }
}

} // namespace kelro
