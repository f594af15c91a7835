#pragma once
// The scan of a list of stock lots against the rejected-series book, for every list that shows
// lots with their finding (the stock lots browser, the goods journals). Each lot is searched
// once even when several rows show it (find_in_bad_series with its goods, producer, series,
// name, barcode and GTIN); a match is counted under its type. Only when the lot's finding
// differs from the row's (ID_BS, an absent value counting as 0) is it saved (save_cards_bs:
// 1 added, 2 changed, -1 deleted), each save committed on its own in a write transaction of
// the scan; the row then gets the lot's finding columns re-read from the database (every
// returned column copied into the row's column of that name, and posted).
//
// A document's rows (EveryRow) are searched one by one, rows without a lot too (their matches
// count; nothing is saved for them), and a row whose finding was saved is reloaded by Reload
// when given (the document fills it from its lot again).
//
// A stop (Stopped answering true after a row) ends the scan with what was saved kept; a
// database error ends it the same way and is raised to the caller.
#include <QMap>
#include <QString>
#include <functional>

class DataSet;
namespace fb {
class Database;
}

// The row columns the scan reads; the defaults are the lot lists' names.
struct TBadSeriesScanColumns
{
    QString IDCards = QStringLiteral("ID_CARDS");
    QString IDGoods = QStringLiteral("ID_GOODS");
    QString IDProducer = QStringLiteral("ID_PRODUCERS_CARDS");
    QString Seria = QStringLiteral("SERIA_CARDS");
    QString Name = QStringLiteral("NAME_GOODS");
    QString Barcode = QStringLiteral("BARCODE_CARDS");
    QString Gtin = QStringLiteral("GTIN_CARDS");
    QString IDBS = QStringLiteral("ID_BS");
};

struct TBadSeriesScanResult
{
    QMap<int, int> PerType; // match type -> lots
    int Added = 0, Changed = 0, Deleted = 0;
    int Lots = 0;           // lots searched
    bool Stopped = false;
    // "Добавлено: a, Изменено: c Удалено: d".
    QString CountsLine() const;
    // One line per type with lots ("<name>, Всего : n позиций.") and the counts line.
    QString Report(const std::function<QString(int type)> &TypeName) const;
};

class TBadSeriesScan
{
public:
    explicit TBadSeriesScan(fb::Database *db) : FDb(db) {}

    TBadSeriesScanColumns Columns;
    bool EveryRow = false;
    // After a saved finding, on the row; unset: the finding columns are read again.
    std::function<void()> Reload;
    // After each row: true ends the scan.
    std::function<bool()> Stopped;
    // After each row: the row number from 1 and the result so far.
    std::function<void(int row, const TBadSeriesScanResult &soFar)> Progress;

    // Scans Rows from the first row; the position is left on the last row scanned.
    TBadSeriesScanResult Run(DataSet &Rows);

private:
    fb::Database *FDb;
};
