#pragma once
// The statements of the two marks lists: one EXECUTE BLOCK over the incoming (or outgoing)
// invoices, their rows and marks, with the last exchange document of every mark.
//
// Typed texts (numbers, names, codes, SGTIN, SSCC) travel only as named parameters; chosen
// organisations and typed IDs are written from 64-bit integers, so a text that is no number
// reads as 0 and finds nothing.
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

struct MarksQuery
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params; // declared block inputs, in order
    // The rows carry the last document's scheme (IO_LAST_DOC_TYPE), named on the way in.
    bool LastDocNames = true;
    Variant Param(const QString &name) const;
};

// The goods-category condition over an ID column (the data module's rule for potential marked
// goods); NotEmptyResult demands a condition even when no category is set.
using MarksGroupsSQLFunc = std::function<QString(const QString &field, bool notEmptyResult)>;

struct IncomingMarksFilter
{
    DateTime MinDate = 0, MaxDate = 0; // 0: no bound
    qint64 StorageID = 0;              // chosen storage, else
    QString StorageText;               //   a typed part of its name
    qint64 OrgID = 0;                  // chosen supplier, else
    QString OrgText;                   //   a typed part of its name
    QString NumDoc, NumDocOrg, IdInvoice, IdGoods, CodeGoods, NameGoods, SGTIN, SSCC;
    int IOStatus = 0;   // "Все", "Пусто", "Запрос ", "Отказ ", "Подтверждено", "SSCC: …", "Не разагрегированные SSCC"
    int SentType = 0;   // "Все", "Пусто", "Прямой акцепт", "Обратный акцепт"
    int IsMarking = 0;  // the six marking items
    int MarksGroups = 0; // "Все", "Только потенциальные МДЛП", "Только НЕ-МДЛП группы"
    qint64 MainOrgID = 0;
    bool FindOutInvoice = false;
    int StatusOutInvoice = 0; // "Все", "Есть расход", "Нет расхода"
    bool FindInTransferInvoice = false;
    int StatusInTransferInvoice = 0; // "Все", "Найдено", "НЕ найдено"
};

extern const char *const IncomingIOStatusItems[7];
extern const char *const IncomingSentTypeItems[4];
extern const char *const IncomingIsMarkingItems[6];
extern const char *const MarksGroupsItems[3];
extern const char *const StatusOutInvoiceItems[3];
extern const char *const StatusInTransferInvoiceItems[3];

// The like/equality rule of the SGTIN (27) and SSCC (18) filters: a shorter text or one
// holding "%" is a containing match (true), with the text as the parameter gives it.
bool MarksCodeFilterIsLike(const QString &text, int fullLength, QString &param);

// The result columns of the incoming list, (name, type) in the block's order.
const std::vector<std::pair<QString, QString>> &IncomingMarksColumns();

MarksQuery BuildIncomingMarksQuery(const IncomingMarksFilter &F, const MarksGroupsSQLFunc &MarksGroupsSQL = {});

struct OutgoingMarksFilter
{
    bool ShowAllTypes = false; // "Показать все типы расходных документов"
    DateTime MinDate = 0, MaxDate = 0;
    qint64 StorageID = 0;
    QString StorageText;
    qint64 OrgID = 0; // the counterparty
    QString OrgText;
    QString NumDoc, IdInvoice, IdGoods, CodeGoods, NameGoods, SGTIN, SSCC;
    qint64 MainOrgID = 0;
    int IsMarking = 0;
    int IOStatus = 0; // "Все", "Пусто", "Запрос ", "Отказ ", "Подтверждено"
    int SentType = 0;
    int MarksGroups = 0;
};

extern const char *const OutgoingIOStatusItems[5];

// The pieces a derived outgoing list replaces: the document condition (given the state of
// "Показать все типы расходных документов"; empty: none) and further inner columns.
struct OutgoingMarksPieces
{
    std::function<QString(bool showAllTypes)> DocumentCondition; // empty function: the external documents' rule
    QStringList ExtraColumns;                                    // "expression as NAME"
    // The marks and the goods are joined outer always, else as the filters decide.
    bool MarksAlwaysOuter = false, GoodsAlwaysOuter = false;
    // Put before the marking filter's condition of the item "Марка".
    QString MarkedItemPrefix;
};
// The pieces of the lists of one document kind: moves between our storages, hand-overs for
// destruction (every row, marked or not; "Марка" only of lots declared marked), write-offs (with
// the reason's withdrawal type and a column for its name) and withdrawals outside the cash
// register.
enum class OutgoingMarksKind { Internal, Destruction, Withdrawal, WithdrawalWOKKT };
OutgoingMarksPieces OutgoingKindPieces(OutgoingMarksKind Kind);
// The condition of the external documents (sales and returns to suppliers) when the box is clear.
QString OutgoingExternalDocumentCondition(bool showAllTypes);

MarksQuery BuildOutgoingMarksQuery(const OutgoingMarksFilter &F, const MarksGroupsSQLFunc &MarksGroupsSQL = {},
                                   const OutgoingMarksPieces &Pieces = {});
