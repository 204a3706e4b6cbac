#pragma once
// The Net Worth Calculator window: assets and liabilities on two pages, a
// button that switches between them, two pages on which the user renames
// the 35 items, the statement report with its preview, case files (.nwt)
// and files of item names (.nwp).
#include <QString>
#include <vector>

#include "business/net_worth_buffer.h"
#include "shell/calc_frame.h"

class QAction;
class QLabel;
class QMenuBar;

namespace kelro {

class TcalcNetWorth : public TCalcFrame {
    Q_OBJECT
public:
    explicit TcalcNetWorth(QWidget* owner = nullptr);
    TbufNetWorth& Buf() const { return static_cast<TbufNetWorth&>(Buffer()); }

    QWidget* pgAssets = nullptr; // the frame's Calculator page
    QWidget* pgLiabilities = nullptr;
    QWidget* pgAssetPrompts = nullptr;
    QWidget* pgLiabilityPrompts = nullptr;
    QPushButton* btnToggleInputPages = nullptr;
    QPushButton* btnFileBrowse = nullptr;
    QMenuBar* MainMenu = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuLoad = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuAssetsPrompts = nullptr;
    QAction* mnuLiabilitiesPrompts = nullptr;

    // Set by any edit of a name and by loading a file of names; leaving a
    // prompt page then asks whether the names should be used.
    bool PromptsChanged() const { return promptsChanged_; }

    void btnCalcClick() override;
    void btnPrintClick() override;
    void btnCopyClick() override;
    void btnSaveClick() override;
    void btnLoadClick() override;
    void btnHelpClick() override;
    void PageControl1Change(int index) override;
    void btnToggleInputPagesClick();
    void btnFileBrowseClick();

protected:
    void FormShow() override;
    void EnableOptionGroups() override;
    void TransferFromForm() override;

private:
    // A group box of items: each name beside its amount field, or on the
    // prompt pages beside its name field.
    QWidget* Group(const char* title, const std::vector<size_t>& items, bool prompts);
    QLabel* TotalDisplay(const char* name);
    void Leaving(int index);
    void Entering(int index);
    void EnablePageButtons();
    void PromptsToBuffer();
    void PromptsToForm();
    bool OnPromptPage() const;
    bool OnInputPage() const;
    void CalcOnLeavingAmount();

    int previous_ = 0;
    int toggleState_ = 0; // 0 after Assets was entered, 1 after Liabilities
    bool promptsChanged_ = false;
    bool transferring_ = false;
};

namespace net_worth_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace net_worth_calc

} // namespace kelro
