#pragma once
// The print manager dialog "  Диспетчер печати" of the report manager: the variants of the
// group (store variants underlined), the printer, the copies and the actions. Variant deletion
// and copying go through the owning manager.
#include "RepoManager.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;

class TzvRepoManagerForm : public QDialog, public IPrintManagerDialog
{
    Q_OBJECT
public:
    explicit TzvRepoManagerForm(TRepoManager *manager, QWidget *parent = nullptr);
    ~TzvRepoManagerForm() override;

    // Shows the state modally and reads it back; the modal result (2 when closed).
    int ShowModal(TPrintManagerState &state) override;
    // Puts the state into the controls / reads the controls into it.
    void LoadState(const TPrintManagerState &state);
    void SaveState(TPrintManagerState &state) const;
    int GetCount() const;

    QTreeWidget *EditCurrentVariant;
    QComboBox *ListPrinters;
    QSpinBox *SpinEditCount;
    QCheckBox *CheckInOnePaper;
    QPushButton *BitBtnPrint;
    QPushButton *BitBtnPreview;
    QPushButton *BitBtnExport;
    QPushButton *BitBtnEdit;
    QPushButton *BitBtnNo;
    QToolButton *BtnStyle;
    QMenu *PopupMenu;
    QAction *N1, *N2, *NEdit, *NDelete, *NCloneReport, *NConverterQR2FR, *NCreateFR, *NCreateXLS, *NCreateQR;

    // Deletes / copies the selected variant (the pop-up's items).
    void DeleteSelected();
    void CloneSelected();
    // Enables the pop-up's items for the selected node (done when the menu opens).
    void UpdatePopup();

private:
    TRepoManager *FManager;
    TPrintManagerState FState;
    TPrintManagerState *FShown = nullptr;
    void fillTree();
    void syncSelection();
};

// The system's printers through Qt's printer information.
class TSystemPrinterCatalogue : public IPrinterCatalogue
{
public:
    QStringList PrinterNames() override;
    QString DefaultPrinterName() override;
};

// Installs the dialog as the report manager's dialog and the system printers as its catalogue.
void InstallPrintManagerWindows();
