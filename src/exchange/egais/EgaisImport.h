#pragma once
// The import of everything waiting in the EGAIS transport module's list.
//
// ImportEgaisDocuments walks the module's list and files each document where it belongs:
// supplier waybills (versions 3 and 4) become import-register entries with their rows and
// excise stamps (header, rows and stamps in one unit of work: a row that fails leaves nothing
// behind and the document stays in the module), registration forms and movement histories
// join their entries, tickets are recorded on the answered entry or outgoing document, rest
// answers become rows of RESTS_EGAIS and barcode answers fill BARCODES_EGAIS. It returns a
// protocol of Russian lines joined by CR LF and never raises: a problem with one document adds
// its line and the run goes on; anything else that escapes ends the run with
// "Фатальная ошибка: " + its text. A document leaves the module only once it was filed, and
// only with the database setting EgaisDeleteDocsFromSiteAfterRead.
//
// The parsing of a waybill is apart (ParseEgaisWaybill), so it is tried without a database.
#include "ImportRegister.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QDomElement;
class TDM;
class TEgaisTransport;
class TMyWait;

// A waybill read into an import-register entry. Error: the protocol line that skips the
// document before anything is looked up; RowError: the line of a row that cannot be read
// (reported after the duplicate test, as a failed save of the rows); Warnings: lines that do
// not stop the import. The duplicate test's keys are kept apart.
struct TEgaisWaybill
{
    QString Error, RowError;
    QStringList Warnings;
    ImportRegisterEntry Entry;
    DateTime DateDoc = 0;
    QString IdExtern, OrgExtern;
};
TEgaisWaybill ParseEgaisWaybill(const QByteArray &xml, const QString &address, const QString &version,
                                bool volumeAddToName);

// The 16 characters of an excise barcode from position 4 read as a base-36 number and written
// as 19 decimal digits padded with "0"; a value that needs more digits raises.
QString EgaisAlcCodeCalc(const QString &barcode);

class TEgaisImport
{
public:
    TEgaisImport(TDM *dm, TEgaisTransport *transport);

    // The database settings, read at creation.
    bool DeleteAfterRead = true;
    bool VolumeAddToName = true;
    bool RTLLogs = false;

    QString Run();

private:
    struct Counter
    {
        int Total = 0, Accepted = 0, Deleted = 0;
    };
    enum Kind { kNone, kWaybill, kForm, kHistory, kTicket, kRests, kBarcodes };
    static Kind KindOf(const QString &address);

    void runPasses(const QList<QDomElement> &list);
    void waybill(const QString &address);
    void form(const QString &address, const QString &replyId);
    void history(const QString &address);
    void ticket(const QString &address, const QString &replyId);
    void rests(const QString &address, const QString &replyId, TMyWait &wait);
    void barcodes(const QString &address, const QString &replyId, TMyWait &wait);
    void remove(const QString &address, Counter &c, const QString &warning);
    void noteRequest(const QString &address, const QString &replyId, bool accepted, const QString &text);
    bool get(const QString &address, QByteArray &answer, const QString &failLine);
    void line(const QString &s) { FLines << s; }

    TDM *FDM;
    TEgaisTransport *FTransport;
    QStringList FLines;
    Counter FWaybills, FForms, FTickets, FRests, FBarcodes, FHistories;
};

// The script function and the register journal's command: the import over the data module and
// the module's address of the local settings.
void ImportEgaisDocuments(QString &ResultString);
