#pragma once
// Tip of the day: one of a list of short hints, picked at random, stepped
// through with "Next Tip", and the user's choice whether it shows at start.
#include "shell/shell_dialog.h"

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kelro {

// The built-in tips, in their order.
const QStringList& BuiltInTips();

class TQvTipDialogFm;

class TQvTipDialog {
public:
    TQvTipDialog();
    ~TQvTipDialog();
    TQvTipDialog(const TQvTipDialog&) = delete;
    TQvTipDialog& operator=(const TQvTipDialog&) = delete;

    // Empty: the form keeps its own caption / title.
    QString Caption;
    QString TipTitle;
    // Help contexts; 0 hides the matching button.
    int HelpContext = 0;
    int MoreTipsContext = 0;
    bool ShowAtStartup = true;
    // Seed of the random first tip; none means the clock.
    std::optional<unsigned> Seed;

    void SetTips(const QStringList& tips) { tips_ = tips; }
    const QStringList& Tips() const { return tips_; }
    void SetPicture(const QPixmap& picture) { picture_ = picture; }
    int TipIndex() const { return index_; }

    // Shows the dialog modally (the built-in tips are appended to Tips
    // first); afterwards ShowAtStartup holds the check box. True when closed
    // with Close.
    bool Execute(QWidget* owner = nullptr);

    // The first tip's index for a seed among count tips.
    static int PickTip(unsigned seed, int count);
    // Steps to the next tip, back to the first after the last.
    void NextTip();
    // The form while Execute runs (tests reach it through this).
    TQvTipDialogFm* Form() const { return form_; }

private:
    void LoadBuiltInTips();
    void ShowTip();

    QStringList tips_;
    QPixmap picture_;
    int index_ = 0;
    TQvTipDialogFm* form_ = nullptr;
};

class TQvTipDialogFm : public TShellDialog {
    Q_OBJECT
public:
    explicit TQvTipDialogFm(QWidget* parent = nullptr);

    QLabel* Picture() const { return picture_; }
    QLabel* Title() const { return title_; }
    QLabel* TipText() const { return tip_; }
    QPushButton* CloseButton() const { return close_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* MoreTipsButton() const { return more_; }
    QPushButton* HelpButton() const { return help_; }
    QCheckBox* ShowAtStartupBox() const { return show_; }

    // "More Tips..." and "Help" show the topic of their own help context.
    void HelpContextClick(QPushButton* button);

protected:
    // Esc is "Close", which closes with OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* picture_;
    QLabel* title_;
    QLabel* tip_;
    QPushButton* close_;
    QPushButton* next_;
    QPushButton* more_;
    QPushButton* help_;
    QCheckBox* show_;
};

// The main window's use: the dialog with show-at-start-up preset; returns the
// state of its check box.
bool ShowTipOfTheDay(QWidget* owner, bool showAtStartup);

} // namespace kelro
