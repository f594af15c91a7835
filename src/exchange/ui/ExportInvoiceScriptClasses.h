#pragma once
// The script classes of the invoice exports, TExportInvoiceToPeloria and TExportInvoiceTo1C: each
// owns an export model and creates the export window only for Show and ShowModal. Invoice IDs are
// taken as 64-bit values. Freeing the object removes the files MakeFiles handed out.
// The module also offers the synchronisation functions SyncTrade, ShowPeloriaSync and
// DoPeloriaSync; everything in category "Peloria".
#include <QObject>
#include <QPointer>

#include <memory>

class TExportNaklToPel;
class TExportNaklToPelForm;
class TDM;

class TExportInvoiceToPeloria : public QObject
{
    Q_OBJECT
public:
    explicit TExportInvoiceToPeloria(TDM *DM);
    ~TExportInvoiceToPeloria() override;
    TExportNaklToPel &Model() { return *FModel; }
    void Show();
    int ShowModal();

protected:
    TExportInvoiceToPeloria(std::unique_ptr<TExportNaklToPel> Model);
    virtual TExportNaklToPelForm *CreateForm();

    std::unique_ptr<TExportNaklToPel> FModel;
    QPointer<TExportNaklToPelForm> FForm;
};

class TExportInvoiceTo1C : public TExportInvoiceToPeloria
{
    Q_OBJECT
public:
    explicit TExportInvoiceTo1C(TDM *DM);

protected:
    TExportNaklToPelForm *CreateForm() override;
};

// Adds the script module (once; before the first script host).
void RegisterExportInvoiceScriptClasses();
