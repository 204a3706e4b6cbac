/*
 * Shows one tip at a time in a fixed-layout dialog: TQvTipDialog holds the tip list, the options
 * and the current index, builds a TQvTipDialogFm on the stack in Execute, and picks the first tip
 * from a seed. Next Tip steps through the list and wraps around. The Help and More Tips buttons
 * show help topics through the contexts that Execute attaches to them. When the dialog closes, the
 * check box is copied back into ShowAtStartup, which ShowTipOfTheDay returns to the main window.
 */
#include "shell/tip_of_the_day.h"

#include "platform/help.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <chrono>
#include <random>

namespace kelro {

// Built once on first call and shared by every later call.
const QStringList& BuiltInTips()
{
    static const QStringList tips = {
        "You can run multiple copies of the same calculator? Just click on the calculator's button on the main "
        "form multiple times.",
        "'Undo' cancels all changes since the last press of the 'Calc' button?",
        "'Reset' sets all values to the program's defaults?",
        "The Loan Comparison Advisor will tell you which loan is a better deal for you? A loan with a rate of 8 "
        "3/4% and 3 points or one with a rate of 8 7/8% and 2.5 points.",
        "We would appreciate hearing about what you like and don't like about this program. That way, we can "
        "make it better!",
        "That if you don't like to use the mouse that's OK? You can easily use your keyboard. See the help topic "
        "\"Program Keys (Getting Around)\" for an explanation.",
        "That a calculator's last position can be saved when it is closed? Just make sure that from the "
        "{Options} menu, that {Save Positions} is checked.",
        "That this 'Tips' box could save more than 16,000 tips?",
        "That no software is bug free? However, unlike many other software publishers, we will tell you what "
        "bugs we know about in our software.",
        "That the Help topic \"Feature List\" could be the most important topic?",
        "The AboutBox (see About... under the {Help} menu selection) will show you information about your "
        "computer?",
        "You can press [Alt][W] when 2 or more calculators are displayed and you'll be able to select a "
        "calculator from a list of visible calculators?",
        "You can double click on a field to select that field's value and when you start typing, the current "
        "value will be cleared?",
        "A fixed principal amortization method results in a declining payment amount? The first payment will be "
        "the highest one.",
        "A loan Paid-in-Advance (Origination Date = First Payment Date) will require you to pay less interest "
        "than a loan Paid-in-Arrears?",
        "The best way to move the cursor from one input field to another is to use the [Tab] or [Shift][Tab] "
        "keys? Doing this causes the value to be selected which makes it possible to clear the value just by "
        "typing.",
        "When a drop down combobox (such as those that ask for the payment frequency) is selected, you can "
        "change the value using the up or down arrow keys on your keyboard?",
        "Click on any calculator's 'Copy' button to copy the inputs and results to the clipboard. Then use your "
        "application's paste feature to retrieve the results.",
        "Using a calculator's 'Copy' feature, you could paste the input and results into your email program",
        "The help topic, 'Sample Loan Schedules', includes links to step-by-step instructions for how to create "
        "many different types of amortization schedules",
        "This program supports 'accelerated biweekly' loans. This is a loan where the payments are calculated "
        "at 1/2 the regular monthly amount and they are paid every other week. Using this technique, your loan "
        "will be paid off faster.",
        "Use the 'Future Value' schedule to figure out how much a series of deposits will be worth at some "
        "determined point in the future. This calculator is an excellent retirement planning tool.",
    };
    return tips;
}

namespace {

// A small light bulb, drawn rather than shipped as a picture file.
QPixmap LightBulb()
{
    // 32 by 40 pixels, the size the picture label is given below.
    QPixmap pm(32, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 100, 0), 1.5));
    p.setBrush(QColor(255, 240, 80));
    p.drawEllipse(QRectF(4, 2, 24, 24));
    p.setBrush(QColor(170, 170, 170));
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawRect(QRectF(10, 26, 12, 8));
    p.drawLine(QPointF(10, 29), QPointF(22, 29));
    p.drawLine(QPointF(10, 32), QPointF(22, 32));
    p.setBrush(Qt::darkGray);
    p.drawRect(QRectF(13, 34, 6, 3));
    return pm;
}

} // namespace

// Passes explicit border flags; TShellDialog still removes the minimise and maximise boxes.
TQvTipDialogFm::TQvTipDialogFm(QWidget* parent)
    : TShellDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle("Tip of the Day");
    // Tall enough for the longest tip in full at the narrower width the text takes under the title.
    setFixedSize(410, 250);

    auto* panel = new QFrame(this);
    panel->setObjectName("pnlTip");
    // Fixed geometry throughout: the panel spans x 8 to 297 and y 8 to 215, the buttons sit in a
    // column from x 308 to 402, and the check box sits under the panel at y 222, all within the
    // fixed 410 by 250 size.
    panel->setGeometry(8, 8, 289, 207);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(pal);

    picture_ = new QLabel(panel);
    picture_->setObjectName("imgBulb");
    picture_->setGeometry(10, 10, 32, 40);
    picture_->setPixmap(LightBulb());

    title_ = new QLabel("Did you know...", panel);
    title_->setObjectName("lblTitle");
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    title_->setFont(bold);
    title_->setGeometry(52, 14, 230, 26);

    tip_ = new QLabel(panel);
    tip_->setObjectName("lblTip");
    tip_->setWordWrap(true);
    tip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tip_->setGeometry(10, 56, 270, 144);

    // Each button is 94 by 25, placed 32 pixels below the one above, so they start at y 8, 40, 72
    // and 104.
    auto button = [this](const QString& caption, const char* name, int top) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(308, top, 94, 25);
        return b;
    };
    close_ = button("&Close", "btnClose", 8);
    next_ = button("&Next Tip", "btnNextTip", 40);
    more_ = button("&More Tips...", "btnMoreTips", 72);
    help_ = button("&Help", "btnHelp", 104);
    // Enter closes the dialog rather than stepping to the next tip.
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    // Both buttons read the context that Execute attaches to them, so a button left at 0 has no
    // topic, which is why Execute hides it.
    connect(more_, &QPushButton::clicked, this, [this] { HelpContextClick(more_); });
    connect(help_, &QPushButton::clicked, this, [this] { HelpContextClick(help_); });

    show_ = new QCheckBox("&Show Tips at Startup", this);
    show_->setObjectName("chkShowTips");
    show_->setGeometry(8, 222, 289, 22);
}

