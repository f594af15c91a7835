/*
 * Appends optional filters to a summary statement held by a database thread. Each Add function
 * turns one group of user choices into fragments starting with "and", so the caller must have
 * opened the "where" clause and joined the tables under the aliases used here, such as i, ir,
 * cards and goods. Where a choice can be an ID or a typed name, the ID wins; names travel as
 * parameters set together with their condition. A choice left empty adds neither text nor
 * parameter.
 */
#include "SummaryStatementConditions.h"

#include "DBThread.h"
#include "NNVariantsFilter.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

// Tells whether a tree should filter at all; a null tree or one with no checks does not. With
// every node checked the answer depends on TestAll: true treats that as no restriction, false
// still asks for the condition.
bool SummaryTreeOn(TTreeViewHelper *Tree, bool TestAll)
{
    return Tree && Tree->CheckedCount() > 0 && !(TestAll && Tree->CheckedAll());
}

void AddSummaryTreeFilter(TDBThread &T, TTreeViewHelper *Tree, const QString &Field)
{
    if (!SummaryTreeOn(Tree, true))
        return;
    // The thread's own ID array is handed over with the condition text, so the condition belongs
    // to this thread's statement. An empty text is skipped, as a bare "and" would break the SQL.
    const QString sql = Tree->GenCheckedSQL(Field, &T.IDArr());
    if (!sql.isEmpty())
        T.AddSQL(QStringLiteral("and  ") + sql);
}

void AddSummaryUserFilter(TDBThread &T, qint64 UserID, const QString &UserText)
{
    if (UserID != 0) {
        T.AddSQL(QStringLiteral("and i.id_db_users=") + QString::number(UserID));
    } else if (!UserText.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and exists(select id from db_users where id = i.id_db_users and name containing :p_username)"));
        T.SetParam(QStringLiteral("p_username"), Variant(UserText.trimmed()));
    }
}

// The three filters are independent and may act together. OutField names the column holding the
// sale rate: "ir.nds_out" gives "and ir.nds_out = :NDS_OUT".
void AddSummaryRateFilters(TDBThread &T, const QString &NDS, const QString &NDSOut, const QString &NDSSup, const QString &OutField)
{
    const struct
    {
        // A reference to the caller's string, which is enough because the table lives only during
        // this call.
        const QString &text;
        QString condition;
        const char *param;
    } rates[] = {{NDS, QStringLiteral("and ir.nds = :NDS_IN"), "NDS_IN"},
                 {NDSOut, QStringLiteral("and ") + OutField + QStringLiteral(" = :NDS_OUT"), "NDS_OUT"},
                 {NDSSup, QStringLiteral("and cards.nds = :NDS_SUP"), "NDS_SUP"}};
    for (const auto &r : rates)
        if (!r.text.trimmed().isEmpty()) {
            T.AddSQL(r.condition);
            T.SetParam(QString::fromLatin1(r.param), Variant(r.text.trimmed()));
        }
}

// The storage is chosen by ID, else by typed name, else by the checked tree. The parent
// organisations are a separate condition that applies on top of whichever was used.
void AddSummaryStorageFilters(TDBThread &T, qint64 StorageID, const QString &StorageText, TTreeViewHelper *Storages,
                              TTreeViewHelper *ParentOrgs)
{
    if (StorageID != 0) {
        T.AddSQL(QStringLiteral("and i.id_storage = ") + QString::number(StorageID));
    } else if (!StorageText.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and exists(select id from orgs where id = i.id_storage and name containing :p_nm_st)"));
        T.SetParam(QStringLiteral("p_nm_st"), Variant(StorageText.trimmed()));
    } else {
        AddSummaryTreeFilter(T, Storages, QStringLiteral("i.id_storage"));
    }
    // TestAll is false here, so the condition is written even when all parents are checked.
    if (SummaryTreeOn(ParentOrgs, false))
        T.AddSQL(QStringLiteral("and i.id_storage in (select id from orgs where ")
                 + ParentOrgs->GenCheckedSQL(QStringLiteral("id_parent_org"), &T.IDArr()) + QStringLiteral(")"));
}

void AddSummaryGoodsFilters(TDBThread &T, TTreeViewHelperGoodsGroups *Groups, const TNNSQLFilter &GoodsSet)
{
    if (Groups && Groups->CheckedCount() > 0) {
        const QString sql = Groups->GenCheckedSQL(QStringLiteral("goods.id"), QStringLiteral("goods.code"), &T.IDArr());
        if (!sql.isEmpty())
            T.AddSQL(QStringLiteral("and ") + sql);
    }
    if (!GoodsSet.Condition.isEmpty()) {
        // The condition is appended as it stands, so an "or" at its top level would bind more
        // loosely than the "and" chain and let rows past the other filters.
        T.AddSQL(QStringLiteral("and ") + GoodsSet.Condition);
        for (const auto &p : GoodsSet.Params)
            T.SetParam(p.first, p.second);
    }
}

void AddSummaryFinanceFilter(TDBThread &T, qint64 FinanceID, const QString &FinanceText, const QString &Document)
{
    // The finance source of the ii_f invoice comes first and the document's own is the fallback.
    // Document is a table alias, and the caller must have joined ii_f as well.
    const QString source = QStringLiteral("coalesce(ii_f.id_orgs_source_of_finance,") + Document + QStringLiteral(".id_orgs_source_of_finance)");
    if (FinanceID != 0) {
        T.AddSQL(QStringLiteral("and ") + source + QStringLiteral(" = :id_finance"));
        T.SetParam(QStringLiteral("id_finance"), Variant(FinanceID));
    } else if (!FinanceText.isEmpty()) {
        T.AddSQL(QStringLiteral("and exists(select id from orgs where id = ") + source + QStringLiteral(" and name containing :name_finance)"));
        T.SetParam(QStringLiteral("name_finance"), Variant(FinanceText));
    }
}

void AddSummaryStatusFilter(TDBThread &T, int Status)
{
    // 1 keeps documents with a shipping date and 2 those without; other values add no condition.
    if (Status == 1 || Status == 2)
        T.AddSQL(QStringLiteral("and i.date_shipping is ") + (Status == 1 ? QStringLiteral("not null") : QStringLiteral(" null")));
}

// Producer and parent are two separate choices: both may be given, and then a card has to satisfy
// both.
void AddSummaryProducerFilters(TDBThread &T, qint64 ProducerID, const QString &ProducerText, qint64 ParentID,
                               const QString &ParentText)
{
    if (ProducerID != 0) {
        T.AddSQL(QStringLiteral("and cards.id_producers = ") + QString::number(ProducerID));
    } else if (!ProducerText.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and exists(select id from producers where id = cards.id_producers and name containing :name_producer)"));
        T.SetParam(QStringLiteral("name_producer"), Variant(ProducerText.trimmed()));
    }
    if (ParentID != 0) {
        T.AddSQL(QStringLiteral("and exists(select id from producers where id=cards.id_producers and id_parent = ") + QString::number(ParentID)
                 + QStringLiteral(")"));
    } else if (!ParentText.trimmed().isEmpty()) {
        // Here a is the card's producer and b its direct parent, so a match on a more distant
        // ancestor does not count.
        T.AddSQL(QStringLiteral("and exists(select a.id from producers a join producers b on a.id_parent = b.id where a.id = "
                                "cards.id_producers and b.name containing :name_producer_parent)"));
        T.SetParam(QStringLiteral("name_producer_parent"), Variant(ParentText.trimmed()));
    }
}
