#pragma once
// Ready-made filter trees of the reference tables: each knows its loading statement and its
// grouping levels and reads through a read-only, read-committed transaction of the data module.
// A window creates one on its tree and calls GenerateList.
#include "TreeViewHelper.h"

// The base of the ready-made trees: a read transaction of the data module owned by the helper.
class TTreeViewHelperRef : public TTreeViewHelper
{
    Q_OBJECT
public:
    explicit TTreeViewHelperRef(QObject *AOwner);
};

class TTreeViewHelperStorages : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperStorages(QObject *AOwner);
};
class TTreeViewHelperParentOrgs : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperParentOrgs(QObject *AOwner);
};
class TTreeViewHelperPricesHeaders : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperPricesHeaders(QObject *AOwner);
};
class TTreeViewHelperSuppliers : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperSuppliers(QObject *AOwner);
};
class TTreeViewHelperClients : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperClients(QObject *AOwner);
};
class TTreeViewHelperAssortGroups : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperAssortGroups(QObject *AOwner);
};
class TTreeViewHelperServiceJobs : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperServiceJobs(QObject *AOwner);
};
class TTreeViewHelperOutOrgsContractTypes : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperOutOrgsContractTypes(QObject *AOwner);
};
class TTreeViewHelperDBUsers : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperDBUsers(QObject *AOwner);
};
class TTreeViewHelperORGGroups : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperORGGroups(QObject *AOwner);
};
class TTreeViewHelperStorageGroups : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperStorageGroups(QObject *AOwner);
};

// Document reasons grouped by the kind of invoice; AddIn and AddOut include the incoming and
// outgoing reasons. The menu gets three commands that check the cash, transfer and return
// reasons.
class TTreeViewHelperDocReasons : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    TTreeViewHelperDocReasons(QObject *AOwner, bool AddIn, bool AddOut);

    void SelectCashReasons();
    void SelectTransferReasons();
    void SelectReturnReasons();

private:
    void selectBy(const QString &sql);
};

// The same tree, its grouping order and column widths kept apart.
class TTreeViewHelperInDocReasons : public TTreeViewHelperDocReasons
{
    Q_OBJECT
public:
    TTreeViewHelperInDocReasons(QObject *AOwner, bool AddIn, bool AddOut);
};
class TTreeViewHelperOutDocReasons : public TTreeViewHelperDocReasons
{
    Q_OBJECT
public:
    TTreeViewHelperOutDocReasons(QObject *AOwner, bool AddIn, bool AddOut);
};

// Goods groups under their categories (section nodes). The category "[Кодовые группы]" holds
// the groups without a category, matched by the goods code's prefix; the groups of a real
// category are matched through goods_groups_ref.
class TTreeViewHelperGoodsGroups : public TTreeViewHelperRef
{
    Q_OBJECT
public:
    explicit TTreeViewHelperGoodsGroups(QObject *AOwner);

    static QString CodeGroupsName() { return QStringLiteral("[Кодовые группы]"); }

    // One set per category with checked groups (IDs under "GGCAT" + category ID, or codes).
    void GenCheckedArrays(TIDArray *IDArr);
    // The goods filter of such sets, the parts joined by " and ".
    static QString GenCheckedSQLFromArrays(const QString &FieldName, const QString &FieldCodeName, TIDArray *IDArr);
    // The filter of the checked groups; the sets are appended to IDArr.
    using TTreeViewHelper::GenCheckedSQL;
    QString GenCheckedSQL(const QString &FieldName, const QString &FieldCodeName, TIDArray *IDArr);
    using TTreeViewHelper::FindNode;
    TTreeNode *FindNode(qint64 ID_CAT, qint64 ID, const QString &CODE) const;
    TTreeNode *FindCatNode(qint64 ID) const;
    int CheckedCatsCount() const;
};
