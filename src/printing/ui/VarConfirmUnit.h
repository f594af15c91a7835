#pragma once
// The variant dialog "  Диспетчер печати" of the layout editor's own run (TRepoEdit::DoReport):
// the variants of the report, the printer, the copies and "на 1 листе"; results 1 print,
// 6 preview, 4 edit, 2 cancel. A second open dialog sits one small caption lower. Its pop-up's
// "Удалить" and "Создать новый отчет QR" are shown disabled.
#include "RepoEdit.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;

class TVarConfirmForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVarConfirmForm(TRepoEdit *edit, QWidget *parent = nullptr);
    ~TVarConfirmForm() override;

    void LoadState(const TVarConfirmState &state);
    void SaveState(TVarConfirmState &state) const;
    int GetCount() const;

    QTreeWidget *EditCurrentVariant;
    QComboBox *ListPrinters;
    QSpinBox *SpinEditCount;
    QCheckBox *CheckInOnePaper;
    QToolButton *BtnStyle;
    QPushButton *BitBtnPrint, *BitBtnPreview, *BitBtnEdit, *BitBtnNo;
    QMenu *PopupMenu;
    QAction *N1, *N2, *NEdit, *NDelete, *NCreateQR;

private:
    TRepoEdit *FEdit;
};

// The height a dialog moves down for each open dialog of its class (a small caption).
int SmallCaptionHeight(const QWidget *w);

// Installs the dialog as TRepoEdit's variant dialog.
void InstallVarConfirmDialog();
