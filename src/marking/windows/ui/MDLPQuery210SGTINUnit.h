#pragma once
// "Поиск SGTIN или SSCC в МДЛП": one SGTIN or SSCC asked by a 210 query document and read from
// its ticket.
#include "MDLPLookupsForm.h"
#include "MemDataSet.h"

class QTabWidget;

class TMDLPQuery210SGTINForm : public TMDLPLookupForm
{
    Q_OBJECT
public:
    explicit TMDLPQuery210SGTINForm(QWidget *parent = nullptr);
    ~TMDLPQuery210SGTINForm() override;
    MemDataSet CDS;
    QTabWidget *PageControl = nullptr;
    QWidget *TabAnswer = nullptr, *TabRaw = nullptr;
    TzvDBGrid *Grid = nullptr;
    QPlainTextEdit *MemoRaw = nullptr;
    QAction *NSSCC = nullptr;
    void ActionRefreshExecute() override;

private:
    DataSource *FDS = nullptr;
};

void ShowMDLPQuery210SGTINForm(const QString &Code, qint64 IdOrg);
