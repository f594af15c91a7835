#pragma once
// "Приходный кассовый ордер" (TPrihOrdForm): one cash receipt order (TPrihOrd) with its amount in
// words, filled by hand or from an outgoing invoice picked in the document list; it frees itself
// when closed and keeps four of its texts under the section of the window that opened it.
#include "PrihOrd.h"

#include <QWidget>

class DateEdit;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TzvComboEdit;
class TzvRefElement;
class TRepoManager;

class TPrihOrdForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPrihOrdForm(QWidget *parent = nullptr);
    ~TPrihOrdForm() override;

    TPrihOrd &Model() { return FModel; }
    void SetThisID(qint64 ID);
    void SetSumma(Currency Value);
    void SetSection(const QString &Section) { FModel.Section = Section; }
    void Restore();
    void Save();
    void BtnNewClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void NomNaklButtonClick();
    void EditSummaChange();

    DateEdit *EditDATA = nullptr, *DateNaklEdit = nullptr;
    QLineEdit *EditNomer = nullptr, *DopAgent = nullptr, *DopSklad = nullptr, *EditSumma = nullptr, *EditNDS = nullptr,
              *EditKS = nullptr, *EditKAU = nullptr, *EditKCN = nullptr, *NomNaklEdit = nullptr;
    TzvComboEdit *AgentEdit = nullptr, *Skladedit = nullptr;
    QPlainTextEdit *EditOsnov = nullptr, *EditPril = nullptr;
    QLabel *LabSumStr = nullptr;
    QAction *BtnNew = nullptr, *BtnSave = nullptr, *BtnCancel = nullptr, *BtnPrint = nullptr;
    TRepoManager *RepoManager = nullptr;

private:
    TPrihOrd FModel;
    TzvRefElement *FAgent = nullptr, *FSklad = nullptr;
    void toControls();
    void fromControls();
};
