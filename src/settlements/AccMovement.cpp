/*
 * Builds one Firebird EXECUTE BLOCK that returns the movement on an account: an opening balance
 * line, the postings in order with a running balance, and a closing line with the turnover. Query
 * assembles the text from fixed pieces and optional filters, and sets the matching parameters
 * along the way; Open runs it into a data set. Inside the block temp_ids_idx holds a signed
 * balance for each account of the card, and the same split is run again after each posting. Totals
 * later picks the opening and closing figures out of the rows by their TAG_TYPE: 0 opening, 1
 * posting, 2 closing.
 */
#include "AccMovement.h"

#include "MemDataSet.h"

namespace {

// Follows directly after the parenthesis that closes the inputs, and ends by opening the block's
// body, which the last "end" in Query closes. Totals looks up TAG_TYPE, BALANCE_* and SUMMARY_* by
// these names, so renaming one here means changing it there.
const QString kOutputs = QStringLiteral(
    " returns ( TAG_TYPE smallint\r\n"
    " ,DATE_DOC DATE, ID_DOC type of column oper.id_doc, ID TID, ID_ROW  TID\r\n"
    " ,ID_OPER_TYPES TID, NAME_OPER_TYPES TNAME_NULL\r\n"
    " ,SUMMARY_DEBET TMONEY_NULL\r\n"
    " ,SUMMARY_KREDIT TMONEY_NULL\r\n"
    " ,BALANCE_DEBET TMONEY,BALANCE_KREDIT TMONEY\r\n"
    " ,PRICE_DEBET TMONEY_NULL, QUANTITY_DEBET TQUANTITY, QUANTITY_DNMR_DEBET TDNMR, QUANTITY_STRING_DEBET VARCHAR(30)\r\n"
    " ,PRICE_KREDIT TMONEY_NULL, QUANTITY_KREDIT TQUANTITY, QUANTITY_DNMR_KREDIT TDNMR, QUANTITY_STRING_KREDIT VARCHAR(30)\r\n"
    " ,ID_ACCOUNTS TID,ID_ACCOUNTS_DEBET TID, CODE_ACCOUNTS_DEBET TEXTERNALCODE, NAME_ACCOUNTS_DEBET TNAME_NULL\r\n"
    " ,ID_ACCOUNTS_KREDIT TID, CODE_ACCOUNTS_KREDIT TEXTERNALCODE, NAME_ACCOUNTS_KREDIT TNAME_NULL\r\n"
    " ,ID_DB_USERS TID, NAME_DB_USERS TNAME_NULL\r\n"
    " ,ID_DB_USERS_CREATE TID, NAME_DB_USERS_CREATE TNAME_NULL\r\n"
    " ,ID_DB_USERS_ROWS TID, NAME_DB_USERS_ROWS TNAME_NULL\r\n"
    " ,ID_STORAGE TID, NAME_STORAGE TNAME_NULL\r\n"
    " ,REGDT TREGDT_NULL, REGDT_ROWS TREGDT_NULL\r\n"
    " ,COMMENTS_ROWS type of column OPER_ROWS.COMMENTS, COMMENTS type of column OPER.COMMENTS)\r\n"
    "as\r\n"
    " declare variable SUM_DEBET TMONEY;\r\n"
    " declare variable SUM_KREDIT TMONEY;\r\n"
    " declare variable SUMMARY_BALANCE TMONEY;\r\n"
    " declare variable ACCOUNT_TYPE smallint;\r\n"
    "begin\r\n");

// Every column of an opening or closing line that is not a balance.
const QString kEmptyLine = QStringLiteral(
    "ID_DOC = null; ID = null; ID_ROW = null;\r\n"
    "SUMMARY_DEBET = null; SUMMARY_KREDIT = null;\r\n"
    "PRICE_DEBET = null; QUANTITY_DEBET = null; QUANTITY_DNMR_DEBET = null; QUANTITY_STRING_DEBET = null;\r\n"
    "PRICE_KREDIT = null; QUANTITY_KREDIT = null; QUANTITY_DNMR_KREDIT = null; QUANTITY_STRING_KREDIT = null;\r\n"
    "ID_ACCOUNTS = null; ID_ACCOUNTS_DEBET = null; CODE_ACCOUNTS_DEBET = null; NAME_ACCOUNTS_DEBET = null;\r\n"
    "ID_ACCOUNTS_KREDIT = null; CODE_ACCOUNTS_KREDIT = null; NAME_ACCOUNTS_KREDIT = null;\r\n"
    "ID_DB_USERS = null; NAME_DB_USERS = null; ID_DB_USERS_CREATE = null; NAME_DB_USERS_CREATE = null;\r\n"
    "ID_DB_USERS_ROWS = null; NAME_DB_USERS_ROWS = null;\r\n"
    "REGDT = null; REGDT_ROWS = null; COMMENTS = null; COMMENTS_ROWS = null;\r\n");

// The side rule summed over the card's accounts in temp_ids_idx (ID account, BIGINT_VALUE its
// type, SUMMARY_VALUE its signed balance).
const QString kSplit = QStringLiteral(
    "select\r\n"
    " coalesce(sum(case when summary_value>0 and bigint_value in (0,1) or summary_value<0 and bigint_value=1 then summary_value else 0 end),0)\r\n"
    ",coalesce(sum(case when summary_value>0 and bigint_value=2 or summary_value<0 and bigint_value in (0,2) then -summary_value else 0 end),0)\r\n"
    "from temp_ids_idx\r\n"
    "into :BALANCE_DEBET,:BALANCE_KREDIT;\r\n");

// One half of the lines: side "d" lists the postings debiting a card's account, "k" those
// crediting one.
QString Half(bool debit, const QString &accountCond, const TAccMovementInput &in)
{
    // Five amount columns and five nulls, swapped between the halves. The halves are joined by
    // position, so both groups need the same number of columns.
    const QString sideGroup = QStringLiteral(",o_r.summary,o_r.price,o_r.quantity,o_r.quantity_dnmr,get_rational_norm_string(o_r.quantity,o_r.quantity_dnmr)\r\n");
    const QString nullGroup = QStringLiteral(",null,null,null,null,null\r\n");
    // The alias of the side that has to belong to the card. It drives the filter, ID_ACCOUNTS and
    // the account type, while the other alias supplies the opposite account's code and name.
    const QString a = debit ? QStringLiteral("a_d") : QStringLiteral("a_k");
    QString s = QStringLiteral(
        "select o.DATE_DOC,o.ID_DOC,o.ID, o_r.ID\r\n"
        ",o.id_oper_types, (select name from oper_types where id = o.id_oper_types)\r\n");
    s += debit ? sideGroup + nullGroup : nullGroup + sideGroup;
    s += QStringLiteral(",%1.id as ID_ACCOUNTS,o_r.ID_ACCOUNTS_DEBET,o_r.ID_ACCOUNTS_KREDIT\r\n").arg(a);
    s += QStringLiteral(
        ",a_d.code,a_k.code,a_d.name,a_k.name\r\n"
        ",o.id_db_users, (select name from db_users where id = o.id_db_users)\r\n"
        ",o.id_db_users_create, (select name from db_users where id = o.id_db_users_create)\r\n"
        ",o_r.id_db_users, (select name from db_users where id = o_r.id_db_users)\r\n"
        ",o.id_storage,(select name from orgs where id = o.id_storage)\r\n"
        ",o.regdt,o_r.regdt\r\n"
        ",o.comments,o_r.comments\r\n");
    s += QStringLiteral(",%1.account_type\r\n").arg(a);
    s += QStringLiteral(
        "from oper o\r\n"
        "join oper_rows o_r on o.id = o_r.id_oper\r\n"
        "left join accounts a_d on o_r.id_accounts_debet = a_d.id\r\n"
        "left join accounts a_k on o_r.id_accounts_kredit = a_k.id\r\n"
        "where ");
    // The bounds that follow include both end dates. The opening balance takes dates strictly
    // before the minimum, so a posting dated on it is counted once, as a line.
    s += accountCond.arg(a);
    if (in.MinDate != 0)
        s += QStringLiteral("and o.date_doc >= :p_min_date\r\n");
    if (in.MaxDate != 0)
        s += QStringLiteral("and o.date_doc <= :p_max_date\r\n");
    if (in.IDStorage != 0)
        s += QStringLiteral("and o.ID_STORAGE = :p_id_storage\r\n");
    return s;
}

// Reads a money column; a missing field or a null gives a default Currency instead of an error.
Currency Cur(MemDataSet &t, const char *name)
{
    Field *f = t.FindField(QLatin1String(name));
    return !f || f->IsNull() ? Currency() : f->AsCurrency();
}

} // namespace

