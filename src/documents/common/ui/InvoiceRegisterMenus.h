#pragma once
// The marking and register commands of both invoice windows: "Марки" (the marks editor of the
// current row), "МДЛП обмен", and for the incoming window "Из буфера" and the checks of the
// "Сверка" mode. The rules are TInvoiceRegisterActions'; the window gives its document's
// datasets and header through the host.
#include "EditMarksListUnit.h"
#include "InvoiceEgaisActions.h"
#include "InvoiceRegisterActions.h"

#include <QObject>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TInvoiceImportMenu;

struct TInvoiceRegisterHost
{
    TInvoiceProfile Profile = TInvoiceProfile::Incoming;
    TDM *DM = nullptr;
    MemDataSet *Rows = nullptr, *Marks = nullptr, *MarksDel = nullptr;
    std::function<qint64()> InvoiceID, DocReason, Org, Consignee;
    std::function<bool()> DocIsChanged, CheckMode;
    std::function<void()> InvoiceChanged;
    std::function<QSet<qint64>()> SelectedRows;
    std::function<void(const QList<qint64> &IDs, TMyWait *Wait)> SendToRR;
    // The invoice as the EGAIS commands read it, with the reason's text the window shows.
    std::function<TInvoiceEgaisDoc(const QString &ReasonText)> EgaisDoc;
    std::function<QString()> ReasonText;
};

// The host over an invoice document (either kind): its datasets, header and change mark;
// ShowSummary redraws the window's totals when the document shows them automatically.
template <class TDoc>
TInvoiceRegisterHost InvoiceRegisterHostOf(TInvoiceProfile Profile, TDoc *Doc, std::function<void()> ShowSummary)
{
    TInvoiceRegisterHost h;
    h.Profile = Profile;
    h.DM = Doc->DM();
    h.Rows = &Doc->TaThis;
    h.Marks = &Doc->CDSMarks;
    h.MarksDel = &Doc->CDSMarksDel;
    h.InvoiceID = [Doc] { return Doc->ActiveID(); };
    h.DocReason = [Doc] { return Doc->IDDocReason; };
    h.Org = [Doc] { return Doc->IDOrg; };
    h.DocIsChanged = [Doc] { return Doc->DocIsChanged(); };
    h.EgaisDoc = [Doc](const QString &reasonText) {
        TInvoiceEgaisDoc d;
        d.ID = Doc->ActiveID();
        d.Changed = Doc->DocIsChanged();
        d.Opened = Doc->IsOpened();
        d.IDDocReason = Doc->IDDocReason;
        d.ReasonText = reasonText;
        d.InfoReason = Doc->InfoReason;
        d.NumberDoc = Doc->NumberDoc;
        d.DateDoc = Doc->DateDoc;
        d.Rows = &Doc->TaThis;
        return d;
    };
    h.InvoiceChanged = [Doc, ShowSummary] {
        Doc->SetDocIsChanged(true);
        if (Doc->AutoShowSumma())
            ShowSummary();
    };
    return h;
}

class TInvoiceRegisterMenus : public QObject
{
    Q_OBJECT
public:
    TInvoiceRegisterMenus(QWidget *Form, QToolBar *Bar, const TInvoiceRegisterHost &Host);

    TInvoiceRegisterActions &Actions() { return *FActions; }
    QAction *ActionMarks = nullptr, *ActionMarksFromBuf = nullptr, *ActionMDLP = nullptr;
    QAction *ActionInInvoicesRowsBlock = nullptr, *NCheckSertif = nullptr;   // incoming only
    // While the EGAIS exchange is installed; "Чек в ЕГАИС" outgoing only.
    QAction *ActionEGAIS = nullptr, *ActionEGAISShowDataFromCheque = nullptr;
    // Outgoing, while the exchange offers them: "Автоэкспорт накладной", the export windows, the
    // EGAIS action and the export scripts under the button SpButtonExport.
    QMenu *ExportPopup = nullptr;
    QToolButton *SpButtonExport = nullptr;
    QAction *NExportAuto = nullptr;
    // Incoming, while the exchange offers them: the imports into the open invoice.
    TInvoiceImportMenu *Imports = nullptr;

    // The import and export buttons follow the open document and their rights.
    void DocumentOpened(bool Open);

    void ActionMarksExecute();
    void ActionMarksFromBufExecute();
    void ActionMDLPExecute();
    // The "Сверка" action toggled: false when the new state was refused (the window puts the
    // check mark back).
    bool CheckQNTToggled(bool On);

private:
    void buildExports(QToolBar *Bar);
    void finishExports();
    bool exportSaved() const;

    QWidget *FForm;
    TInvoiceRegisterHost FHost;
    std::unique_ptr<TInvoiceRegisterActions> FActions;
};
