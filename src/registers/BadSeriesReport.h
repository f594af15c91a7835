#pragma once
// The register of detected rejected series (BAD_SERIES_REPORT): one row per case found in
// stock or in a document, with the measures taken. Rows come from other windows through
// AskBadSeriesReportParams / AddToBadSeriesReport and from the register's own window, where
// each edited row is stored as it is posted.
//
// AddToBadSeriesReport looks up the names behind the IDs (a missing record gives an empty
// name) and inserts one row in a unit of work of its own: empty texts and IDs of 0 are stored
// as Null, a denominator of 0 or 1 as Null (an empty denominator means 1), a date of 0 as Null.
// Storing a window row updates the row of its ID when that exists, else inserts it and hands
// back the new ID; a denominator of 0 is stored as Null. Errors of the statements are raised
// to the caller, nothing committed.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class DataSet;
namespace fb {
class Database;
}

// The twenty data columns in the order of the insert and of the update.
const QStringList &BadSeriesReportColumns();

// The list of the register's window: rows of the period (a bound left out when not given),
// by date and ID; the dates bound as :dt_min and :dt_max.
QString BadSeriesReportListSQL(bool HasMinDate, bool HasMaxDate);

class TBadSeriesReportStore
{
public:
    explicit TBadSeriesReportStore(fb::Database *db) : FDb(db) {}

    qint64 Add(int DnmrIn, int DnmrOut, const QString &Letter, qint64 ID_GOODS, qint64 ID_STORAGE, qint64 ID_SUPPLIER,
               qint64 ID_PRODUCER, qint64 QuantityIn, qint64 QuantityOut, DateTime DateDoc, const QString &Seria,
               const QString &Comments);
    // Stores the current row of Row (columns named as the table's); returns the row's ID,
    // written into its ID column after an insert by the caller.
    qint64 StoreRow(DataSet &Row);
    void Delete(qint64 ID);
    // A producer's country: its ID (0 when none) and name (empty when none).
    struct Country
    {
        qint64 ID = 0;
        QString Name;
    };
    Country ProducerCountry(qint64 IDProducer);
    // A name by ID from orgs, goods or producers ("select name from <table> where id = :id");
    // empty for 0 or a missing record.
    QString Name(const QString &Table, qint64 ID);

private:
    fb::Database *FDb;
};

// Through the program's data module; always 0.
int AddToBadSeriesReport(int DnmrIn, int DnmrOut, const QString &Letter, qint64 ID_GOODS, qint64 ID_STORAGE,
                         qint64 ID_SUPPLIER, qint64 ID_PRODUCER, qint64 QuantityIn, qint64 QuantityOut, DateTime DateDoc,
                         const QString &Seria, const QString &Comments);
