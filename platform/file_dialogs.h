#pragma once
// The open and save dialogs of case files. Every request goes through one
// handler, so tests answer the dialogs without a person.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace kelro {

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode Kind = Mode::Open;
    QWidget* Parent = nullptr;
    QStringList Filters;  // Qt form: "Net Present Value (*.npv)", "All files (*.*)"
    QString InitialDir;
    QString DefaultExt;   // without the dot; empty for open dialogs
};

// Returns the chosen file name, or an empty string when the user cancels.
using FileDialogHandler = std::function<QString(const FileDialogRequest&)>;
// Replaces the handler (tests); an empty function restores real dialogs.
// Returns the previous handler.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// Answers dialogs with the given names in turn (an empty name cancels), records
// every request, and restores the previous handler when destroyed. Past the
// last answer every dialog is cancelled.
class ScopedFileDialogAnswers {
public:
    explicit ScopedFileDialogAnswers(QStringList answers);
    ~ScopedFileDialogAnswers();
    ScopedFileDialogAnswers(const ScopedFileDialogAnswers&) = delete;
    ScopedFileDialogAnswers& operator=(const ScopedFileDialogAnswers&) = delete;
    const std::vector<FileDialogRequest>& Requests() const { return requests_; }

private:
    QStringList answers_;
    std::vector<FileDialogRequest> requests_;
    FileDialogHandler previous_;
};

// Open dialog of one kind of case file. ext is cut to its first 3 characters;
// the filters are description with "*." + ext, then all files. Starts in
// initialDir, or the program's folder when it is empty. The file must exist.
// Returns the chosen name, empty on cancel.
QString OpenDataFileDialog(const QString& ext, const QString& description, const QString& initialDir,
                           QWidget* parent = nullptr);

// Save dialog. filter is in the "Description|*.ext|All files (*.*)|*.*"
// form. The chosen name gets defaultExt in place of its extension (or
// appended when it has none) before anything else; when a file of that final
// name exists, the user is asked whether to replace it, and a No returns to the
// dialog. Returns the final name, empty on cancel.
QString SaveDataFileDialog(const QString& defaultExt, const QString& filter, const QString& initialDir,
                           QWidget* parent = nullptr);

// "Description|*.a|All files (*.*)|*.*" -> {"Description (*.a)", "All files (*.*)"}.
QStringList QtFilters(const QString& pipeFilter);
// The name with its extension replaced by ext ("case.txt", "npv" -> "case.npv").
QString ForceExtension(const QString& fileName, const QString& ext);

} // namespace kelro
