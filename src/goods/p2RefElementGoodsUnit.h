#pragma once
// The goods book's reference element: one row of GOODS with its producer, its balance and
// price registers for all storages and for the storage of the list, its attributes
// (goods_attributes) and its links to categorised goods groups (goods_groups_ref).
//
// Promises:
// - The list query carries four macros: id_storage1 and id_storage2 (the storage of the gr1
//   and ga1 joins, default 0: none), WhereGroupFilter and balance_filter (default 1=1). Reading
//   one row leaves them at their defaults.
// - A write from the goods card carries LIST_GOODS_GROUPS (the checked categorised group IDs
//   joined by commas, empty when none) and the GA_ attribute values. Exactly then, inside the
//   write's transaction, the links become the listed groups and the attribute rows of all
//   storages (and of PAR_ID_STORAGE when set) are written. A write without LIST_GOODS_GROUPS
//   (a new code only, say) leaves links and attributes as they are.
// - Every item of LIST_GOODS_GROUPS is read as a 64-bit integer; any other text and 0 are
//   dropped, and the IDs reach SQL as bound parameters.
// - GetGroup and getNextCODEFromGroup pass database errors to the caller.
#include "zvRefElementUnit.h"

class Tp2RefElementGoods : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementGoods(QObject *AOwner = nullptr);

    QString TableName() const override { return QStringLiteral("GOODS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditGoodsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefGoodsForm"); }
    void OnAfterUpdate() override;
    // The goods card (GoodsCardValues.h): shown from the element's values and read back.
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;

    // The code group of the current CODE: the greatest group ID that CODE starts with; empty
    // for an empty CODE (no query) or when no group matches.
    QString GetGroup();
    // The next free goods code of the group (SP_GEN_GOODS_NN_FROM_GROUP).
    QString getNextCODEFromGroup(const QString &Group);
};

// The IDs of a comma list of goods group IDs: each item read as a 64-bit integer; blanks
// around it allowed; any other text, 0 and repeats dropped; order kept.
QList<qint64> ParseGoodsGroupIDs(const QString &List);

// The macros of the goods list query as the list form keeps them.
struct TGoodsListMacros
{
    QString WhereGroupFilter = QStringLiteral("1=1");
    QString IdStorage1 = QStringLiteral("0");
    QString IdStorage2 = QStringLiteral("0");
    QString BalanceFilter = QStringLiteral("1=1");
};

// The items of the balance filter box, in order.
enum TGoodsBalanceFilter { gbfAll = 0, gbfUnsold = 1, gbfNegative = 2, gbfZero = 3 };
// "Все остатки", "Непроданные остатки", "Остатки < 0", "Остатки = 0".
QStringList GoodsBalanceFilterItems();

struct TGoodsFiltResult
{
    TGoodsListMacros Macros;
    bool Changed = false;
};

// The macros for a storage (0: none), the "filter this storage" toggle and a balance filter
// item: the group filter back at its default, both storage macros the storage ID ("0" when
// none), the balance condition on the chosen storage's register row (gr1) only when the toggle
// is down and a storage is chosen, else on the all-storages row (gr). Changed tells whether
// anything differs from Current.
TGoodsFiltResult CheckFiltGroups(qint64 IDStorage, bool BtnFiltOst, int Item, const TGoodsListMacros &Current);

// The rights keys of the goods book ("REF:GOODS", "REF:GOODS:EDIT").
void RegisterGoodsPolicies();
