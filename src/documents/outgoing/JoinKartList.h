#pragma once
// The lots of one goods item for the lot redistribution of an outgoing invoice, without the
// window: each lot (incoming row) with its receipt, card, register price, goods and storage
// columns, its balance, the quantity not shipped (the whole balance while the receipt has no
// shipping date), the free balance, the mark-up over the purchase price and the producer's
// mark-up by the rules. The window (TGetJoinKartForm) shows the list and colours it by
// CellColours.
#include "MemDataSet.h"
#include "Rational.h"

#include <QString>
#include <QStringList>

class TDM;

class TJoinKartList
{
public:
    explicit TJoinKartList(TDM *dm);

    MemDataSet TaThis;
    qint64 ThIDStorage = 0;
    // The sale price to compare with; 0 turns the comparison off.
    Currency thPRICE;
    QString ThName;
    QString Caption = QStringLiteral("Карточки товара:");
    // The total balance of the listed lots as text (under "Остаток:").
    QString LabKol;
    TRational Total = RationalInit(0);
    // 0 "Ненулевые": lots whose balance is not 0; 1 "Все".
    int FilterOstat = 0;
    static const QStringList &FilterOstatItems();
    static const QStringList &FilterChoiceOstatItems();
    // How many times the list was read from the database.
    int Loads = 0;

    qint64 ThID_GOODS() const { return FThID_GOODS; }
    // Loads the lots of the goods (nothing when it is already listed).
    void SetThID_GOODS(qint64 ID);
    // The balance filter changed: the list is read again.
    void SetFilterOstat(int index);
    // The list statement with :ID_GOODS (and :ID_STORAGE when a storage is set).
    QString ListSQL() const;

    // The colours of a cell of the current record: font and background (0x00BBGGRR), bold;
    // unset colours stay as they were.
    struct CellParams
    {
        quint32 Font = 0, Background = 0;
        bool HasFont = false, HasBackground = false, Bold = false;
    };
    CellParams CellColours(const QString &fieldName) const;

private:
    TDM *FDM;
    qint64 FThID_GOODS = 0;
    void load();
};
