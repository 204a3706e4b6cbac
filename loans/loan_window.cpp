#include "loans/loan_window.h"

#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>

#include "engine/core/global_types.h"

namespace kelro {

TLoanWindow::TLoanWindow(std::unique_ptr<TCalcBuffer> buffer, QWidget* owner)
    : TCalcFrame(std::move(buffer), owner)
{
    SetHelpContext(btnCalc, 118);
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnHelp, 18);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetHelpContext(btnClose, 381);
}

QColor TLoanWindow::MarkerColor(bool calculated)
{
    // The stored colours are blue-green-red.
    const uint32_t c = MarkerColors[calculated ? 1 : 0];
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

void TLoanWindow::AddLoanDefaults(int rateContext, bool localRateMask)
{
    QGridLayout* g = LocalDefaultsGrid();
    const std::string rateMask = localRateMask ? LoanRateMask() : DesignRateMask;
    SetHelpContext(AddNumeric(g, 0, "lDefaultRate", "oedDefaultRate", FieldType::Single, rateMask), rateContext);
    SetHelpContext(AddCombo(g, 1, "lDefaultPYR", "cbxDefaultPYR"), 127);
    SetHelpContext(AddCombo(g, 2, "lDefaultCmpPYR", "cbxDefaultCmpPYR"), 13);
    SetHelpContext(AddCombo(g, 3, "lDefaultPmtMthd", "cbxDefaultPmtMthd"), 17);
    SetHelpContext(AddCombo(g, 4, "lDefaultAmortMthd", "cbxDefaultAmortMthd"), 12);
}

void TLoanWindow::FormShow()
{
    const QFontMetrics plain(font());
    const TTransferList record = Buffer().MainRecord();
    for (const TTransferSlot& slot : record.Slots()) {
        auto* label = findChild<QLabel*>(QString::fromStdString(slot.Control));
        // Only the captions of fields; the hint and result lines span the
        // panel and size themselves.
        if (slot.Kind != SlotKind::Label || !label || !label->buddy())
            continue;
        // What the label shows: the accelerator gone, "&&" as one "&".
        QString shown = QString::fromStdString(*static_cast<const std::string*>(slot.Field));
        shown.replace("&&", "\x01").remove('&').replace("\x01", "&");
        label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(shown) + 8);
        label->buddy()->setMinimumWidth(plain.horizontalAdvance("$999,999,999.99") + 16);
    }
    TCalcFrame::FormShow();
}

QLabel* TLoanWindow::AddMarker(int row, const char* name)
{
    auto* marker = new QLabel("*", InputGrid()->parentWidget());
    marker->setObjectName(name);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setBold(true);
    marker->setFont(f);
    InputGrid()->addWidget(marker, row, 2);
    return marker;
}

QLabel* TLoanWindow::AddHint(int row, const char* name, const QString& text)
{
    auto* hint = new QLabel(text, InputGrid()->parentWidget());
    hint->setObjectName(name);
    hint->setAlignment(Qt::AlignCenter);
    QFont f = hint->font();
    f.setBold(true);
    f.setItalic(true);
    hint->setFont(f);
    InputGrid()->addWidget(hint, row, 0, 1, 3);
    return hint;
}

void TLoanWindow::ShowMarker(std::initializer_list<QLabel*> markers, QLabel* shown, bool calculated)
{
    for (QLabel* m : markers)
        m->setVisible(m == shown);
    if (shown) {
        QPalette p = shown->palette();
        p.setColor(QPalette::WindowText, MarkerColor(calculated));
        shown->setPalette(p);
    }
}

} // namespace kelro
