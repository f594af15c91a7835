#pragma once
// Registration of outside names: turns a name met in an imported invoice, a price list or a
// register file into the ID of a record of one reference book (RegisterType).
//
// GetCode asks the database alone: FIND_ID_<table> of the type's table with the registered
// name (NameValue; for producers and countries an empty NameValue is replaced by the producer
// or country name) and, for goods and producers, the row's producer, country, barcode and GTIN
// (each Null when empty). Registration runs GetCode and, when the database knows nothing, the
// code search dialog through the installed IFindCodeDialogPort, unless NoDialog is set or the
// name is blank (rgPass; the port is never touched then). A pairing chosen with "Ok (Enter)" or
// "Список" is written back through SAVE_GLOSSARY_<table>, so the next registration of the name
// is automatic.
//
// Promises:
// - Table names come only from the fixed glossary types; every name is bound.
// - Reads run on a read-only read-committed transaction of the component's own (records other
//   attachments commit meanwhile are seen); each glossary write runs on a write transaction of
//   its own, committed when it succeeds and rolled back when it fails, the error going on.
// - A failing FIND_ID_ leaves ResultCode empty and DialogResult rgNone; a failing
//   SAVE_GLOSSARY_ after an OK leaves ResultCode set and DialogResult rgNone.
// - One dialog per component: created on the first registration that needs it, reused by later
//   rows, freed with the component.
#include "p2GlossaryUtils.h"
#include "p2RegisterConstUnit.h"

#include <QObject>
#include <QPointer>
#include <memory>

class IDMFibInterface;
namespace fb {
class Statement;
}

class TxpRegister;

// What the search dialog answers.
struct TFindCodeAnswer
{
    int ModalResult = 0;
    QString ID;                  // the chosen ID (OK)
    bool SaveInGlossary = false; // the choice is to be written to the glossary
    QString IsBadComment;        // the comment typed with "BAD"
    qint64 MissedValue = 0;      // set by "исключить"
};

// Where the registration meets the search dialog: the windows library installs the real one,
// tests a scripted one.
class IFindCodeDialogPort
{
public:
    virtual ~IFindCodeDialogPort() = default;
    // Shows the register's dialog (made once per register, kept in its FindForm) over the
    // register's row, runs its first search, and answers when the user closed it. The dialog is
    // hidden afterwards, also when an error occurs.
    virtual TFindCodeAnswer ShowFindCode(TxpRegister &Register) = 0;
};
// The installed port (null until one is installed); returns the previous one.
std::shared_ptr<IFindCodeDialogPort> SetFindCodeDialogPort(std::shared_ptr<IFindCodeDialogPort> Port);
IFindCodeDialogPort *FindCodeDialogPort();

class TxpRegister : public QObject
{
    Q_OBJECT
public:
    // DM: the data module whose main connection is read and written; null: the registered one.
    explicit TxpRegister(QObject *AOwner = nullptr, IDMFibInterface *DM = nullptr);
    ~TxpRegister() override;

    QString NameValue;
    QString NameProducerValue;
    QString NameCountryVAlue;
    QString NDSValue;
    QString PlaceCapValue;
    QString PriceValue;
    QString BarcodeValue;
    QString GTINValue;
    QString ResultCode;
    bool CanMiss = false;
    bool CanBad = false;
    bool NoDialog = false;
    TGlossaryTypes RegisterType = gtGoods;
    REGresult DialogResult = rgNone;
    bool ResultIsAutoOk = false;
    QString IsBadCommentResult;
    qint64 MissedValue = 0;

    // The name that is registered (untrimmed).
    QString RegisteredName() const;
    // The statement texts of the current type.
    QString FindSQL() const;
    QString SaveSQL() const;

    QString GetCode();
    REGresult Registration();
    void SaveInGlossary();

    // The search dialog of this component (owned here; null before the first use).
    QObject *FindForm() const { return FFindForm; }
    void SetFindForm(QObject *Form);

private:
    IDMFibInterface *FDM = nullptr;
    fb::Statement *QRead = nullptr;
    fb::Statement *QWrite = nullptr;
    QPointer<QObject> FFindForm;
    int FReadType = -1; // the type QRead is prepared for

    IDMFibInterface *dm();
};
