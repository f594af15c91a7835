#pragma once
// "Поиск SSCC в МДЛП  по общедоступному реестру": the public full hierarchy of one SSCC, the
// boxes it is packed in above the contents.
#include "MDLPLookupsForm.h"
#include "MemDataSet.h"

class QSplitter;

class TMDLPQuerySSCCPublicForm : public TMDLPLookupForm
{
    Q_OBJECT
public:
    explicit TMDLPQuerySSCCPublicForm(QWidget *parent = nullptr);
    ~TMDLPQuerySSCCPublicForm() override;
    MemDataSet Up, Down;
    TzvDBGrid *GridUp = nullptr, *GridDown = nullptr;
    QSplitter *Splitter = nullptr;
    QAction *NUpSSCC = nullptr, *NDownSSCC = nullptr, *NDownSGTIN = nullptr;
    void ActionRefreshExecute() override;
    // The SSCC of the last query (its parent row is drawn bold).
    QString Asked;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DataSource *FUpDS = nullptr, *FDownDS = nullptr;
};

void ShowMDLPQuerySSCCPublicForm(const QString &SSCC, qint64 IdOrg);
// The cross look-ups of a grid's current row: public SSCC, our SSCC, public SGTIN.
void MDLPLookupSSCCOfRow(TMDLPLookupForm *Form, TzvDBGrid *Grid, DataSet &Data, bool Ours);
void MDLPLookupSGTINOfRow(TMDLPLookupForm *Form, DataSet &Data);
