/*
 * Turns the filters of the marks lists into SQL text with its parameter values; nothing here runs
 * a statement. The incoming list becomes an execute block that loops over invoice rows and marks
 * and looks up further columns for each record, while the outgoing list becomes one select that
 * sorts document keys before it joins the wide tables. Filter text reaches the SQL as a parameter
 * or after conversion to a number. Conditions and parameters meet by name, so a condition and its
 * parameter have to be added under the same test.
 */
#include "MarksListQuery.h"

#include "Formatting.h"
#include "MDLPMarkCodes.h"

#include <QRegularExpression>
#include <QStringList>
#include <vector>

// The position of an item is the filter value: item 3 ("Отказ ") picks statusConds[3], "io_status
// in (3,4)". Inserting or moving an item means changing the condition array in
// BuildIncomingMarksQuery in the same way.
const char *const IncomingIOStatusItems[7] = {"Все", "Пусто", "Запрос ", "Отказ ", "Подтверждено",
                                              "SSCC: Разукомплектовано/извлечено", "Не разагрегированные SSCC"};
// The stored value is the item number minus 2: item 2 asks for sent_type 0 and item 3 for
// sent_type 1, while item 1 asks for null.
const char *const IncomingSentTypeItems[4] = {"Все", "Пусто", "Прямой акцепт", "Обратный акцепт"};
// Unlike in the other lists, item 0 is a condition too: it wants a marked card or an existing
// mark, so rows with neither stay out.
const char *const IncomingIsMarkingItems[6] = {"Марка или метка поставщика", "Марка", "Метка поставщика",
                                               "Марка, нет метки поставщика", "Марка и метка поставщика",
                                               "Метка поставщика, нет марки"};
const char *const MarksGroupsItems[3] = {"Все", "Только потенциальные МДЛП", "Только НЕ-МДЛП группы"};
// This filter and the next one work on links found inside the incoming block's loop, so they count
// only when the matching search (FindOutInvoice, FindInTransferInvoice) is switched on.
const char *const StatusOutInvoiceItems[3] = {"Все", "Есть расход", "Нет расхода"};
const char *const StatusInTransferInvoiceItems[3] = {"Все", "Найдено", "НЕ найдено"};

