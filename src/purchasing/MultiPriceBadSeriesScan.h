#pragma once
// The rejected-series scan of the summary price list: every row the merged list shows (with its
// current filter; only ordered rows when order fields are given) that carries a series is checked
// against the register of rejected series through FIND_IN_BAD_SERIES, prepared once. A row's text
// grows with each rejected result ("; " between results, the result's letter, letter date,
// series, name and kind joined by " / "), and each rejected result adds a record (the row's ID,
// the text so far) to CDSBadSeries, indexed by ID. The merged list's BADSERIES then holds the
// first record's text of its row. Stop in the wait window ends the scan and keeps what was found.
#include "MemDataSet.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace fb {
class Database;
}
class DataSet;
class TMyWait;

// The search query of "Поиск в мультипрайсе": price rows whose supplier name, outside-service
// name or our goods name contains :name (Containing) or whose normalised one starts with it;
// sorted by NAME_IDX. The caller binds :name upper-cased.
QString MultiPriceSearchSQL(bool Containing);

class TMultiPriceBadSeriesScan
{
public:
    explicit TMultiPriceBadSeriesScan(fb::Database *db);

    // The findings of the last scan: ID (floating) and name (text 500), index "ID".
    MemDataSet CDSBadSeries;
    int Findings() const { return FFindings; }
    bool Stopped() const { return FStopped; }

    // Scans MainDS's shown rows (OrderFields: only rows with a quantity above 0 in one of them)
    // and writes BADSERIES of the rows found; the merged list goes back to its first row.
    // Returns the number of findings. Errors leave as exceptions.
    int Scan(DataSet &MainDS, const QStringList &OrderFields = {});
    // The scan with its messages: the error alert "Сканирование забракованных серий"; no finding
    // "Сканирование завершено, забракованных позиций не выявлено"; findings the warning
    // "Сканирование завершено, найдено N позиций" and the question "Отфильтровать найденные
    // позиции?". True when the user asked for the filter.
    bool ScanAndReport(DataSet &MainDS, const QStringList &OrderFields = {});

    // Called before each shown row with the wait window and the row's 1-based number.
    std::function<void(TMyWait *Wait, int Row)> OnRow;

private:
    fb::Database *FDB;
    int FFindings = 0;
    bool FStopped = false;
};