const QString TAccMovement::NoAccountText = QStringLiteral("Не указан аналитический или синтетически счет для запроса движения");

// Query does not make this test itself: with an id of 0 it goes by the code, even a blank one.
bool TAccMovement::HasAccount() const { return Input.IDAccount != 0 || !Input.CodeAccount.trimmed().isEmpty(); }

TLedgerQuery TAccMovement::Query() const
{
    const TAccMovementInput &in = Input;
    // An id wins over a code, for the card's account and for the corresponding one alike. The card
    // by id covers a single account, by code the accounts whose code starts with it.
    const bool byId = in.IDAccount != 0;
    const bool corrById = in.IDCorrAccount != 0;
    const bool corrByCode = !corrById && !in.CodeCorrAccount.trimmed().isEmpty();
    TLedgerQuery q;
    QString &s = q.SQL;

    // 1. Inputs.
    s = QStringLiteral("execute block (P_EMPTY smallint = :P_EMPTY\r\n");
    q.Set(QStringLiteral("P_EMPTY"), Variant(qint16(0)));
    if (in.MinDate != 0) {
        s += QStringLiteral(",P_MIN_DATE DATE = :P_MIN_DATE\r\n");
        q.Set(QStringLiteral("P_MIN_DATE"), Variant::fromDateTime(in.MinDate));
    }
    if (in.MaxDate != 0) {
        s += QStringLiteral(",P_MAX_DATE DATE = :P_MAX_DATE\r\n");
        q.Set(QStringLiteral("P_MAX_DATE"), Variant::fromDateTime(in.MaxDate));
    }
    if (in.IDStorage != 0) {
        s += QStringLiteral(",P_ID_STORAGE TID = :P_ID_STORAGE\r\n");
        q.Set(QStringLiteral("P_ID_STORAGE"), Variant(in.IDStorage));
    }
    if (in.IDOperTypes != 0) {
        s += QStringLiteral(",P_ID_OPER_TYPES TID = :P_ID_OPER_TYPES\r\n");
        q.Set(QStringLiteral("P_ID_OPER_TYPES"), Variant(in.IDOperTypes));
    }
    if (byId) {
        s += QStringLiteral(",P_ID_ACCOUNTS TID = :P_ID_ACCOUNTS\r\n");
        q.Set(QStringLiteral("P_ID_ACCOUNTS"), Variant(in.IDAccount));
    } else {
        s += QStringLiteral(",P_CODE_ACCOUNTS TEXTERNALCODE = :P_CODE_ACCOUNTS\r\n");
        q.Set(QStringLiteral("P_CODE_ACCOUNTS"), Variant(TAccountsChart::NormCode(in.CodeAccount)));
    }
    if (corrById) {
        s += QStringLiteral(",P_ID_CORR_ACCOUNTS TID = :P_ID_CORR_ACCOUNTS\r\n");
        q.Set(QStringLiteral("P_ID_CORR_ACCOUNTS"), Variant(in.IDCorrAccount));
    } else if (corrByCode) {
        s += QStringLiteral(",P_CODE_CORR_ACCOUNTS TEXTERNALCODE = :P_CODE_CORR_ACCOUNTS\r\n");
        q.Set(QStringLiteral("P_CODE_CORR_ACCOUNTS"), Variant(TAccountsChart::NormCode(in.CodeCorrAccount)));
    }
    s += QStringLiteral(")\r\n");

    // 2, 3. Outputs and variables.
    s += kOutputs;

    // 4. The opening line.
    const QString storage = in.IDStorage != 0
        ? QStringLiteral("ID_STORAGE = :P_ID_STORAGE; select name from orgs where id = :P_ID_STORAGE into :NAME_STORAGE;\r\n")
        : QStringLiteral("ID_STORAGE = NULL; NAME_STORAGE = null;\r\n");
    const QString accountType = byId
        ? QStringLiteral("select ACCOUNT_TYPE from accounts where id = :P_ID_ACCOUNTS into :ACCOUNT_TYPE; ACCOUNT_TYPE = coalesce(account_type,0);\r\n")
        : QStringLiteral("ACCOUNT_TYPE = 0;\r\n");
    s += QStringLiteral("TAG_TYPE = 0;\r\nID_OPER_TYPES = null;\r\nNAME_OPER_TYPES = 'Итого на начало периода';\r\n");
    s += in.MinDate != 0 ? QStringLiteral("DATE_DOC = :P_MIN_DATE;\r\n") : QStringLiteral("DATE_DOC = NULL;\r\n");
    s += QStringLiteral("SUM_DEBET = 0;\r\nSUM_KREDIT = 0;\r\n");
    s += kEmptyLine + storage + accountType;

    // 5. The opening balance of each card's account, over every storage.
    const QString accountCond = byId ? QStringLiteral(" %1.id =:P_ID_ACCOUNTS\r\n") : QStringLiteral(" %1.code starting :p_code_accounts\r\n");
    // The split sums the whole table without a filter, so rows left by an earlier run would be
    // added to this card's balance.
    s += QStringLiteral("delete from temp_ids_idx;\r\n"
                        "insert into temp_ids_idx(ID, BIGINT_VALUE,SUMMARY_VALUE)\r\n"
                        "select a.id,a.account_type,\r\n");
    // The signed opening balance is debits minus credits before the start date, plus the initial
    // balance. Without a start date there is nothing before the period, and the expression begins
    // with the plus sign of the initial balance. The coalesce calls turn missing sums into 0,
    // since one null would make the whole sum null.
    if (in.MinDate != 0)
        s += QStringLiteral(
            "coalesce((select sum(o_r.summary)\r\n"
            "from oper_rows o_r join oper  o  on o_r.id_oper = o.id\r\n"
            "where o_r.id_accounts_debet = a.id and o.date_doc<:P_MIN_DATE\r\n"
            "),0)\r\n"
            "-coalesce((select sum(o_r1.summary) from oper_rows o_r1 join oper  o1  on o_r1.id_oper = o1.id\r\n"
            "where o_r1.id_accounts_kredit = a.id and o1.date_doc<:P_MIN_DATE\r\n"
            "),0)\r\n");
    s += QStringLiteral("+coalesce((select sum(summary) from accounts_balances_init where id_accounts=a.id\r\n"
                        "),0)\r\n"
                        "as SUMMARY_BALANCE\r\n"
                        "from accounts a\r\n"
                        "where ");
    s += accountCond.arg(QStringLiteral("a"));
    s += QStringLiteral(";\r\n");

    // 6. Its split, the opening line.
    s += kSplit + QStringLiteral("SUSPEND;\r\n");

    // 7. The lines.
    s += QStringLiteral("TAG_TYPE =1;\r\nfor\r\n");
    // With a card by code a posting can have both its accounts in the card. It then comes once
    // from each half, and union keeps both rows because their amounts stand in different columns.
    s += Half(true, accountCond, in) + QStringLiteral("union\r\n") + Half(false, accountCond, in);
    // The sort goes by position: date, operation id, row id; the running balance depends on it.
    // The line break after the SQL remark has to stay, or the remark would swallow the "into". The
    // variables are matched by position to the select list in Half, so a column added there needs
    // its variable at the same place here.
    s += QStringLiteral(
        "order by 1,3,4 --date_doc,id_oper,id_oper_rows\r\n"
        "into :DATE_DOC,:ID_DOC,:ID,:ID_ROW, ID_OPER_TYPES,NAME_OPER_TYPES\r\n"
        ",:SUMMARY_DEBET,:PRICE_DEBET,:QUANTITY_DEBET,:QUANTITY_DNMR_DEBET,:QUANTITY_STRING_DEBET\r\n"
        ",:SUMMARY_KREDIT,:PRICE_KREDIT,:QUANTITY_KREDIT,:QUANTITY_DNMR_KREDIT,:QUANTITY_STRING_KREDIT\r\n"
        ",:ID_ACCOUNTS,:ID_ACCOUNTS_DEBET,:ID_ACCOUNTS_KREDIT\r\n"
        ",:CODE_ACCOUNTS_DEBET,:CODE_ACCOUNTS_KREDIT\r\n"
        ",:NAME_ACCOUNTS_DEBET,:NAME_ACCOUNTS_KREDIT\r\n"
        ",:ID_DB_USERS, :NAME_DB_USERS\r\n"
        ",:ID_DB_USERS_CREATE, :NAME_DB_USERS_CREATE\r\n"
        ",:ID_DB_USERS_ROWS, :NAME_DB_USERS_ROWS\r\n"
        ",:ID_STORAGE,:NAME_STORAGE\r\n"
        ",:REGDT,:REGDT_ROWS\r\n"
        ",:COMMENTS,:COMMENTS_ROWS\r\n"
        ",:ACCOUNT_TYPE\r\n"
        "do begin\r\n"
        "update temp_ids_idx set summary_value = coalesce(summary_value,0) + coalesce(:summary_debet,0)-coalesce(:summary_kredit,0)\r\n"
        "where id = :ID_ACCOUNTS;\r\n");
    // Run after the update, so each line shows the balance including its own posting, over all the
    // card's accounts.
    s += kSplit;

    // 8, 9. The line filters: what is listed and counted into the turnover.
    s += QStringLiteral("if (1=1\r\n");
    // The corresponding account is on the opposite side: the credit account for a debit line, the
    // debit account for a credit line. Which half a row came from is seen by which summary is not
    // null.
    if (corrById)
        s += QStringLiteral("and (summary_debet is not null and ID_ACCOUNTS_KREDIT = :P_ID_CORR_ACCOUNTS\r\n"
                            "or summary_kredit is not null and ID_ACCOUNTS_DEBET = :P_ID_CORR_ACCOUNTS)\r\n");
    else if (corrByCode)
        s += QStringLiteral("and (summary_debet is not null and CODE_ACCOUNTS_KREDIT starting :P_CODE_CORR_ACCOUNTS\r\n"
                            "or summary_kredit is not null and CODE_ACCOUNTS_DEBET starting :P_CODE_CORR_ACCOUNTS)\r\n");
    if (in.IDOperTypes != 0)
        s += QStringLiteral("and (ID_OPER_TYPES = :P_ID_OPER_TYPES)\r\n");
    s += QStringLiteral(")\r\n"
                        "then begin\r\n"
                        "SUM_DEBET = SUM_DEBET + coalesce(SUMMARY_DEBET,0);\r\n"
                        "SUM_KREDIT = SUM_KREDIT + coalesce(SUMMARY_KREDIT,0);\r\n"
                        "SUSPEND;\r\n"
                        "end\r\n"
                        "end\r\n");

    // 10. The closing line: the balance after the last posting and the listed turnover.
    s += QStringLiteral("TAG_TYPE = 2;\r\nID_OPER_TYPES = null;\r\nNAME_OPER_TYPES = 'Итого на конец периода';\r\n");
    s += in.MaxDate != 0 ? QStringLiteral("DATE_DOC = :P_MAX_DATE;\r\n") : QStringLiteral("DATE_DOC = NULL;\r\n");
    // The balances are not computed again here: they still hold the split after the last posting,
    // or the opening one when there was none. The turnover has to be assigned after kEmptyLine,
    // which sets both summary columns to null.
    s += kEmptyLine + storage + accountType;
    s += QStringLiteral("SUMMARY_DEBET = SUM_DEBET;\r\nSUMMARY_KREDIT = SUM_KREDIT;\r\nSUSPEND;\r\nend\r\n");
    return q;
}