// Names are compared without case, so "p_sgtin" finds P_SGTIN. A missing parameter and one whose
// value is Null give the same result.
Variant MarksQuery::Param(const QString &name) const
{
    for (const auto &p : Params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return Variant::null();
}

// Decides between a fragment search and an exact one, and hands back the value to bind through
// param. With fullLength 18, the text "12345" gives "%12345%" and true; an 18-character code
// without a percent sign is bound unchanged and gives false. The caller must write "like" or "="
// to match the result, and must test for empty text first, because an empty text would turn into a
// pattern that matches every non-null code.
bool MarksCodeFilterIsLike(const QString &text, int fullLength, QString &param)
{
    if (text.length() < fullLength || text.contains(QLatin1Char('%'))) {
        QString inner = text;
        inner.replace(QStringLiteral("%"), QStringLiteral("%%"));
        param = QLatin1Char('%') + inner + QLatin1Char('%');
        return true;
    }
    // The full code is compared with "=", which an index on the column can serve; a pattern with a
    // leading percent sign cannot use one.
    param = text;
    return false;
}

namespace {

// One output column of the incoming block. Name and Type go into the returns list, and Name is
// also the variable that later statements of the block read and assign, so renaming a column means
// changing those statements as well.
struct Column
{
    const char *Name;
    const char *Type;
    // A text starting with "@" is a placeholder that BuildIncomingMarksQuery replaces with a
    // generated decode expression. The other texts are copied into the select as they stand and
    // may use the aliases of its joins.
    const char *Expr; // nullptr: filled inside the loop
};

// The incoming list: (name, type, select expression) in the block's order.
const Column incomingColumns[] = {
    {"ID", "varchar(50)", "ir.id || coalesce(':'||im.id,'')"},
    {"ID_IN_INVOICES_ROWS", "bigint", "ir.id"},
    {"ID_IN_INVOICES_MARKS", "bigint", "im.id"},
    {"ID_CARDS", "bigint", "ir.id_cards"},
    {"ID_IN_INVOICES", "bigint", "i.id"},
    {"ID_IMPORT_INVOICES_ROWS", "bigint", "ir.id_import_invoices_rows"},
    {"DATE_DOC", "date", "i.date_doc"},
    {"NUMBER_DOC", "integer", "i.number_doc"},
    {"NUMBER_DOC_ORGS", "varchar(50)", "i.number_doc_orgs"},
    {"DATE_DOC_ORGS", "date", "i.date_doc_orgs"},
    {"ID_STORAGE", "bigint", "i.id_storage"},
    {"ID_ORGS_SUPPLIER", "bigint", "i.id_orgs"},
    {"ID_ORGS_CONSIGNOR", "bigint", "i.id_orgs_consignor"},
    {"ID_PARENT_ORG", "bigint", "coalesce(st.ID_PARENT_ORG,st.ID)"},
    {"SENDER_ID", "varchar(36)", "coalesce(cons.mdlp_sys_id,sup.mdlp_sys_id,sup_parent.mdlp_sys_id)"},
    // A place ID is up to 50 characters (ORGS.MDLP_STORAGE_ID).
    {"SENDER_STORAGE_ID", "varchar(50)", "coalesce(cons.mdlp_storage_id,sup.mdlp_storage_id,sup_parent.mdlp_sys_id)"},
    {"RECEIVER_ID", "varchar(36)", "coalesce(st.mdlp_sys_id,st_parent.mdlp_sys_id)"},
    {"RECEIVER_STORAGE_ID", "varchar(50)", "coalesce(st.mdlp_storage_id,st_parent.mdlp_storage_id)"},
    {"NAME_STORAGE", "varchar(250)", "st.name"},
    {"NAME_ORG", "varchar(250)", "sup.name"},
    {"NAME_CONSIGNOR", "varchar(250)", "cons.name"},
    {"NAME", "varchar(250)", "g.name"},
    {"NAME_DOC_REASONS", "varchar(200)", "dr.name"},
    {"ID_DOC_REASONS", "bigint", "i.id_doc_reasons"},
    {"CODE_DOC_REASONS", "varchar(20)", "dr.code"},
    {"INVOICE_TYPE", "smallint", "dr.invoice_type"},
    {"PRICE", "numeric(18,4)", "ir.price"},
    {"PRICE_OUT", "numeric(18,4)", "ir.price_out"},
    {"QUANTITY", "bigint", "ir.quantity"},
    {"QUANTITY_DNMR", "integer", "ir.quantity_dnmr"},
    {"QUANTITY_STRING", "varchar(100)", "get_rational_norm_string(ir.quantity,ir.quantity_dnmr)"},
    {"BALANCE", "bigint", "coalesce(bal.balance,0)"},
    {"BALANCE_DNMR", "integer", "coalesce(nullif(bal.balance_dnmr,0),1)"},
    {"BALANCE_STRING", "varchar(100)", "get_rational_norm_string(coalesce(bal.balance,0),coalesce(nullif(bal.balance_dnmr,0),1))"},
    {"ISMARKING", "smallint", "cards.ismarking"},
    {"CODE_GOODS", "varchar(50)", "g.code"},
    {"ID_GOODS", "bigint", "g.id"},
    {"NDS", "integer", "ir.nds"},
    {"BARCODE", "varchar(200)", "im.barcode"},
    {"SGTIN", "varchar(50)", "im.sgtin"},
    {"BOXNUMBER", "varchar(100)", "im.boxnumber"},
    {"SENT_TYPE", "smallint", "im.sent_type"},
    {"REGDT", "timestamp", "coalesce(im.REGDT,ir.REGDT)"},
    {"GTIN", "varchar(50)", "coalesce(im.GTIN,cards.GTIN)"},
    {"SERIA", "varchar(100)", "cards.seria"},
    {"SUMMARY_NDS", "numeric(18,4)", "ir.summary_nds"},
    {"ID_PARENT", "bigint", "im.id_parent"},
    {"IO_STATUS", "smallint", "im.io_status"},
    {"IO_STATUS_TEXT", "varchar(200)", "@IO_STATUS"},
    {"IO_STATUS_DT", "timestamp", "im.io_status_dt"},
    {"SENT_TYPE_NAME", "varchar(200)", "@SENT_TYPE"},
    {"IO_LAST_ID", "bigint", nullptr},
    {"OUT_INVOICE_DATE", "date", nullptr},
    {"ID_OUT_INVOICES", "bigint", nullptr},
    {"ID_OUT_INVOICES_ROWS", "bigint", nullptr},
    {"ID_OUT_INVOICES_MARKS", "bigint", nullptr},
    {"OUT_INVOICE_NUMBER_DOC", "integer", nullptr},
    {"OUT_INVOICE_TEXT", "varchar(200)", nullptr},
    {"IN_TR_INVOICE_DATE", "date", nullptr},
    {"ID_IN_TR_INVOICES", "bigint", nullptr},
    {"ID_IN_TR_INVOICES_ROWS", "bigint", nullptr},
    {"ID_IN_TR_INVOICES_MARKS", "bigint", nullptr},
    {"IN_TR_INVOICE_NUMBER_DOC", "integer", nullptr},
    {"IN_TR_INVOICE_TEXT", "varchar(200)", nullptr},
    {"IO_LAST_DOCUMENT_DT", "timestamp", nullptr},
    {"IO_LAST_DOCUMENT_ID", "varchar(40)", nullptr},
    {"IO_LAST_IO_TYPE", "integer", nullptr},
    {"IO_LAST_DOC_TYPE", "varchar(10)", nullptr},
    {"IO_LAST_DOC_TYPE_NAME", "varchar(50)", nullptr},
    {"IO_LAST_IO_TYPE_NAME", "varchar(50)", nullptr},
    {"IO_LAST_OPER_TEXT", "blob sub_type text", nullptr},
    {"IO_LAST_OPER_RESULT", "smallint", nullptr},
    {"IO_LAST_OPER_RESULT_NAME", "varchar(50)", nullptr},
    {"IO_LAST_OPER_RESULT_TEXT", "blob sub_type text", nullptr},
    {"ISNARCOTIC", "smallint", "g.isnarcotic"},
    {"ISPRECURSOR", "smallint", "g.isprecursor"},
};

// For literals with Cyrillic text: fromLatin1 would turn each of their UTF-8 bytes into a separate
// character.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// The six link columns' select into the given prefix.
QString linkSelect(const QString &prefix, const QString &ids)
{
    // The prefix builds the target names: OUT_INVOICE gives OUT_INVOICE_DATE, ID_OUT_INVOICES,
    // ID_OUT_INVOICES_ROWS and so on, which must exist in incomingColumns. "first 1" is needed
    // because a select into variables fails in Firebird when it returns several rows. The reason
    // code is wrapped in coalesce since one null part would make the whole concatenated text null.
    // The caller's ids part must use the aliases i, ir and im.
    return QStringLiteral("select first 1 i.date_doc, i.id, ir.id, im.id, i.number_doc, "
                          "'№ '||i.number_doc ||' от '||i.date_doc||' ('||coalesce((select coalesce(code,id) from "
                          "doc_reasons where id = i.id_doc_reasons),'') ||') ' ")
           + ids + QStringLiteral(" into :") + prefix + QStringLiteral("_DATE, :ID_") + prefix + QStringLiteral("S, :ID_")
           + prefix + QStringLiteral("S_ROWS, :ID_") + prefix + QStringLiteral("S_MARKS, :") + prefix
           + QStringLiteral("_NUMBER_DOC, :") + prefix + QStringLiteral("_TEXT;\n");
}

// Has to follow its linkSelect directly, because row_count tells about the statement just
// executed. A select that finds no row leaves its target variables untouched, so without this
// reset a mark with no link would show the invoice of the record before it.
QString linkReset(const QString &prefix)
{
    return QStringLiteral("if(row_count=0) then begin ") + prefix + QStringLiteral("_DATE = null; ID_") + prefix
           + QStringLiteral("S = null; ID_") + prefix + QStringLiteral("S_ROWS = null; ID_") + prefix
           + QStringLiteral("S_MARKS = null; ") + prefix + QStringLiteral("_NUMBER_DOC = null; ") + prefix
           + QStringLiteral("_TEXT = null; end\n");
}

// "Только потенциальные МДЛП" demands the goods-category condition, "Только НЕ-МДЛП группы" its
// negation when there is one.
void addMarksGroups(QStringList &where, int item, const MarksGroupsSQLFunc &MarksGroupsSQL)
{
    // The condition is appended unchecked, so for true the function has to return a usable one.
    // Without a function, neither item filters anything.
    if (item == 1 && MarksGroupsSQL)
        where << QStringLiteral("and ") + MarksGroupsSQL(QStringLiteral("ir.id_goods"), true);
    else if (item == 2 && MarksGroupsSQL) {
        // A blank text must be dropped here, as "and not " with nothing behind it is no valid SQL.
        // The returned text has to be a single operand, bracketed if it contains "or", because
        // "not" binds tighter and would negate only its first part.
        const QString c = MarksGroupsSQL(QStringLiteral("ir.id_goods"), false);
        if (!c.trimmed().isEmpty())
            where << QStringLiteral("and not ") + c;
    }
}

// The names after the colons are output variables of the block, so they carry the mark of the
// current loop record. "and" binds before "or": the box number decides only for a row without an
// sgtin. The barcode comparison strips character 29, the GS1 group separator, from both sides, so
// "01…21…" with and without separators is the same code. A null on either side of a comparison
// matches nothing.
const char *sameMark = "and (im.sgtin = :SGTIN or im.sgtin is null and im.boxnumber = :boxnumber "
                       "or replace(im.barcode,ASCII_CHAR(29),'') = replace(:barcode,ASCII_CHAR(29),''))";

} // namespace

const std::vector<std::pair<QString, QString>> &IncomingMarksColumns()
{
    // Built from incomingColumns on the first call and kept afterwards, so the reference handed
    // out stays valid and the list cannot drift from the block's returns clause.
    static const std::vector<std::pair<QString, QString>> cols = [] {
        std::vector<std::pair<QString, QString>> v;
        for (const Column &c : incomingColumns)
            v.emplace_back(QString::fromLatin1(c.Name), QString::fromLatin1(c.Type));
        return v;
    }();
    return cols;
}

// Builds the block in text order: input parameters, returned columns, the main select with its
// filters, then the loop body that looks up the last exchange record and the linked invoices.
// Conditions are collected in where before the select is written, since the filter values also
// decide the kind of the joins.
MarksQuery BuildIncomingMarksQuery(const IncomingMarksFilter &F, const MarksGroupsSQLFunc &MarksGroupsSQL)
{
    MarksQuery q;
    QStringList decl;
    // Declares an input of the block and stores its value in one step; P_SGTIN becomes "P_SGTIN
    // VARCHAR(200) = :P_SGTIN". The P_ prefix keeps inputs apart from output columns such as SGTIN
    // and NUMBER_DOC, as both are variables of the same block.
    auto param = [&](const char *name, const char *type, const Variant &v) {
        const QString n = QString::fromLatin1(name);
        decl << n + QLatin1Char(' ') + QString::fromLatin1(type) + QStringLiteral(" = :") + n;
        q.Params.emplace_back(n, v);
    };
    QStringList where;
    auto add = [&](const QString &s) { where << s; };

    // A chosen ID wins over typed text, and blank text counts as no filter. The flags are kept
    // because they are needed twice, for the declaration here and for the condition further down.
    const bool storageByName = F.StorageID == 0 && !F.StorageText.trimmed().isEmpty();
    const bool orgByName = F.OrgID == 0 && !F.OrgText.trimmed().isEmpty();
    // 0 stands for "no date". The time of day is cut off, so with ">=" and "<=" both end days
    // belong to the range.
    if (F.MinDate != 0)
        param("P_MIN_DATE", "DATE", Variant::fromDateTime(dt::DateOf(F.MinDate)));
    if (F.MaxDate != 0)
        param("P_MAX_DATE", "DATE", Variant::fromDateTime(dt::DateOf(F.MaxDate)));
    // Text that is not a number turns into 0 and so searches for document number 0 instead of
    // raising an error.
    if (!F.NumDoc.isEmpty())
        param("P_NUMBER_DOC", "INTEGER", Variant(int(StrToInt64Def(F.NumDoc.trimmed(), 0))));
    if (!F.NumDocOrg.isEmpty())
        param("P_NUMBER_DOC_ORGS", "VARCHAR(200)", Variant(F.NumDocOrg));
    if (!F.CodeGoods.isEmpty())
        param("P_CODE_GOODS", "VARCHAR(200)", Variant(F.CodeGoods));
    if (!F.NameGoods.isEmpty())
        param("P_NAME_GOODS", "VARCHAR(200)", Variant(F.NameGoods));
    QString sgtinParam, ssccParam;
    // The call also fills sgtinParam, so it has to come before the parameter is stored. With an
    // empty filter it is skipped and no parameter is declared.
    const bool sgtinLike = !F.SGTIN.isEmpty() && MarksCodeFilterIsLike(F.SGTIN, 27, sgtinParam);
    const bool ssccLike = !F.SSCC.isEmpty() && MarksCodeFilterIsLike(F.SSCC, 18, ssccParam);
    if (!F.SGTIN.isEmpty())
        param("P_SGTIN", "VARCHAR(200)", Variant(sgtinParam));
    if (!F.SSCC.isEmpty())
        param("P_SSCC", "VARCHAR(200)", Variant(ssccParam));
    if (storageByName)
        param("P_NAME_STORAGE", "VARCHAR(250)", Variant(F.StorageText.trimmed()));
    if (orgByName)
        param("P_NAME_ORG", "VARCHAR(250)", Variant(F.OrgText.trimmed()));

    // The filters, in the order of the window's filter page.
    if (F.MinDate != 0)
        add(QStringLiteral("and i.date_doc>=:p_min_date"));
    if (F.MaxDate != 0)
        add(QStringLiteral("and i.date_doc<=:p_max_date"));
    if (F.StorageID != 0)
        add(QStringLiteral("and i.id_storage = ") + QString::number(F.StorageID));
    else if (storageByName)
        add(QStringLiteral("and i.id_storage in (select id from orgs where name containing :p_name_storage)"));
    if (F.OrgID != 0)
        add(QStringLiteral("and i.id_orgs = ") + QString::number(F.OrgID));
    else if (orgByName)
        add(QStringLiteral("and i.id_orgs in (select id from orgs where name containing :p_name_org)"));
    if (!F.NumDoc.isEmpty())
        add(QStringLiteral("and i.number_doc = :p_number_doc"));
    if (!F.NumDocOrg.isEmpty())
        add(QStringLiteral("and i.number_doc_orgs = :p_number_doc_orgs"));
    // Written into the text as a number: whatever was typed passes through StrToInt64Def, so only
    // digits and a sign can come out, and other text gives 0.
    if (!F.IdInvoice.isEmpty())
        add(QStringLiteral("and i.id = ") + QString::number(StrToInt64Def(F.IdInvoice.trimmed(), 0)));
    if (!F.IdGoods.isEmpty())
        add(QStringLiteral("and ir.id_goods = ") + QString::number(StrToInt64Def(F.IdGoods.trimmed(), 0)));
    if (!F.CodeGoods.isEmpty())
        add(QStringLiteral("and g.code = :p_code_goods"));
    if (!F.NameGoods.isEmpty())
        add(QStringLiteral("and g.name containing :p_name_goods"));
    if (!F.SGTIN.isEmpty())
        add(sgtinLike ? QStringLiteral("and im.sgtin like :p_sgtin") : QStringLiteral("and im.sgtin = :p_sgtin"));
    if (!F.SSCC.isEmpty())
        add(ssccLike ? QStringLiteral("and im.boxnumber like :p_sscc") : QStringLiteral("and im.boxnumber = :p_sscc"));
    // Indexed by the item of IncomingIOStatusItems. Entry 0 is a null pointer that must not reach
    // fromLatin1, hence the lower bound of the test below. The last entry finds boxes: a box
    // number is present, an sgtin is not, and the status is outside 7 and 8.
    static const char *const statusConds[] = {
        nullptr,
        "and (im.io_status = 0 or im.io_status is null)",
        "and im.io_status in (1,2)",
        "and im.io_status in (3,4)",
        "and im.io_status in (5,6)",
        "and im.io_status in (7,8)",
        "and not im.io_status in (7,8) and im.boxnumber is not null and im.sgtin is null"};
    // The upper bound equals the length of the array; a new item needs both changed.
    if (F.IOStatus > 0 && F.IOStatus < 7)
        add(QString::fromLatin1(statusConds[F.IOStatus]));
    static const char *const sentConds[] = {nullptr, "and im.sent_type is null", "and im.sent_type = 0",
                                            "and im.sent_type = 1"};
    if (F.SentType > 0 && F.SentType < 4)
        add(QString::fromLatin1(sentConds[F.SentType]));
    if (F.MainOrgID != 0)
        add(QStringLiteral("and st.id_parent_org = ") + QString::number(F.MainOrgID));
    // Entries 1, 3 and 4 demand an existing mark, while 0, 2 and 5 also let rows without marks
    // through. The choice of the marks join below relies on exactly this split.
    static const char *const markingConds[] = {"and (cards.ismarking = 1 or im.id is not null)",
                                               "and im.id is not null",
                                               "and cards.ismarking = 1",
                                               "and im.id is not null and cards.ismarking = 0",
                                               "and im.id is not null and cards.ismarking = 1",
                                               "and im.id is null and cards.ismarking = 1"};
    // A value outside the list, such as -1, falls back to item 0 and not to "no condition".
    const int marking = F.IsMarking >= 0 && F.IsMarking < 6 ? F.IsMarking : 0;
    add(QString::fromLatin1(markingConds[marking]));
    addMarksGroups(where, F.MarksGroups, MarksGroupsSQL);

    // Rows without marks may appear only if no filter asks about the mark itself. This matters for
    // status item 1: "im.io_status is null" would also be true for a row that has no mark, and the
    // inner join keeps such rows out. A new filter on im has to be added here as well.
    const bool marksOuter = (marking == 0 || marking == 2 || marking == 5) && F.SentType == 0 && F.IOStatus == 0
                            && F.SGTIN.isEmpty() && F.SSCC.isEmpty();
    // An inner join is possible as soon as goods are filtered, because a row without goods could
    // not match anyway. Without such a filter the left join keeps rows whose goods record is
    // absent.
    const bool goodsOuter = F.IdGoods.isEmpty() && F.CodeGoods.isEmpty() && F.NameGoods.isEmpty();

    QString sql = QStringLiteral("execute block");
    // The brackets are left out when there are no inputs, since an empty pair is not valid after
    // "execute block".
    if (!decl.isEmpty())
        sql += QLatin1Char('(') + decl.join(QStringLiteral(",\n")) + QLatin1Char(')');
    sql += QStringLiteral("\nreturns(");
    QStringList rets, exprs, intos;
    for (const Column &c : incomingColumns) {
        rets << QString::fromLatin1(c.Name) + QLatin1Char(' ') + QString::fromLatin1(c.Type);
        // Such a column is returned but not selected. exprs and intos grow together after this
        // point, so the n-th expression lands in the n-th variable; adding to only one of them
        // would shift the values.
        if (!c.Expr)
            continue;
        QString e = QString::fromUtf8(c.Expr);
        // The decode texts are generated around the column of the im alias, so they stay valid
        // only while the marks table is joined under that name.
        if (e == QLatin1String("@IO_STATUS"))
            e = MDLPIOStatusDecodeSQL(QStringLiteral("im.IO_STATUS"));
        else if (e == QLatin1String("@SENT_TYPE"))
            e = MDLPSentTypeDecodeSQL(QStringLiteral("im.sent_type"));
        exprs << e;
        intos << QLatin1Char(':') + QString::fromLatin1(c.Name);
    }
    sql += rets.join(QStringLiteral(",\n")) + QStringLiteral(")\nas\nbegin\nfor select ") + exprs.join(QStringLiteral(",\n"));
    sql += QStringLiteral("\nfrom in_invoices i join in_invoices_rows ir on ir.id_in_invoices = i.id left join cards on "
                          "ir.id_cards = cards.id\n");
    // The choice made above becomes text here: "left join" keeps an invoice row without marks as
    // one record with null mark columns, a plain "join" drops it.
    sql += (marksOuter ? QStringLiteral("left ") : QString()) + QStringLiteral("join in_invoices_marks im on im.id_in_invoices_rows = ir.id\n");
    sql += (goodsOuter ? QStringLiteral("left ") : QString()) + QStringLiteral("join goods g on ir.id_goods = g.id\n");
    sql += QStringLiteral("left join orgs st on st.id = i.id_storage\n"
                          "left join orgs st_parent on st_parent.id = st.id_parent_org\n"
                          "left join orgs sup on sup.id = i.id_orgs\n"
                          "left join orgs cons on cons.id = i.id_orgs_consignor\n"
                          "left join orgs sup_parent on sup_parent.id = sup.id_parent_org\n"
                          "left join doc_reasons dr on i.id_doc_reasons = dr.id\n"
                          "left join in_invoices_rows_reg bal on bal.id_in_invoices_rows = ir.id\n where 1=1\n");
    sql += where.join(QLatin1Char('\n'));
    // The into list belongs to the "for select", and what follows "do begin" runs once per fetched
    // record with the variables already filled.
    sql += QStringLiteral("\norder by i.id desc\ninto ") + intos.join(QStringLiteral(", ")) + QStringLiteral("\ndo begin\n");
    // The highest ID in in_invoices_marks_io is taken as the last exchange record. For a row
    // without a mark the comparison with null finds nothing and IO_LAST_ID is null. The block's
    // variables keep their values from one pass to the next, so they are cleared before the
    // conditional select; otherwise a mark without exchange records would show those of the
    // previous one.
    sql += S("IO_LAST_ID = (select max(id) from in_invoices_marks_io where id_in_invoices_marks = :ID_IN_INVOICES_MARKS);\n"
             "IO_LAST_DOCUMENT_DT = null; IO_LAST_DOCUMENT_ID = null; IO_LAST_IO_TYPE = null; IO_LAST_DOC_TYPE = null;\n"
             "IO_LAST_DOC_TYPE_NAME = null; IO_LAST_IO_TYPE_NAME = null; IO_LAST_OPER_TEXT = null; IO_LAST_OPER_RESULT = null;\n"
             "IO_LAST_OPER_RESULT_NAME = null; IO_LAST_OPER_RESULT_TEXT = null;\n"
             "if (IO_LAST_ID is not null) then\n"
             "  select document_dt, document_id, io_type, doc_type, oper_result, oper_text,\n"
             "    decode(IO_TYPE,0,'Входящий',1,'Исходящий'), decode(OPER_RESULT,1,'Принято',2,'Отказано'), oper_result_text\n"
             "  from in_invoices_marks_io where id = :IO_LAST_ID\n"
             "  into :IO_LAST_DOCUMENT_DT, :IO_LAST_DOCUMENT_ID, :IO_LAST_IO_TYPE, :IO_LAST_DOC_TYPE, :IO_LAST_OPER_RESULT,\n"
             "    :IO_LAST_OPER_TEXT, :IO_LAST_IO_TYPE_NAME, :IO_LAST_OPER_RESULT_NAME, :IO_LAST_OPER_RESULT_TEXT;\n");
    // Shared by both searches, so outgoing and transfer invoices recognise a mark by the same
    // rule.
    const QString same = QString::fromLatin1(sameMark);
    if (F.FindOutInvoice) {
        // The first invoice that took the mark (by ID), so the link does not change between loads.
        sql += linkSelect(QStringLiteral("OUT_INVOICE"),
                          QStringLiteral("from out_invoices i join out_invoices_rows ir on ir.id_out_invoices = i.id "
                                         "join out_invoices_marks im on im.id_out_invoices_rows = ir.id "
                                         "where ir.id_in_invoices_rows = :ID_IN_INVOICES_ROWS ")
                              + same + QStringLiteral(" order by i.id"));
        // Only valid directly behind the select above, whose row count it tests.
        sql += linkReset(QStringLiteral("OUT_INVOICE"));
    } else {
        // With the search off the six columns still belong to the returns list, so they are set to
        // null and the result has the same shape either way.
        for (const char *c : {"OUT_INVOICE_DATE", "ID_OUT_INVOICES", "ID_OUT_INVOICES_ROWS", "ID_OUT_INVOICES_MARKS",
                              "OUT_INVOICE_NUMBER_DOC", "OUT_INVOICE_TEXT"})
            sql += QString::fromLatin1(c) + QStringLiteral(" = null; ");
        sql += QLatin1Char('\n');
    }
    if (F.FindInTransferInvoice) {
        // Follows the goods through a transfer: from this incoming row to the outgoing rows drawn
        // from it, through in_invoices_rows_join to the incoming rows created at the other end,
        // and to their marks. The aliases i, ir and im therefore mean the receiving invoice inside
        // this select, while :ID_IN_INVOICES_ROWS is still the row of the outer loop.
        sql += linkSelect(QStringLiteral("IN_TR_INVOICE"),
                          QStringLiteral("from in_invoices i join in_invoices_rows ir on ir.id_in_invoices = i.id "
                                         "join in_invoices_marks im on im.id_in_invoices_rows = ir.id "
                                         "join in_invoices_rows_join j on j.id_in_invoices_rows = ir.id "
                                         "join out_invoices_rows oir on oir.id = j.id_out_invoices_rows "
                                         "where oir.id_in_invoices_rows = :ID_IN_INVOICES_ROWS ")
                              + same + QStringLiteral(" order by i.id"));
        sql += linkReset(QStringLiteral("IN_TR_INVOICE"));
    } else {
        for (const char *c : {"IN_TR_INVOICE_DATE", "ID_IN_TR_INVOICES", "ID_IN_TR_INVOICES_ROWS", "ID_IN_TR_INVOICES_MARKS",
                              "IN_TR_INVOICE_NUMBER_DOC", "IN_TR_INVOICE_TEXT"})
            sql += QString::fromLatin1(c) + QStringLiteral(" = null; ");
        sql += QLatin1Char('\n');
    }
    // These filters cannot stand in the main where, because the links are known only after the
    // selects in the loop body. With item 2 chosen for both, the block ends in "if(ID_OUT_INVOICES
    // is null and ID_IN_TR_INVOICES is null) then suspend;".
    QStringList conds;
    // The search flag is tested too: with the search off the ID is null in every record, so item 1
    // would empty the list.
    if (F.FindOutInvoice && F.StatusOutInvoice == 1)
        conds << QStringLiteral("ID_OUT_INVOICES is not null");
    else if (F.FindOutInvoice && F.StatusOutInvoice == 2)
        conds << QStringLiteral("ID_OUT_INVOICES is null");
    if (F.FindInTransferInvoice && F.StatusInTransferInvoice == 1)
        conds << QStringLiteral("ID_IN_TR_INVOICES is not null");
    else if (F.FindInTransferInvoice && F.StatusInTransferInvoice == 2)
        conds << QStringLiteral("ID_IN_TR_INVOICES is null");
    if (!conds.isEmpty())
        sql += QStringLiteral("if(") + conds.join(QStringLiteral(" and ")) + QStringLiteral(") then ");
    // suspend sends the current record to the caller. It must come right behind the optional
    // "then", as the "if" governs only the next statement; a record that fails is simply not sent
    // and the loop goes on.
    sql += QStringLiteral("suspend;\nend\nend;");
    q.SQL = sql;
    return q;
}

// Uses the same numbering as the first five incoming items, but indexes the separate, shorter
// condition array in BuildOutgoingMarksQuery.
const char *const OutgoingIOStatusItems[5] = {"Все", "Пусто", "Запрос ", "Отказ ", "Подтверждено"};

QString OutgoingExternalDocumentCondition(bool showAllTypes)
{
    if (showAllTypes)
        return QString();
    // Keeps documents that go to an organisation and carry none of the special signs in
    // doc_reasons. coalesce makes an unset sign count as 0; without it the comparison with null
    // would drop the document.
    return QStringLiteral("and dr.invoice_type <> 1 and i.id_orgs is not null and coalesce(dr.mdlp_rr,0)=0 and "
                          "coalesce(dr.mdlp_withdrawal_type,0)=0 and coalesce(dr.mdlp_withdrawal_wo_kkt,0)=0 and "
                          "coalesce(dr.mdlp_destruction_type,0)=0");
}

// Describes what sets one kind of outgoing list apart, so that BuildOutgoingMarksQuery can serve
// each kind without knowing it. Members not set here keep their defaults.
OutgoingMarksPieces OutgoingKindPieces(OutgoingMarksKind Kind)
{
    // Indexed by the numeric value of OutgoingMarksKind, so the order must follow the enumeration,
    // and a new kind needs an entry before it can be used.
    static const char *const conditions[] = {"and dr.invoice_type = 1 and i.id_orgs is not null", "and dr.mdlp_destruction_type is not null",
                                             "and dr.mdlp_withdrawal_type >0", "and dr.mdlp_withdrawal_wo_kkt>0"};
    OutgoingMarksPieces p;
    const QString condition = QString::fromLatin1(conditions[static_cast<int>(Kind)]);
    // The text is captured by value because the function is called after this one has returned.
    // The argument is ignored: for these kinds ShowAllTypes changes nothing.
    p.DocumentCondition = [condition](bool) { return condition; };
    if (Kind == OutgoingMarksKind::Destruction) {
        // Keeps the builder from adding its own "im.id is not null". With status item 1, for
        // example, a marked row that has no mark yet stays in the list, since its io_status reads
        // as null. The prefix takes effect for marking item 1 only.
        p.MarksAlwaysOuter = true;
        p.MarkedItemPrefix = QStringLiteral("and cards.ismarking = 1");
    }
    if (Kind == OutgoingMarksKind::Withdrawal)
        p.ExtraColumns = {QStringLiteral("dr.MDLP_WITHDRAWAL_TYPE as MDLP_WITHDRAWAL_TYPE"),
                          QStringLiteral("cast(null as varchar(100)) as MDLP_WITHDRAWAL_TYPENAME")};
    return p;
}

// Collects the conditions first, then builds three levels: a key query that finds and sorts the
// document rows, a reading level that joins the tables and marks to those keys, and an outer
// select that adds each mark's last exchange record. Every element of where must be complete in
// itself and start with "and", because the elements are later split between the first two levels.
MarksQuery BuildOutgoingMarksQuery(const OutgoingMarksFilter &F, const MarksGroupsSQLFunc &MarksGroupsSQL,
                                   const OutgoingMarksPieces &Pieces)
{
    MarksQuery q;
    QStringList where;
    auto param = [&](const char *name, const Variant &v) { q.Params.emplace_back(QString::fromLatin1(name), v); };
    // A supplied condition replaces the external-document rule; the two are not combined.
    const QString doc = Pieces.DocumentCondition ? Pieces.DocumentCondition(F.ShowAllTypes)
                                                 : OutgoingExternalDocumentCondition(F.ShowAllTypes);
    if (!doc.isEmpty())
        where << doc;
    // Unlike in the incoming block there is nothing to declare, so the condition and its value are
    // added side by side under one test.
    if (F.MinDate != 0) {
        where << QStringLiteral("and i.date_doc>=:min_date");
        param("MIN_DATE", Variant::fromDateTime(dt::DateOf(F.MinDate)));
    }
    if (F.MaxDate != 0) {
        where << QStringLiteral("and i.date_doc<=:max_date");
        param("MAX_DATE", Variant::fromDateTime(dt::DateOf(F.MaxDate)));
    }
    if (F.StorageID != 0) {
        where << QStringLiteral("and i.id_storage = :id_storage");
        param("ID_STORAGE", Variant(F.StorageID));
    } else if (!F.StorageText.trimmed().isEmpty()) {
        where << QStringLiteral("and i.id_storage in (select id from orgs where name containing :p_name_storage)");
        param("P_NAME_STORAGE", Variant(F.StorageText.trimmed()));
    }
    if (F.OrgID != 0) {
        where << QStringLiteral("and i.id_orgs = :id_orgs");
        param("ID_ORGS", Variant(F.OrgID));
    } else if (!F.OrgText.trimmed().isEmpty()) {
        where << QStringLiteral("and i.id_orgs in (select id from orgs where name containing :p_name_org)");
        param("P_NAME_ORG", Variant(F.OrgText.trimmed()));
    }
    if (!F.NumDoc.trimmed().isEmpty()) {
        where << QStringLiteral("and i.number_doc = :number_doc");
        param("NUMBER_DOC", Variant(StrToInt64Def(F.NumDoc.trimmed(), 0)));
    }
    // IDs are 64-bit: an ID above the 32-bit range still finds its invoice.
    if (!F.IdInvoice.trimmed().isEmpty())
        where << QStringLiteral("and i.id = ") + QString::number(StrToInt64Def(F.IdInvoice.trimmed(), 0));
    if (F.MainOrgID != 0)
        where << QStringLiteral("and st.id_parent_org = ") + QString::number(F.MainOrgID);
    // Item 0 spells out ismarking = 0 for rows with a mark, so a row whose card is absent matches
    // neither half even when it has a mark.
    static const char *const markingConds[] = {"and (cards.ismarking = 1 or cards.ismarking = 0 and im.id is not null)",
                                               "and im.id is not null",
                                               "and cards.ismarking = 1",
                                               "and im.id is not null and cards.ismarking = 0",
                                               "and im.id is not null and cards.ismarking = 1",
                                               "and im.id is null and cards.ismarking = 1"};
    const int marking = F.IsMarking >= 0 && F.IsMarking < 6 ? F.IsMarking : 0;
    // Added as an element of its own, and that matters: it does not name im, so it goes to the key
    // query and cuts down the rows before the sort, while "im.id is not null" can only be applied
    // after the marks are joined.
    if (marking == 1 && !Pieces.MarkedItemPrefix.isEmpty())
        where << Pieces.MarkedItemPrefix;
    where << QString::fromLatin1(markingConds[marking]);
    if (!F.IdGoods.trimmed().isEmpty())
        where << QStringLiteral("and ir.id_goods = ") + QString::number(StrToInt64Def(F.IdGoods.trimmed(), 0));
    if (!F.CodeGoods.trimmed().isEmpty()) {
        where << QStringLiteral("and g.code = :code_goods");
        param("CODE_GOODS", Variant(F.CodeGoods.trimmed()));
    }
    if (!F.NameGoods.trimmed().isEmpty()) {
        where << QStringLiteral("and g.name containing :name_goods");
        param("NAME_GOODS", Variant(F.NameGoods.trimmed()));
    }
    // Trimmed once and used for the condition, the value and the join decision alike, so a filter
    // of blanks counts as empty in all three places.
    const QString sgtin = F.SGTIN.trimmed(), sscc = F.SSCC.trimmed();
    if (!sgtin.isEmpty()) {
        // The call in the next statement writes p, so the parameter has to be stored after it.
        QString p;
        where << (MarksCodeFilterIsLike(sgtin, 27, p) ? QStringLiteral("and im.sgtin like :p_sgtin") : QStringLiteral("and im.sgtin = :p_sgtin"));
        param("P_SGTIN", Variant(p));
    }
    if (!sscc.isEmpty()) {
        QString p;
        where << (MarksCodeFilterIsLike(sscc, 18, p) ? QStringLiteral("and im.boxnumber like :p_sscc")
                                                     : QStringLiteral("and im.boxnumber = :p_sscc"));
        param("P_SSCC", Variant(p));
    }
    static const char *const statusConds[] = {nullptr, "and (im.io_status = 0 or im.io_status is null)",
                                              "and im.io_status in (1,2)", "and im.io_status in (3,4)", "and im.io_status in (5,6)"};
    // Item 0 and values outside the list add no condition; entry 0 is a null pointer and must not
    // be read.
    if (F.IOStatus > 0 && F.IOStatus < 5)
        where << QString::fromLatin1(statusConds[F.IOStatus]);
    static const char *const sentConds[] = {nullptr, "and im.sent_type is null", "and im.sent_type = 0", "and im.sent_type = 1"};
    if (F.SentType > 0 && F.SentType < 4)
        where << QString::fromLatin1(sentConds[F.SentType]);
    addMarksGroups(where, F.MarksGroups, MarksGroupsSQL);
    // Decides below whether "im.id is not null" is added; the marks themselves are joined with a
    // left join in either case.
    const bool marksOuter = Pieces.MarksAlwaysOuter || ((marking == 0 || marking == 2 || marking == 5) && F.SentType == 0 && F.IOStatus == 0
                                                        && sgtin.isEmpty() && sscc.isEmpty());
    const bool goodsOuter =
        Pieces.GoodsAlwaysOuter || (F.IdGoods.trimmed().isEmpty() && F.CodeGoods.trimmed().isEmpty() && F.NameGoods.trimmed().isEmpty());

    // Columns of the reading level. An entry without "as" keeps its own name, and the outer select
    // depends on some of them: a.sent_type, a.io_status and a.io_last_id. The k. entries are
    // computed in the key query, so a change of their names has to be made in both places.
    QStringList inner = {
        QStringLiteral("im.id as ID"), QStringLiteral("i.id as ID_OUT_INVOICES"), QStringLiteral("ir.id as ID_OUT_INVOICES_ROWS"),
        QStringLiteral("i.date_doc"), QStringLiteral("i.number_doc"), QStringLiteral("i.number_doc_ext"), QStringLiteral("i.id_storage"),
        QStringLiteral("i.id_orgs"), QStringLiteral("i.id_orgs_consignee"), QStringLiteral("i.id_doc_reasons"),
        QStringLiteral("st.id_parent_org as ID_PARENT_ORG"), QStringLiteral("st_parent.name as NAME_PARENT_ORG"),
        QStringLiteral("coalesce(rec.mdlp_sys_id,rec.mdlp_sys_id,rec_parent.mdlp_sys_id) as RECEIVER_ID"),
        QStringLiteral("coalesce(rec.mdlp_storage_id,rec_parent.mdlp_storage_id) as RECEIVER_STORAGE_ID"),
        QStringLiteral("coalesce(st.mdlp_sys_id,st_parent.mdlp_sys_id) as SENDER_ID"),
        QStringLiteral("coalesce(st.mdlp_storage_id,st_parent.mdlp_storage_id) as SENDER_STORAGE_ID"),
        QStringLiteral("st.name as NAME_STORAGE"), QStringLiteral("rec.name as NAME_ORG"), QStringLiteral("cons.name as NAME_CONSIGNEE"),
        QStringLiteral("g.name as NAME"), QStringLiteral("ir.id_goods as ID_GOODS"), QStringLiteral("g.code as CODE_GOODS"),
        QStringLiteral("dr.name as NAME_DOC_REASONS"), QStringLiteral("dr.code as CODE_DOC_REASONS"),
        QStringLiteral("ir.price as PRICE"), QStringLiteral("iir.price_out as PRICE_OUT"), QStringLiteral("ir.quantity"),
        QStringLiteral("ir.quantity_dnmr"), QStringLiteral("k.k_quantity_string as QUANTITY_STRING"),
        QStringLiteral("k.k_quantity_dbl as QUANTITY_DBL"), QStringLiteral("coalesce(bal.balance,0) as BALANCE"),
        QStringLiteral("coalesce(nullif(bal.balance_dnmr,0),1) as BALANCE_DNMR"), QStringLiteral("k.k_balance_string as BALANCE_STRING"),
        QStringLiteral("k.k_balance_dbl as BALANCE_DBL"), QStringLiteral("cards.ismarking"),
        QStringLiteral("ir.nds"), QStringLiteral("im.barcode"), QStringLiteral("im.sgtin"), QStringLiteral("im.boxnumber"),
        QStringLiteral("im.sent_type"), QStringLiteral("im.regdt as REGDT_MARKS"), QStringLiteral("im.gtin"), QStringLiteral("im.seria"),
        QStringLiteral("im.price as PRICE_MARKS"), QStringLiteral("im.summary_nds as SUMMARY_NDS_MARKS"), QStringLiteral("im.io_status"),
        QStringLiteral("im.io_status_dt"),
        QStringLiteral("(select max(id) from out_invoices_marks_io where id_out_invoices_marks = im.id) as IO_LAST_ID"),
        QStringLiteral("rec.mdlp_notregistered as RECEIVER_MDLP_NOTREG"), QStringLiteral("cons.mdlp_notregistered as RECEIVER_MDLP_NOTREG1"),
    };
    // Extra columns reach the result through the "a.*" of the outer select and need no further
    // change there.
    inner << Pieces.ExtraColumns;
    // Only the outer level can use IO_LAST_ID to join the exchange record, as it is computed one
    // level below. IO_LAST_DOC_TYPE_NAME is reserved as null, to be filled while the rows are
    // loaded.
    QString sql = QStringLiteral("select a.*, b.doc_type as IO_LAST_DOC_TYPE, cast(null as varchar(50)) as IO_LAST_DOC_TYPE_NAME, "
                                 "decode(b.io_type,0,'Входящий','Исходящий') as IO_LAST_IO_TYPE_NAME, b.io_type as IO_LAST_IO_TYPE, "
                                 "b.oper_text as IO_LAST_OPER_TEXT, b.oper_result as IO_LAST_OPER_RESULT, "
                                 "decode(b.oper_result,1,'Принято',2,'Отказано') as IO_LAST_OPER_RESULT_NAME, "
                                 "b.oper_result_text as IO_LAST_OPER_RESULT_TEXT, b.document_id as IO_LAST_DOCUMENT_ID, "
                                 "b.document_dt as IO_LAST_DOCUMENT_DT, ")
                  + MDLPSentTypeDecodeSQL(QStringLiteral("a.sent_type")) + QStringLiteral(" as SENT_TYPE_NAME, ")
                  + MDLPIOStatusDecodeSQL(QStringLiteral("a.IO_STATUS")) + QStringLiteral(" as IO_STATUS_TEXT from (\nselect ")
                  + inner.join(QStringLiteral(",\n"));
    // The document rows are found and sorted as keys first, without their marks, and everything
    // else is read afterwards in that order: a sort of the whole wide records of a year's moves
    // costs several times the reading. The key query keeps the inner joins (they filter) and the
    // left joins the row conditions name (by alias, with what they join through); the reading
    // joins every table by the keys with left joins, which keep the keys' order, the marks last,
    // so that each row's own tables are read once for all its marks, and the conditions on the
    // marks apply there. The quantities' texts and numbers come from the key query as aggregates
    // of the row's one group: computed once a row, not once a mark.
    struct Join
    {
        // line starts with "join", without "left", because the key query and the reading level put
        // their own join kind in front of it.
        QString alias, line, through; // through: the alias its condition joins by ("" for i and ir)
        bool outer;
    };
    // The order is a rule: a table must come after the one named in its through field, as cards
    // comes after iir. The SQL needs this because a join condition may use only aliases already
    // introduced, and the backward pass over this list relies on it too.
    const std::vector<Join> joins = {
        {QStringLiteral("g"), QStringLiteral("join goods g on ir.id_goods = g.id"), QString(), goodsOuter},
        {QStringLiteral("dr"), QStringLiteral("join doc_reasons dr on i.id_doc_reasons = dr.id"), QString(), false},
        {QStringLiteral("bal"), QStringLiteral("join in_invoices_rows_reg bal on bal.id_in_invoices_rows = ir.id_in_invoices_rows"), QString(), true},
        {QStringLiteral("st"), QStringLiteral("join orgs st on i.id_storage = st.id"), QString(), true},
        {QStringLiteral("st_parent"), QStringLiteral("join orgs st_parent on st.id_parent_org = st_parent.id"), QStringLiteral("st"), true},
        {QStringLiteral("rec"), QStringLiteral("join orgs rec on rec.id = i.id_orgs"), QString(), true},
        {QStringLiteral("rec_parent"), QStringLiteral("join orgs rec_parent on rec.id_parent_org = rec_parent.id"), QStringLiteral("rec"), true},
        {QStringLiteral("cons"), QStringLiteral("join orgs cons on cons.id = i.id_orgs_consignee"), QString(), true},
        {QStringLiteral("iir"), QStringLiteral("join in_invoices_rows iir on ir.id_in_invoices_rows = iir.id"), QString(), true},
        {QStringLiteral("cards"), QStringLiteral("join cards on iir.id_cards = cards.id"), QStringLiteral("iir"), true},
    };
    // Tells whether a text uses an alias. The alias must be followed by a dot and must not
    // continue a longer word: "st" is found in "and st.id_parent_org = 5" but not in
    // "st_parent.name", and "g" is not found in "config.x". Case is ignored. The alias goes into
    // the pattern unescaped, so it has to consist of plain word characters.
    auto names = [](const QString &text, const QString &alias) {
        return QRegularExpression(QStringLiteral("(?<![\\w$])") + alias + QStringLiteral("\\."), QRegularExpression::CaseInsensitiveOption)
            .match(text)
            .hasMatch();
    };
    QStringList rowConditions, markConditions;
    // A condition moves as a whole. One that names both im and another table, like marking item 0
    // with cards and im, goes to the marks side, where the other tables are joined as well. Left
    // in the key query it would name an alias that does not exist there.
    for (const QString &c : where)
        (names(c, QStringLiteral("im")) ? markConditions : rowConditions) << c;
    // Together with the left join of the marks this acts as an inner join: a document row without
    // marks yields one record with a null im.id, which is dropped here.
    if (!marksOuter)
        markConditions << QStringLiteral("and im.id is not null");
    const QString rowText = rowConditions.join(QLatin1Char('\n'));
    std::vector<bool> kept(joins.size());
    // Runs from the last table to the first, so that a needed table can still mark the one it
    // joins through before that one is judged. With "cards.ismarking = 1" in the row conditions,
    // cards (position 9) is kept and sets iir (position 8), although no condition names iir.
    // Testing n before decreasing it ends the loop at 0 without wrapping the unsigned index.
    for (size_t n = joins.size(); n-- > 0;) {
        const Join &j = joins[n];
        // An inner join stays because dropping it would change which rows are found. bal stays
        // because the key query's aggregates read its balance, whatever the filters are.
        kept[n] = kept[n] || !j.outer || j.alias == QLatin1String("bal") || names(rowText, j.alias);
        if (kept[n] && !j.through.isEmpty())
            for (size_t m = 0; m < n; ++m)
                if (joins[m].alias == j.through)
                    kept[m] = true;
    }
    // Opens the key query. max has nothing to choose between here: its arguments depend on the row
    // being grouped, and the aggregate is there because the select is grouped by i.id and ir.id.
    // coalesce and nullif give a row without a balance record the fraction 0/1, so the denominator
    // is never null or 0.
    sql += QStringLiteral("\n from (\n select i.id as k_doc, ir.id as k_row,\n"
                          " max(get_rational_norm_string(ir.quantity,ir.quantity_dnmr)) as k_quantity_string,\n"
                          " max(get_rational_dbl(ir.quantity,ir.quantity_dnmr,-6)) as k_quantity_dbl,\n"
                          " max(get_rational_norm_string(coalesce(bal.balance,0),coalesce(nullif(bal.balance_dnmr,0),1))) as k_balance_string,\n"
                          " max(get_rational_dbl(coalesce(bal.balance,0),coalesce(nullif(bal.balance_dnmr,0),1),-6)) as k_balance_dbl\n"
                          " from out_invoices i\n join out_invoices_rows ir on ir.id_out_invoices = i.id\n");
    // Written in list order, so a table that others join through stands before them.
    for (size_t n = 0; n < joins.size(); ++n)
        if (kept[n])
            sql += (joins[n].outer ? QStringLiteral(" left ") : QStringLiteral(" ")) + joins[n].line + QLatin1Char('\n');
    // Grouping by both keys leaves one record per document row, and the sort puts the highest
    // invoice ID first. The keys are then joined back to their own tables, because the joins that
    // follow refer to i and ir.
    sql += QStringLiteral(" where 1=1\n") + rowText + QStringLiteral("\n group by i.id, ir.id\n order by i.id desc\n) k\n"
                                                                   " left join out_invoices_rows ir on ir.id = k.k_row\n"
                                                                   " left join out_invoices i on i.id = k.k_doc\n");
    // Here the whole list is joined, including the tables left out above, since their columns are
    // selected. The outer flag is ignored: the inner joins have already filtered the keys, so a
    // left join finds the same rows again.
    for (const Join &j : joins)
        sql += QStringLiteral(" left ") + j.line + QLatin1Char('\n');
    // The conditions on marks come after the join in a where clause, not in its "on" part; there
    // they would blank the mark columns of a row instead of removing it.
    sql += QStringLiteral(" left join out_invoices_marks im on im.id_out_invoices_rows = ir.id\n where 1=1\n") + markConditions.join(QLatin1Char('\n'))
           + QLatin1Char('\n');
    // A left join, so that marks without an exchange record, and document rows without a mark,
    // stay in the list.
    sql += QStringLiteral(") a\nleft join out_invoices_marks_io b on b.id = a.io_last_id");
    q.SQL = sql;
    return q;
}
