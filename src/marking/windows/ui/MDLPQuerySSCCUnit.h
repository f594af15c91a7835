#pragma once
// "Реестр наших SSCC в МДЛП": our register about one SSCC — where it is packed, the SSCCs and
// the SGTINs packed directly into it.
#include "MDLPLookupsForm.h"
#include "MemDataSet.h"

class QSplitter;

class TMDLPQuerySSCCForm : public TMDLPLookupForm
{
    Q_OBJECT
public:
    explicit TMDLPQuerySSCCForm(QWidget *parent = nullptr);
    ~TMDLPQuerySSCCForm() override;
    MemDataSet Up, SSCCs, SGTINs;
    TzvDBGrid *GridUp = nullptr, *GridSSCC = nullptr, *GridSGTIN = nullptr;
    QSplitter *Splitter = nullptr, *Splitter1 = nullptr;
    QAction *NUpSSCCPublic = nullptr, *NUpSSCC = nullptr, *NSSCCPublic = nullptr, *NSSCC = nullptr, *NSGTINPublic = nullptr;
    void ActionRefreshExecute() override;
    QString Asked;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DataSource *FUpDS = nullptr, *FSSCCDS = nullptr, *FSGTINDS = nullptr;
};

void ShowMDLPQuerySSCCForm(const QString &SSCC, qint64 IdOrg);