// The text and the parameters are built anew on each call, so a change to Input takes effect with
// the next Open.
void TAccMovement::Open(fb::Database *db, MemDataSet *dest) const { Query().Open(db, dest); }

// Returns default totals when the data set is closed or empty. The turnover is taken from the
// closing line, so it covers the postings that passed the line filters, while the balances cover
// those the filters left out too.
TAccMovementTotals TAccMovement::Totals(MemDataSet &rows)
{
    TAccMovementTotals t;
    if (!rows.Active() || rows.IsEmpty())
        return t;
    // The opening line comes first and the closing line last in the block's order; by their
    // kinds they are found whatever order the window applies.
    MemDataSet clone;
    // The loop moves the clone's cursor, so First and Next are not called on the caller's data
    // set.
    clone.CloneCursor(rows);
    for (clone.First(); !clone.Eof(); clone.Next()) {
        const int tag = clone.FieldByName(QStringLiteral("TAG_TYPE"))->AsInteger();
        if (tag == 0) {
            t.Debet1 = Cur(clone, "BALANCE_DEBET");
            t.Kredit1 = Cur(clone, "BALANCE_KREDIT");
        } else if (tag == 2) {
            t.Debet2 = Cur(clone, "BALANCE_DEBET");
            t.Kredit2 = Cur(clone, "BALANCE_KREDIT");
            t.OborotDebet = Cur(clone, "SUMMARY_DEBET");
            t.OborotKredit = Cur(clone, "SUMMARY_KREDIT");
        }
    }
    return t;
}
