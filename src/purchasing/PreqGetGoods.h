#pragma once
// Choosing goods from the merged price list for one shortage line ("Выбор по прайс-листу:"): the
// rows of the merged list matching the line's goods, goods and producer, first word or any part
// of the name, copied into CDS with the order columns of every branch; quantities typed there go
// straight into the order buffer and move the line's ordered count by the difference. Nothing
// is written to the database.
//
// The rows of one goods lie together in the merged list (its sort keeps them so): the codes and
// first-word modes copy from the first matching row up to the first row that no longer matches.
#include "MemDataSet.h"

#include <QString>
#include <vector>

class TMultiPrice;
class TShortageList;

// The goods groups of a text: IDs separated by "," or ";" (items that are no number left out).
std::vector<qint64> SplitGoodsGroupsText(const QString &text);
QString JoinGoodsGroupsText(const std::vector<qint64> &ids);

class TPreqGetGoods
{
public:
    // shortage: the list whose current line receives the ordered counts (may be null).
    TPreqGetGoods(TMultiPrice &multiPrice, TShortageList *shortage);

    enum { rbGoods = 0, rbGoodsAndProducers = 1, rbGoodsLeftName = 2, rbGoodsContainingName = 3 };
    int RBIndex = rbGoods;
    qint64 CurrentIDGoods = 0;
    qint64 CurrentIDProducers = 0;
    QString CurrentNameGoods;
    // "Отфильтровать незарегистрированнные товары": only rows without our goods.
    bool CheckNotRegGoods = false;
    int NeedAmount = 0;
    // The order column last used, and what was typed since the last search.
    QString OldPREQField;
    int FCurrAmount = 0;

    MemDataSet CDS;
    // The search: CDS holds the matching rows, on its first row.
    void OpenData();
    // The order column to enter into: OldPREQField when it is a field of CDS, else the first
    // branch's column that is; empty when none.
    QString EntryColumn() const;
    // A quantity typed into the column of the current row (on OK of the value box).
    void EnterPreqAmount(int value, const QString &column);

    // What a key in the grid asks of the window.
    struct KeyAnswer
    {
        enum Kind { None, CloseOk, EditAmount } What = None;
        QString Column;       // EditAmount: the column entered into (empty: the first branch's)
        QString InitialText;  // the value box's starting text
        bool SelectAll = false;
    };
    // Enter on currentColumn; checkEnter is "preqfordemandcheckenter".
    KeyAnswer KeyEnter(const QString &currentColumn, bool checkEnter);
    // A digit typed on currentColumn; styleChoicePreq is the box "CheckStyleChoicePREQ".
    KeyAnswer KeyDigit(QChar digit, const QString &currentColumn, int styleChoicePreq);
    // Delete released on currentColumn: the row's order of that column's branch (0 for a column
    // that is no order column) becomes 0; the line's count is not changed.
    void KeyDelete(const QString &currentColumn);

    static bool IsOrderColumn(const QString &name);

private:
    TMultiPrice &FMP;
    TShortageList *FSL;
    void AddToLine(int delta);
    void RefreshCurrentRow();
    void SetOrder(int value, qint64 branch, int &before);
};
