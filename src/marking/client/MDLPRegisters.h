#pragma once
// Live reads of the drug-marking service's registers laid out in in-memory datasets: our SGTIN
// register by a filter or by a list of codes, the public SGTIN register, the hierarchy of one
// of our SSCCs with the SGTINs inside it, and the public full hierarchy of any SSCC. Where a
// row names an organisation id of the service, the names under which that id is registered in
// orgs (MDLP_STORAGE_ID for a place, MDLP_SYS_ID for an organisation) are added.
//
// Promises: every SGTIN list is sent as JSON with each code escaped; an SSCC reaches a path
// only after the 18-digit check; every database value is a bound parameter. Every error
// leaving a call is an EMDLP (or the transport's own descendant) whose message begins with
// "Ошибка (<routine>): " and ends with the raw answer where the answer was at fault; a row
// being filled when the error came is cancelled. A 404 ends the hierarchy calls quietly with
// what was filled. A stop pressed in the wait window raises the silent abort, except between
// the chunks of a list query, where it ends the run quietly.
#include "Variant.h"

#include <QString>
#include <QStringList>

#include <functional>

class MemDataSet;
class QJsonObject;
class TMyWait;

// Where the rows of a register answer get the names of the organisations registered under a
// service id; the calls ask the calling thread's database.
class MDLPRegisterNames
{
public:
    // MDLP_STORAGE_ID, MDLP_SYS_ID, or either of them equal to the id.
    enum Column { ByStorage, BySys, ByEither };
    virtual ~MDLPRegisterNames() = default;
    // The names joined by Separator; NULL when none.
    virtual Variant Names(Column Of, const QString &Id, const QString &Separator) = 0;
};

// Our SGTIN register. Filter: the inner text of the service's filter object (one holding
// "sgtins" in double quotes is a list query). WithdrawalType 0: every row. AddOurInfo adds our
// incoming and outgoing marks, the document reason and the lot's balance; OurStatus 1 to 6
// then keeps only the rows of that state. Datasets are created when not open (rows append).
void MDLPGetSGTINS(const QString &Filter, int WithdrawalType, bool AddOurInfo, TMyWait *Wait, int &Total, int &Kept,
                   int &Loaded, MemDataSet *ErrorDataSet, MemDataSet *DataSet, int OurStatus, qint64 IDOrg);
// The same for a list of SGTINs, 500 a request.
void MDLPGetSGTINSByList(const QStringList &SGTINs, bool AddOurInfo, TMyWait *Wait, int &Total, int &Kept, int &Loaded,
                         MemDataSet *ErrorDataSet, MemDataSet *DataSet, int OurStatus, qint64 IDOrg);
// The public SGTIN register, 500 a request; Answer (when given) gets the raw answers joined
// by CR LF.
void MDLPGetSGTINSPublic(const QStringList &SGTINs, MemDataSet *DataSet, TMyWait *Wait = nullptr,
                         QString *Answer = nullptr, MemDataSet *FailedDataSet = nullptr, qint64 IDOrg = 0);
// Our SSCC: the boxes above it (UpDataSet, from the top), the boxes inside and the SGTINs inside.
void MDLPGetSSCCDown(const QString &SSCC, MemDataSet *SSCCDataSet, MemDataSet *SGTINDataSet, TMyWait *Wait = nullptr,
                     MemDataSet *UpDataSet = nullptr, qint64 IDOrg = 0);
// The public full hierarchy of an SSCC: the chain above and the contents below, parent first.
void MDLPGetSSCCDownPublic(const QString &SSCC, MemDataSet *UpDataSet, MemDataSet *DownDataSet, TMyWait *Wait = nullptr,
                           qint64 IDOrg = 0);
// Lays one node of a full hierarchy and its children into DataSet, depth first; Answer is
// appended to the errors.
void ParseSSCCHierarchyNode(const QJsonObject &Node, MemDataSet *DataSet, const QString &ParentSSCC,
                            const QString &Answer = QString());
// The same with the names from Names.
void ParseSSCCHierarchyNode(const QJsonObject &Node, MemDataSet *DataSet, const QString &ParentSSCC, const QString &Answer,
                            MDLPRegisterNames &Names);
// One answer of our SGTIN register laid into the datasets MDLPGetSGTINS defined: Total as the
// answer says, Kept and Loaded advanced by its rows (failed entries count as loaded). OurMarks,
// when given, adds our marks to a row and answers whether it stays. Wait (when given) shows
// "выбрано: …" after WaitText. True when the walk ends with this page.
bool MDLPReadSGTINSPage(const QString &Answer, int WithdrawalType, qint64 IDOrg, MDLPRegisterNames &Names, MemDataSet *DataSet,
                        MemDataSet *ErrorDataSet, int &Total, int &Kept, int &Loaded,
                        const std::function<bool(const QString &Sgtin, const QString &SysId)> &OurMarks = {},
                        TMyWait *Wait = nullptr, const QString &WaitText = QString());
// "1" to "5": the financing source; any other value V gives V + ": ?".
QString MDLPFinancingSourceText(const QString &Code);

// The definitions the calls give their datasets, for the windows that show them.
void MDLPDefineSGTINSDataSet(MemDataSet &DataSet);
void MDLPDefineSGTINSErrorDataSet(MemDataSet &DataSet);
void MDLPDefinePublicHierarchyDataSets(MemDataSet &UpDataSet, MemDataSet &DownDataSet);
// The statement of our marks of one SGTIN (":SGTIN") at a place or organisation (":SYS_ID").
const QString &MDLPOurMarksSQL();
