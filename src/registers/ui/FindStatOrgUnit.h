#pragma once
// "Поиск в списке поставщиков": our organisation's name, address and INN, a search over the
// service's supplier list by the three fields, and the link that makes the INNs agree. Modal
// results: OK after a link, Abort from "СТОП", Cancel from "Отмена".
#include "MemDataSet.h"

#include <QDialog>
#include <functional>

class DataSource;
class QLabel;
class QLineEdit;
class QPushButton;
class TzvDBGrid;

class TFindStatOrgForm : public QDialog
{
    Q_OBJECT
public:
    enum { Abort = 3 };
    explicit TFindStatOrgForm(QWidget *parent = nullptr);
    ~TFindStatOrgForm() override;

    qint64 ORGID = 0;
    qint64 ResultID = 0;
    QString ResultINN;
    QLabel *LabOrgName = nullptr, *LabOrgAddress = nullptr, *LabOrgINN = nullptr;
    QLineEdit *EditOrgName = nullptr, *EditOrgAddress = nullptr, *EditOrgINN = nullptr;
    QPushButton *BtnOk = nullptr, *BtnStop = nullptr, *BtnCancel = nullptr;
    TzvDBGrid *Grid = nullptr;
    MemDataSet Table;

    void Open();
    void BtnOkClick();
    void UpdateCaption();
    static std::function<int(TFindStatOrgForm *)> ExecHook;
    int Run() { return ExecHook ? ExecHook(this) : exec(); }

private:
    DataSource *FDS = nullptr;
};
