#pragma once
// "Поиск SGTIN в МДЛП по общедоступному реестру": the public register about a list of SGTINs.
#include "MDLPLookupsForm.h"
#include "MemDataSet.h"

class QTabWidget;

class TMDLPQuerySGTINPublicForm : public TMDLPLookupForm
{
    Q_OBJECT
public:
    explicit TMDLPQuerySGTINPublicForm(QWidget *parent = nullptr);
    ~TMDLPQuerySGTINPublicForm() override;
    MemDataSet CDS, Failed;
    QTabWidget *PageControl = nullptr;
    QWidget *TabAnswer = nullptr, *TabRaw = nullptr;
    TzvDBGrid *Grid = nullptr;
    QPlainTextEdit *MemoNotFound = nullptr, *MemoRaw = nullptr;
    QAction *NSSCCPublic = nullptr;
    void ActionRefreshExecute() override;

private:
    DataSource *FDS = nullptr;
};

void ShowMDLPQuerySGTINPublicForm(const QString &Text, qint64 IdOrg);
