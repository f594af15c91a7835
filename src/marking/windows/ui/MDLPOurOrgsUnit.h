#pragma once
// "МДЛП - наши организации": our head organisations with an identity at the marking service;
// administrators add, change and clear identities; anyone checks the connection. The edit
// dialog "Наша организация" validates the identity before it closes.
#include "MdlpOurOrgs.h"
#include "MemDataSet.h"

#include <QDialog>
#include <QWidget>

class DataSource;
class QAction;
class QLineEdit;
class QPushButton;
class QToolBar;
class TzvComboEdit;
class TzvDBGrid;

class TEditMDLPOurOrgsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditMDLPOurOrgsForm(QWidget *parent = nullptr);

    MdlpOrgIdentity Identity() const;
    void SetIdentity(const MdlpOrgIdentity &I);
    // "Принять": trims the UUID fields, warns of the first failing check or closes with OK.
    void Button1Click();

    TzvComboEdit *EditOrg = nullptr;
    QLineEdit *EditSYS_ID = nullptr, *EditSTORAGE_ID = nullptr, *EditClient_ID = nullptr, *EditClient_SECRET = nullptr,
              *EditMDLPThumbPrintDB = nullptr, *EditMDLPTHumbPrint = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
};

class TMDLPOurOrgsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMDLPOurOrgsForm(QWidget *parent = nullptr);
    ~TMDLPOurOrgsForm() override;

    MemDataSet CDS;
    void Open();
    void BtnAddClick() { edit(true); }
    void BtnEditClick() { edit(false); }
    void BtnDelClick();
    void ToolButton2Click();

    QToolBar *ToolBar = nullptr;
    QAction *BtnOpen = nullptr, *BtnAdd = nullptr, *BtnEdit = nullptr, *BtnDel = nullptr, *ToolButton2 = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;

private:
    void edit(bool adding);
    qint64 currentID() const;
};
