#include "shell/loan_frame.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>

#include "engine/core/global_types.h"

namespace kelro {

TLoanFrame::TLoanFrame(std::unique_ptr<TCalcBuffer> buffer, QWidget* owner)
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

QColor TLoanFrame::MarkerColor(bool calculated)
{
    // The stored colours are blue-green-red.
    const uint32_t c = MarkerColors[calculated ? 1 : 0];
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

void TLoanFrame::FormShow()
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

QLabel* TLoanFrame::AddMarker(int row, const char* name)
{
    auto* marker = new QLabel("*", InputGrid()->parentWidget());
    marker->setObjectName(name);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setBold(true);
    marker->setFont(f);
    InputGrid()->addWidget(marker, row, 2);
    return marker;
}

void TLoanFrame::ShowMarker(std::initializer_list<QLabel*> markers, QLabel* shown, bool calculated)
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
