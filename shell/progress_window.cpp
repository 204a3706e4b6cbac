#include "shell/progress_window.h"

#include "shell/settings_store.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

namespace kelro {

namespace {

DatabaseMaintenanceProvider& Provider()
{
    static DatabaseMaintenanceProvider provider;
    return provider;
}

} // namespace

TfrmProgress::TfrmProgress(TDatabaseMaintenance database, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      database_(std::move(database))
{
    setObjectName("frmProgress");
    setWindowTitle("Progress...");
    setFixedSize(300, 120);

    auto* top = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    auto* column = new QVBoxLayout(panel);
    bar_ = new QProgressBar(panel);
    bar_->setObjectName("ProgressBar1");
    bar_->setRange(0, 100);
    bar_->setValue(0);
    column->addWidget(bar_);
    label_ = new QLabel(panel);
    label_->setObjectName("lblStatus");
    label_->setAlignment(Qt::AlignCenter);
    column->addWidget(label_);
    top->addWidget(panel);

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("btnOK");
    top->addWidget(ok_, 0, Qt::AlignHCenter);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (!running_)
            hide();
    });
}

void TfrmProgress::SetProgress(int percent)
{
    bar_->setValue(std::clamp(percent, 0, 100));
    // The work runs on this thread: let the bar repaint now, but take no
    // input that could start something else meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmProgress::Run(const QString& label, const TProgressTask& task)
{
    label_->setText(label);
    bar_->setValue(0);
    running_ = true;
    ok_->setEnabled(false);
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    if (visible)
        show();  // changing the flags hides a window; show it again
    // OK and the close box come back however the work ends.
    struct Restore {
        TfrmProgress* w;
        ~Restore()
        {
            w->running_ = false;
            w->ok_->setEnabled(true);
            const bool visible = w->isVisible();
            w->setWindowFlag(Qt::WindowCloseButtonHint, true);
            if (visible)
                w->show();
        }
    } restore{this};
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        if (task)
            task([this](int percent) { SetProgress(percent); });
    } catch (...) {
        // The error is the caller's to show: the window goes first, so no
        // bar stands over the message as if the work still ran.
        label_->clear();
        hide();
        throw;
    }
    label_->setText("Finished");
}

void TfrmProgress::PackTables()
{
    Run("Packing...", database_.PackTables);
}

void TfrmProgress::CreateIndexes()
{
    Run("Creating indicies...", database_.CreateIndexes);
}

void TfrmProgress::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window; its creator frees it.
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmProgress::keyPressEvent(QKeyEvent* event)
{
    if (running_ && event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void SetDatabaseMaintenanceProvider(DatabaseMaintenanceProvider provider)
{
    Provider() = std::move(provider);
}

bool HasDatabaseMaintenanceProvider()
{
    return bool(Provider());
}

TDatabaseMaintenance DatabaseMaintenanceFor(const QString& databaseFolder)
{
    return Provider() ? Provider()(databaseFolder) : TDatabaseMaintenance{};
}

void RunDatabaseMaintenance(QWidget* owner, const TDatabaseMaintenance& database)
{
    // Without owner, centred over the main window, shown modeless.
    auto window = std::make_unique<TfrmProgress>(database, nullptr);
    if (owner) {
        const QRect o = owner->frameGeometry();
        window->move(o.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    window->PackTables();
    window->CreateIndexes();
}

} // namespace kelro
