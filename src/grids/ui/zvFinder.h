#pragma once
// Find in grid: the finder puts "Поиск в таблице" (Ctrl+F) on the grid's popup menu and opens
// the modeless search dialog, which searches the grid's rows cell by cell.
#include "GridPopup.h"
#include "zvDBGridControl.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
class TzvFindDialogForm;

class TzvFinderMenuItem : public TzvCommonGridMenuItem
{
    Q_OBJECT
public:
    using TzvCommonGridMenuItem::TzvCommonGridMenuItem;
};

class TzvFinderPopupMenu : public TzvCommonGridPopupMenu
{
    Q_OBJECT
public:
    using TzvCommonGridPopupMenu::TzvCommonGridPopupMenu;
};

class TzvFinder : public TzvGridTool
{
    Q_OBJECT
public:
    explicit TzvFinder(QObject *AOwner);
    ~TzvFinder() override;

    // Opens the dialog for the grid; a missing grid, source or dataset, or a closed dataset,
    // is shown as an error alert.
    void Execute();
    TzvFindDialogForm *Dialog() const { return FDialog; }
    TDBGridOptions OldOptions = 0;

protected:
    TzvCommonGridPopupMenu *CreateOwnMenu(QWidget *parent) override;
    TzvCommonGridMenuItem *CreateSeparator() override;
    void AddItems(QMenu *menu) override;
    bool GridToolAddsItems(TzvDBGrid *grid) const override;

private:
    friend class TzvFindDialogForm;
    QPointer<TzvFindDialogForm> FDialog;
};

class TzvFindDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TzvFindDialogForm(QWidget *Aowner = nullptr);
    ~TzvFindDialogForm() override;

    void SetFinder(TzvFinder *finder) { Finder = finder; }
    TzvFinder *GetFinder() const { return Finder; }
    bool InExecProc() const { return FInExecProc; }
    bool CheckDataActive() const;

    // Handlers
    void EditTextChange();
    void BitBtnFindClick();
    void BitBtnCloseClick();

    QLabel *LabTextCap;
    QLineEdit *EditText;
    QPushButton *BitBtnFind;
    QPushButton *BitBtnClose;
    QCheckBox *CheckWholeWordsOnly;
    QCheckBox *CheckMatchCase;
    QGroupBox *EditDirection;
    QRadioButton *DirectionUp;
    QRadioButton *DirectionDown;
    QCheckBox *CheckOneColumn;
    QLabel *LabRecno;
    QLabel *LabCnt;
    QLabel *LabTM;

    bool NeedDestroy = false;
    bool NeedStop = false;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    bool FInExecProc = false;
    bool FCloseAfterSearch = false;
    bool FDestroying = false;
    QPointer<TzvFinder> Finder;
    void setInputsEnabled(bool on);
    void clearProgress();
    void finishSearch();
};