void TQvTipDialogFm::HelpContextClick(QPushButton* button)
{
    ShowHelpContext(HelpContextOf(button), this);
}

void TQvTipDialogFm::keyPressEvent(QKeyEvent* event)
{
    // Esc accepts rather than rejects, so Execute returns true just as it does for Close; only the
    // close box gives false.
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    TShellDialog::keyPressEvent(event);
}

TQvTipDialog::TQvTipDialog() = default;
TQvTipDialog::~TQvTipDialog() = default;

// Appends to whatever SetTips gave, so custom tips come first and keep their indexes.
void TQvTipDialog::LoadBuiltInTips()
{
    tips_ += BuiltInTips();
}

void TQvTipDialog::ShowTip()
{
    // Does nothing outside Execute, where no form exists; an empty list shows empty text.
    if (!form_)
        return;
    form_->TipText()->setText(tips_.isEmpty() ? QString() : tips_.at(index_));
}

void TQvTipDialog::NextTip()
{
    if (tips_.isEmpty()) {
        index_ = 0;
    } else {
        // With three tips, index 2 steps to 3, which is out of range, so it wraps to 0.
        index_ = index_ + 1;
        if (index_ >= tips_.size())
            index_ = 0;
    }
    ShowTip();
}

int TQvTipDialog::PickTip(unsigned seed, int count)
{
    // A count of 0 or less gives 0 without drawing, so an empty list never builds a distribution
    // with an upper bound below its lower bound.
    if (count <= 0)
        return 0;
    // The same seed and count always give the same index with a given standard library, which is
    // what a fixed Seed relies on.
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> pick(0, count - 1);
    return pick(generator);
}

bool TQvTipDialog::Execute(QWidget* owner)
{
    // The form lives only for this call; form_ points at it until just before return.
    TQvTipDialogFm form(owner);
    form_ = &form;
    // The tip text starts where the title starts.
    QRect g = form.TipText()->geometry();
    // Example: the title's left edge is 52 and the panel is 289 wide, so the tip text spans x 52
    // to 281, 229 wide.
    g.moveLeft(form.Title()->geometry().left());
    g.setWidth(form.TipText()->parentWidget()->width() - g.left() - 8);
    form.TipText()->setGeometry(g);

    // The form itself carries HelpContext, so F1 on any control without its own context falls back
    // to it as HelpContextOf walks up the parents.
    TShellDialog::SetHelpContext(&form, HelpContext);
    TShellDialog::SetHelpContext(form.HelpButton(), HelpContext);
    TShellDialog::SetHelpContext(form.MoreTipsButton(), MoreTipsContext);
    form.HelpButton()->setVisible(HelpContext != 0);
    form.MoreTipsButton()->setVisible(MoreTipsContext != 0);
    // With More Tips hidden, Help moves up from y 104 into its slot at 72, leaving no gap in the
    // column.
    if (HelpContext != 0 && MoreTipsContext == 0)
        form.HelpButton()->move(form.MoreTipsButton()->pos());

    form.ShowAtStartupBox()->setChecked(ShowAtStartup);
    if (!Caption.isEmpty())
        form.setWindowTitle(Caption);
    if (!TipTitle.isEmpty())
        form.Title()->setText(TipTitle);
    if (!picture_.isNull())
        form.Picture()->setPixmap(picture_);
    QObject::connect(form.NextButton(), &QPushButton::clicked, &form, [this] { NextTip(); });

    // The random pick covers the custom and built-in tips together.
    LoadBuiltInTips();
    if (!tips_.isEmpty()) {
        const unsigned seed =
            Seed ? *Seed
                 : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
        index_ = PickTip(seed, static_cast<int>(tips_.size()));
    }
    ShowTip();

    const int result = form.exec();
    // The check box is read whatever way the dialog closed, so even the close box keeps the user's
    // choice.
    ShowAtStartup = form.ShowAtStartupBox()->isChecked();
    form_ = nullptr;
    return result == QDialog::Accepted;
}

bool ShowTipOfTheDay(QWidget* owner, bool showAtStartup)
{
    // Execute's own result is ignored; only the check box state goes back to the caller.
    TQvTipDialog tips;
    tips.ShowAtStartup = showAtStartup;
    tips.Execute(owner);
    return tips.ShowAtStartup;
}

} // namespace kelro
