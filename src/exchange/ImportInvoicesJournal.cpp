/*
 * Builds the filtered query over import_invoices, runs it on a thread that fills the journal's
 * table, and carries the user's actions on entries into both the database and the loaded rows. A
 * filter is turned into statement text and, separately, into named parameters, and the two must
 * take the same branches. The thread writes straight into the journal's Table, so the table is
 * closed before the start, and Loaded sets formats and position after the end. Row colours come
 * from rule names: JournalRowRules lists those that hold for a row and ApplyJournalRules applies
 * their styles in that order.
 */
#include "ImportInvoicesJournal.h"

#include "DM.h"
#include "RefLookups.h"
#include "Exceptions.h"
#include "ShowColumnProperties.h"
#include "UibHelpers.h"
#include "zvFiles.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <cmath>
#include <memory>

namespace {

// The entry's columns, the answer texts filled by the load, our names and the two counts.
const QString kJournalSelect = QStringLiteral(
    "select ii.*\n"
    ",cast(null as varchar(20)) as answer_type_txt\n"
    ",cast(null as varchar(20)) as EGAIS_ANSWER_TICKET1_TXT\n"
    ",cast(null as varchar(20)) as EGAIS_ANSWER_TICKET2_TXT\n"
    ",orgs.name as name_org_internal\n"
    ",cons.name as name_consignee_internal\n"
    ",cons_from.name as name_consignor_internal\n"
    ",(select first 1 regdt_created from in_invoices where id_import_invoices = ii.id) as create_invoice_dt\n"
    ",(select count(*) from import_invoices_rows where id_import_invoices=ii.id) as ROWS_CNT\n"
    " from import_invoices ii\n"
    " left join orgs on ii.id_orgs = orgs.id\n"
    " left join orgs cons on ii.id_consignee = cons.id\n"
    " left join orgs cons_from on ii.id_consignor = cons_from.id\n"
    " where 1=1\n");

// The supplier and consignee, chosen or typed.
const QString kOrgID = QStringLiteral("and ii.id_orgs = :id_orgs\n");
// CONTAINING ignores case in Firebird. The typed text is looked for in the name from the document
// and in our own name, so an entry not yet linked to orgs, where the left join gives Null, can
// still match by the first half.
const QString kOrgText = QStringLiteral("and (ii.name_org containing :name_org or orgs.name containing :name_org)\n");
const QString kConsigneeID = QStringLiteral("and ii.id_consignee = :id_consignee\n");
// The parameter is name_org2 because supplier and consignee texts can stand in one statement with
// different values.
const QString kConsigneeText =
    QStringLiteral("and (ii.name_consignee containing :name_org2 or cons.name containing :name_org2)\n");
const QString kMinDate = QStringLiteral("and date_doc>=:min_date\n");
const QString kMaxDate = QStringLiteral("and date_doc<=:max_date\n");
// The lists of the settings page: the condition of choice 1 and of choice 2.
const char *const kStorageFound[2] = {"and ii.id_consignee is not null\n", "and ii.id_consignee is null\n"};
// In this list, as in the answer and EDO lists, choice 1 means the Null case; in kStorageFound
// choice 1 means the filled one.
const char *const kOrders[2] = {"and info_preq is null\n", "and info_preq is not null\n"};
// Choice 1 keeps entries from which no in_invoices record was created, choice 2 those that have at
// least one.
const char *const kImportStatus[2] = {
    "and not exists(select first 1 id from in_invoices where id_import_invoices = ii.id)\n",
    "and  exists(select first 1 id from in_invoices where id_import_invoices = ii.id)\n"};
const char *const kAnswer[2] = {"and answer_dt is null\n", "and answer_dt is not null\n"};
const char *const kEdoStatus[2] = {"and edo_status is null\n", "and edo_status is not null\n"};
const char *const kEdoID[2] = {"and edo_id is null\n", "and edo_id is not null\n"};
const QString kHideDeleted = QStringLiteral("and Date_deleted is null\n");
const QString kHideRejected = QStringLiteral("and Date_Rejected_Org is null\n");
// A Null count is taken as no duplicates, so such entries stay visible.
const QString kHideDuplicates = QStringLiteral("and (duplicates_cnt is null or duplicates_cnt=0)\n");
const QString kNumberDoc = QStringLiteral("and number_doc containing :number_doc\n");
// Only the column is upper-cased here; ImportInvoicesJournalParams must supply the value already
// upper-cased and with its percent signs.
const QString kEdoTemplate = QStringLiteral("and upper(edo_status) like :edo_status\n");
// The id after date_doc gives entries of the same date a fixed order.
const char *const kSorts[4] = {"order by ii.id", "order by ii.id desc", "order by ii.date_doc, ii.id",
                               "order by ii.date_doc desc, ii.id desc"};

const QString kUndelete = QStringLiteral("update import_invoices set date_deleted = null where id = :id");
// Deleting only stamps a date, so the entry stays in the table and kUndelete can bring it back.
// The values are passed without names, in the order they appear: date first, then id.
const QString kDelete = QStringLiteral("update import_invoices set date_deleted = :dt where id = :id");
const QString kOrgName = QStringLiteral("select name from orgs where id=:id");
const QString kSetConsignee = QStringLiteral("update import_invoices set id_consignee = :id_consignee where id = :id");
const QString kPackData = QStringLiteral("select packdata from import_invoices where id = :id");
const QString kEntry = QStringLiteral("select * from import_invoices where id= :id");

// The answer text columns and the type columns they follow.
const char *const kAnswerTexts[3][2] = {{"answer_type_txt", "answer_type"},
                                        {"EGAIS_ANSWER_TICKET1_TXT", "EGAIS_ANSWER_TICKET1_TYPE"},
                                        {"EGAIS_ANSWER_TICKET2_TXT", "EGAIS_ANSWER_TICKET2_TYPE"}};

// Choices 1 and 2 pick array items 0 and 1; 0 or another number adds no condition. The parameter
// type accepts only arrays of exactly two items.
void addChoice(QString &sql, int choice, const char *const (&conds)[2])
{
    if (choice == 1 || choice == 2)
        sql += QLatin1String(conds[choice - 1]);
}

// A column the dataset lacks counts as empty, the same as Null or an empty text, so callers need
// not check for it.
bool fieldEmpty(const DataSet &ds, const char *name)
{
    const Field *f = ds.FindField(QLatin1String(name));
    return !f || f->IsNull() || f->AsString().isEmpty();
}

// Gives an empty string for a missing column or a Null, so the result can be compared or searched
// directly.
QString fieldText(const DataSet &ds, const char *name)
{
    const Field *f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsString() : QString();
}

} // namespace

// Writes the bytes to a new zip file in the temporary pack folder and returns its path. On failure
// it shows a hint and returns an empty string, which callers must check for.
QString WritePackFile(const QByteArray &pack)
{
    const QString file = CreateUniqueFile(GetTempPackDir(), QStringLiteral("tmp_pack_"), QStringLiteral(".zip"));
    QFile f(file);
    // The order matters: rights are narrowed to the owner before the data goes in. A short write
    // fails too, since the written size is compared with the whole.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(pack) != pack.size()) {
        CreateHintW(f.errorString(), QStringLiteral("Ошибка записи файла ") + file);
        return QString();
    }
    return file;
}

// A chosen ID takes precedence over the typed text, so at most one of the two conditions is added
// for each party. A condition with a parameter added here needs its value under the same test in
// ImportInvoicesJournalParams.
QString ImportInvoicesJournalSQL(const ImportInvoicesJournalFilter &f)
{
    QString sql = kJournalSelect;
    if (f.IDOrg != 0)
        sql += kOrgID;
    else if (!f.OrgText.isEmpty())
        sql += kOrgText;
    if (f.IDConsignee != 0)
        sql += kConsigneeID;
    else if (!f.ConsigneeText.isEmpty())
        sql += kConsigneeText;
    addChoice(sql, f.StorageFound, kStorageFound);
    if (f.MinDate != 0)
        sql += kMinDate;
    if (f.MaxDate != 0)
        sql += kMaxDate;
    addChoice(sql, f.Orders, kOrders);
    addChoice(sql, f.ImportStatus, kImportStatus);
    addChoice(sql, f.Answer, kAnswer);
    addChoice(sql, f.EdoStatus, kEdoStatus);
    addChoice(sql, f.EdoID, kEdoID);
    if (f.HideDeleted)
        sql += kHideDeleted;
    if (f.HideRejected)
        sql += kHideRejected;
    if (f.HideDuplicates)
        sql += kHideDuplicates;
    if (!f.NumberDoc.isEmpty())
        sql += kNumberDoc;
    if (!f.EdoStatusTemplate.isEmpty())
        sql += kEdoTemplate;
    // A Sort outside 0 to 3, such as -1 or 7, falls back to item 1, newest id first, and so never
    // indexes past the array.
    return sql + QLatin1String(kSorts[f.Sort >= 0 && f.Sort < 4 ? f.Sort : 1]);
}

// Repeats the tests of ImportInvoicesJournalSQL one by one, so that each name given has its place
// in the statement and the reverse. Choices and hide flags carry no values and are absent here.
std::vector<std::pair<QString, Variant>> ImportInvoicesJournalParams(const ImportInvoicesJournalFilter &f)
{
    std::vector<std::pair<QString, Variant>> p;
    if (f.IDOrg != 0)
        p.emplace_back(QStringLiteral("id_orgs"), Variant(f.IDOrg));
    else if (!f.OrgText.isEmpty())
        p.emplace_back(QStringLiteral("name_org"), Variant(f.OrgText));
    if (f.IDConsignee != 0)
        p.emplace_back(QStringLiteral("id_consignee"), Variant(f.IDConsignee));
    else if (!f.ConsigneeText.isEmpty())
        p.emplace_back(QStringLiteral("name_org2"), Variant(f.ConsigneeText));
    // The time of day is dropped from both bounds: 45000.75 is sent as 45000. Zero means the bound
    // is not set.
    if (f.MinDate != 0)
        p.emplace_back(QStringLiteral("min_date"), Variant::fromDateTime(std::floor(f.MinDate)));
    if (f.MaxDate != 0)
        p.emplace_back(QStringLiteral("max_date"), Variant::fromDateTime(std::floor(f.MaxDate)));
    if (!f.NumberDoc.isEmpty())
        p.emplace_back(QStringLiteral("number_doc"), Variant(f.NumberDoc));
    // Turns the template "ok" into "%OK%", which together with upper() in kEdoTemplate finds the
    // text anywhere in the status in either case.
    if (!f.EdoStatusTemplate.isEmpty())
        p.emplace_back(QStringLiteral("edo_status"), Variant(QLatin1Char('%') + f.EdoStatusTemplate.toUpper() + QLatin1Char('%')));
    return p;
}

// Null, empty and 0 all mean no answer and give an empty text; a code outside 0 to 3, such as 7,
// shows as "?".
QString AnswerTypeText(const Variant &type)
{
    if (type.isNullOrEmpty())
        return QString();
    switch (type.toInt()) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("Подтверждено");
    case 2:
        return QStringLiteral("Отвергнуто");
    case 3:
        return QStringLiteral("Расхождения");
    default:
        return QStringLiteral("?");
    }
}

// Derives each text anew from its type column, so a type that went back to Null also clears its
// text. The row must be open for change: Execute calls Edit first, and BeforePost runs while the
// row is being posted. A pair with either column missing is skipped.
void SetAnswerTexts(DataSet &ds)
{
    for (const auto &c : kAnswerTexts) {
        Field *txt = ds.FindField(QLatin1String(c[0]));
        const Field *type = ds.FindField(QLatin1String(c[1]));
        if (txt && type)
            txt->SetAsString(AnswerTypeText(type->Value()));
    }
}

TDBImportInvoicesJournalThread::TDBImportInvoicesJournalThread(const ImportInvoicesJournalFilter &f)
    : TDBThread(true, enUIB)
{
    // Statement and parameters are fixed in the constructor, so changing the filter afterwards
    // does not affect a load already prepared.
    DirectRows = true;
    DisconnectAfterExecute = true;
    SQLText = ImportInvoicesJournalSQL(f);
    for (const auto &[name, value] : ImportInvoicesJournalParams(f))
        SetParam(name, value);
    // Rows are copied whole; the answer texts follow in the totalling walk.
}

// The base call runs the query and fills the dataset; the total and the answer texts are then
// worked out here, still on the worker thread, so the window has no second pass to make.
void TDBImportInvoicesJournalThread::Execute()
{
    TDBThread::Execute();
    // Nothing is totalled when the result is not a MemDataSet, was not opened, or the load was
    // cancelled.
    auto *mem = dynamic_cast<MemDataSet *>(ReturnData());
    if (!mem || !mem->Active() || Terminated())
        return;
    SetProgressText(QStringLiteral("Пересчет сумм"));
    Summary = Currency();
    const Field *sum = mem->FindField(QStringLiteral("SUMMARY"));
    if (!sum)
        return;
    // Only rows with an answer or ticket type get their texts (the statement gives Null).
    std::vector<const Field *> types;
    // A type column is watched only if its text column is present too, otherwise a row would be
    // edited with nothing to write.
    for (const auto &c : kAnswerTexts)
        if (const Field *f = mem->FindField(QLatin1String(c[1])); f && mem->FindField(QLatin1String(c[0])))
            types.push_back(f);
    for (mem->First(); !mem->Eof(); mem->Next()) {
        if (!sum->IsNull())
            Summary += sum->AsCurrency();
        // One edit fills all three texts, hence the break. With types 0, 1 and 2 the first is
        // passed over, the second triggers the edit, and the texts become empty, "Подтверждено"
        // and "Отвергнуто".
        for (const Field *f : types)
            if (!f->IsNull() && f->AsInteger() != 0) {
                mem->Edit();
                SetAnswerTexts(*mem);
                mem->Post();
                break;
            }
    }
}

// The names are keys: they must equal the literals in JournalRowRules, or a condition that holds
// finds no style. The order of this list does not decide which colour wins; the order in
// JournalRowRules does. The vector is built once, on the first call.
const std::vector<TJournalColorRule> &JournalColorRules()
{
    static const std::vector<TJournalColorRule> rules = {
        {"SELECTED", "", clNone, clNone, ""},
        {"NUMBER_DOC", "Цвет для накладных, номер которых похож на указанный", clNone, clInfoBk, ""},
        {"EDO_STATUS", "Цвет для накладных, ЭДО-статус которых похож на указанный", clNone, clInfoBk, ""},
        {"SYSTAGEGAIS", "Цвет для накладных, принятых через  ЕГАИС", clNone, clNone, ""},
        {"NULLCREATEINVOICEDT", "Цвет для не принятых в базу накладных", clDefault, clNone, "date_doc,number_doc"},
        {"NULLANSWERDT", "Цвет для накладных без ответа поставщику", clNone, clNone, ""},
        {"DELETED", "Цвет для удаленных накладных", clNone, clSilver, "import_dt,create_invoice_dt,date_deleted,summary"},
        {"NULLEGAISREG", "Цвет для накладных, не получивших регистрацию в ЕГАИС", clNone, clNone, ""},
        {"REJECTEDORG", "Цвет для накладных, отозванных поставщиком", clNone, clNone, ""},
        {"NOEDO_ID", "Цвет для накладных, НЕ имеющих код ЭДО", clNone, clNone, ""},
        {"EDO_ID", "Цвет для накладных, имеющих код ЭДО", clGreen, clNone, "id_org,name_org,id_org_extern,name_org_internal,org_adv"},
        {"DUPLICATES", "Цвет для накладных, имеющих повторы", clMaroon, clNone, "date_doc,number_doc,import_dt,name_org,name_org_internal"},
    };
    return rules;
}

// Registers the table's colours and fields under the rule names, the same names ApplyJournalRules
// later asks for.
void DefineJournalRules(TShowColumnProperties &props, const std::vector<TJournalColorRule> &rules)
{
    for (const TJournalColorRule &r : rules)
        props.SetValue(r.Name, r.Fields, r.Font, r.Back, zvNobold);
}

// The same font and background pass through each call, so a later rule sees, and can replace, what
// an earlier one set. EDO_ID and DUPLICATES both cover name_org, for example, and DUPLICATES comes
// later.
void ApplyJournalRules(const TShowColumnProperties &props, const QStringList &holding, const Field *field, CellFont &font,
                       TColor &background)
{
    for (const QString &name : holding)
        props.GetValue(name, field, font, background);
}

// A template equal to the one the list was filtered by is not highlighted, as it would mark every
// row. After loading with number "12", the template "12" colours nothing while "125" does.
bool JournalTemplateLive(const QString &templ, const QString &checked) { return !templ.isEmpty() && templ != checked; }

// Returns the names of the rules that hold for the current row, in a fixed order from weakest to
// last applied. Moving a line here changes which colour is applied last.
QStringList JournalRowRules(const DataSet &ds, const TJournalColorState &state)
{
    QStringList r;
    auto holds = [&](const char *name, bool cond) {
        if (cond)
            r << QLatin1String(name);
    };
    holds("SELECTED", state.Selected);
    holds("NUMBER_DOC", JournalTemplateLive(state.NumberTemplate, state.CheckedNumberDoc)
                            && fieldText(ds, "number_doc").contains(state.NumberTemplate, Qt::CaseInsensitive));
    holds("EDO_STATUS", JournalTemplateLive(state.EdoTemplate, state.CheckedEDOStatus)
                            && fieldText(ds, "EDO_STATUS").contains(state.EdoTemplate, Qt::CaseInsensitive));
    holds("SYSTAGEGAIS", fieldText(ds, "SYSTAG") == QStringLiteral("ЕГАИС"));
    holds("NULLCREATEINVOICEDT", fieldEmpty(ds, "create_invoice_dt"));
    holds("NULLANSWERDT", fieldEmpty(ds, "answer_dt"));
    holds("DELETED", !fieldEmpty(ds, "date_deleted"));
    holds("NULLEGAISREG", fieldEmpty(ds, "EGAIS_WBREGID"));
    holds("REJECTEDORG", !fieldEmpty(ds, "date_rejected_org"));
    // One test feeds both rules, so each row gets exactly one of NOEDO_ID and EDO_ID.
    const bool noEdo = fieldEmpty(ds, "EDO_ID");
    holds("NOEDO_ID", noEdo);
    holds("EDO_ID", !noEdo);
    const Field *dup = ds.FindField(QStringLiteral("duplicates_cnt"));
    holds("DUPLICATES", dup && !dup->IsNull() && dup->AsInteger() > 0);
    return r;
}

// The query delivers the answer texts as Null, so they are recomputed on each post;
// RefreshCurrentRow and the other editing methods rely on this and do not set them.
TImportInvoicesJournal::TImportInvoicesJournal(TDM *dm) : FDM(dm)
{
    Table.BeforePost = [](DataSet &ds) { SetAnswerTexts(ds); };
}

TImportInvoicesJournal::~TImportInvoicesJournal() { Table.Close(); }

// Returns a thread that is ready but not started. The caller starts it, must leave Table alone
// until it has ended, and then calls Loaded.
TDBImportInvoicesJournalThread *TImportInvoicesJournal::NewLoadThread(const ImportInvoicesJournalFilter &f)
{
    auto *th = new TDBImportInvoicesJournalThread(f);
    Table.Close();
    th->SetReturnData(&Table);
    // Remembered so that JournalTemplateLive can tell a template already used as a filter from a
    // new one.
    CheckedNumberDoc = f.NumberDoc;
    if (!f.EdoStatusTemplate.isEmpty())
        CheckedEDOStatus = f.EdoStatusTemplate;
    return th;
}

// Finishes a load on the filled table. The thread may be null, in which case the previous Summary
// stays.
void TImportInvoicesJournal::Loaded(TDBImportInvoicesJournalThread *thread, qint64 locateID)
{
    // The marks are IDs from the previous rows, which the new list may not hold, so they are
    // dropped even if the table did not open.
    Selected.clear();
    if (!Table.Active())
        return;
    Summary = thread ? thread->Summary : Summary;
    // The tests run from the exact name to the general ones. SUMMARY contains "SUMMA" and gets two
    // decimals. The third section of the number formats is a space, so zeros show blank. Text
    // columns are kept out of the number formats even when their name contains PRICE.
    for (Field *f : Table.FieldList()) {
        const QString n = f->FieldName().toUpper();
        const bool numeric = !f->IsStringField();
        if (n == QLatin1String("DUPLICATES_CNT"))
            f->DisplayFormat = QStringLiteral("#;; ;");
        else if (numeric && (n.contains(QLatin1String("SUMMA")) || n.contains(QLatin1String("PRICE"))))
            f->DisplayFormat = QStringLiteral(",0.00;; ;");
        else if (numeric && n.contains(QLatin1String("PERCENT")))
            f->DisplayFormat = QStringLiteral(",0.#;; ;");
        else if (n == QLatin1String("TIME_DOC"))
            f->DisplayFormat = QStringLiteral("hh:nn");
    }
    // Falls back to the first row when no ID was asked for or the filter has hidden that entry.
    if (locateID == 0 || !Table.Locate(QStringLiteral("ID"), Variant(locateID)))
        Table.First();
}

// Runs the load to its end before returning, while events are still handled. Gives false after an
// error, a cancellation or when the table is not open.
bool TImportInvoicesJournal::Load(const ImportInvoicesJournalFilter &f, qint64 locateID)
{
    TDBImportInvoicesJournalThread *th = NewLoadThread(f);
    bool ended = false, failed = false;
    // The thread frees itself after this handler.
    th->OnTerminate = [&](TDBThread *t) {
        ended = true;
        failed = !t->ExceptionMessage().isEmpty() || t->Terminated();
        if (!failed)
            Loaded(static_cast<TDBImportInvoicesJournalThread *>(t), locateID);
    };
    th->start();
    // The handler above refers to locals of this call, so leaving before ended is set would let it
    // write to variables that no longer exist. The thread object must not be used after this wait.
    WaitProcessingEvents([&] { return !ended; });
    return !failed && Table.Active();
}

// 0 stands for no entry: table closed, empty, or a Null ID. Callers test for it instead of
// checking the table again.
qint64 TImportInvoicesJournal::CurrentID() const
{
    const Field *f = IsOpenNotEmpty() ? Table.FindField(QStringLiteral("ID")) : nullptr;
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Searches from the first row, not from the current one, ignoring case. It stays on the first
// match; without one it returns to where it was. An empty text matches the first row.
bool TImportInvoicesJournal::LocatePartial(const QString &fieldName, const QString &text)
{
    if (!Table.Active())
        return false;
    const Field *f = Table.FindField(fieldName);
    if (!f)
        return false;
    const Bookmark here = Table.GetBookmark();
    Table.DisableControls();
    bool found = false;
    for (Table.First(); !Table.Eof(); Table.Next())
        if (f->AsString().contains(text, Qt::CaseInsensitive)) {
            found = true;
            break;
        }
    if (!found && Table.BookmarkValid(here))
        Table.GotoBookmark(here);
    Table.EnableControls();
    return found;
}

// Gives the marked entries in table order, or just the current one when nothing is marked. Marked
// IDs no longer in the table are left out. The result is a separate list, so callers can move the
// cursor while going through it.
QList<qint64> TImportInvoicesJournal::SelectedOrCurrent()
{
    QList<qint64> ids;
    if (Selected.isEmpty()) {
        if (const qint64 id = CurrentID())
            ids << id;
        return ids;
    }
    const Bookmark here = Table.GetBookmark();
    Table.DisableControls();
    const Field *f = Table.FieldByName(QStringLiteral("ID"));
    for (Table.First(); !Table.Eof(); Table.Next())
        if (!f->IsNull() && Selected.contains(f->AsLargeInt()))
            ids << f->AsLargeInt();
    if (Table.BookmarkValid(here))
        Table.GotoBookmark(here);
    Table.EnableControls();
    return ids;
}

// Switches each entry by its own state: with one deleted and one live entry marked, the two change
// places. The database and the loaded row are both changed, so no reload is needed.
void TImportInvoicesJournal::ToggleDeleted()
{
    if (!IsOpenNotEmpty()) {
        CreateHintW(QStringLiteral("Реестр либо не открыт, либо пуст"));
        return;
    }
    const QList<qint64> ids = SelectedOrCurrent();
    const bool several = ids.size() > 1;
    for (qint64 id : ids) {
        // Locate both moves to the entry and confirms that it is loaded; the field read next
        // belongs to that row.
        if (id == 0 || !Table.Locate(QStringLiteral("ID"), Variant(id)))
            continue;
        Field *deleted = Table.FieldByName(QStringLiteral("date_deleted"));
        Table.Edit();
        if (!deleted->IsNull()) {
            uib::UIBExecSQL(kUndelete, {Variant(id)}, FDM->GetDB());
            deleted->Clear();
            CreateHint(QStringLiteral("Снята пометка на удаление с документ") + (several ? QStringLiteral("ов") : QStringLiteral("а")));
        } else {
            // The moment is taken once, so the database and the row hold the same date.
            const DateTime now = dt::Now();
            uib::UIBExecSQL(kDelete, {Variant::fromDateTime(now), Variant(id)}, FDM->GetDB());
            deleted->SetValue(Variant::fromDateTime(now));
            CreateHint(several ? QStringLiteral("Документы помечены как удаленные") : QStringLiteral("Документ помечен как удаленный"));
        }
        Table.Post();
    }
}

// Looks up our organisation for the consignee named in the document and stores it in the entry. 1
// checks the current row, 2 the marked ones, 3 the whole table. The parameter hides the class of
// the same name, which is why the class is written ::Variant here.
int TImportInvoicesJournal::CheckStorages(int Variant)
{
    if (Variant < 1 || Variant > 3) {
        CreateHintW(QStringLiteral("Неверно указан вариант: ") + QString::number(Variant));
        return 0;
    }
    if (!Table.Active()) {
        CreateHint(QStringLiteral("Список документов не открыт"));
        return 0;
    }
    if (Table.IsEmpty()) {
        CreateHint(QStringLiteral("Список документов пуст"));
        return 0;
    }
    std::unique_ptr<TMyWait> wait;
    if (Variant > 1) {
        wait = std::make_unique<TMyWait>(QStringLiteral("Идет проверка документов"));
        wait->SetProgressBounds(0, Table.RecordCount());
        wait->ShowProgress();
        wait->SHOW();
    }
    int found = 0;
    // Rows are posted on the way: the cursor returns by the entry's ID.
    const qint64 here = CurrentID();
    Table.DisableControls();
    try {
        auto examine = [&] {
            // Entries that already have an invoice in the base keep their consignee.
            if (!fieldEmpty(Table, "create_invoice_dt"))
                return;
            const qint64 idOrgs = Table.FieldByName(QStringLiteral("id_orgs"))->AsLargeInt();
            const qint64 consignee = FDM->RefLookups().Orgs.GetIDInternalFromExternalORGCode(
                idOrgs, fieldText(Table, "id_consignee_extern"), fieldText(Table, "name_consignee"));
            // When the lookup finds nothing, the consignee already stored is left as it is.
            if (consignee == 0)
                return;
            // Counted before the comparison, so the result is the number of matches, not of
            // changes: three matches with two already set give 3, though one row is updated.
            ++found;
            Field *current = Table.FieldByName(QStringLiteral("id_consignee"));
            if (!current->IsNull() && current->AsLargeInt() == consignee)
                return;
            const qint64 id = Table.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            Table.Edit();
            current->SetAsLargeInt(consignee);
            // The name comes from a join in the loading query, so it has to be fetched separately
            // to agree with the new ID until the next load.
            if (Field *name = Table.FindField(QStringLiteral("name_consignee_internal")))
                name->SetValue(uib::UIBQueryValueDB(kOrgName, {::Variant(consignee)}, FDM->GetDB()));
            Table.Post();
            uib::UIBExecSQL(kSetConsignee, {::Variant(consignee), ::Variant(id)}, FDM->GetDB());
        };
        if (Variant == 1) {
            examine();
        } else {
            int pos = 0;
            for (Table.First(); !Table.Eof(); Table.Next()) {
                if (Variant == 3 || Selected.contains(Table.FieldByName(QStringLiteral("ID"))->AsLargeInt()))
                    examine();
                // The wait window exists whenever this branch runs, as both need a variant above
                // 1. The position counts rows passed, including those not marked.
                wait->SetProgressBarPos(++pos);
                if (OnProgress)
                    OnProgress(pos, Table.RecordCount());
            }
        }
    } catch (...) {
        // The controls must be enabled again before the error goes on, or the grid would stay
        // frozen.
        Table.EnableControls();
        throw;
    }
    // The position is restored while the controls are still off, so the grid does not show the
    // walk.
    Table.Locate(QStringLiteral("ID"), ::Variant(here));
    Table.EnableControls();
    // Closes the wait window before the closing hint appears.
    wait.reset();
    CreateHint(QStringLiteral("Найдено записей: ") + QString::number(found), QStringLiteral("Операция завершена"), 30);
    return found;
}

// Reads the stored source package of the current entry from the database by its ID and writes it
// to a temporary file. An empty result means failure, and a hint has then been shown.
QString TImportInvoicesJournal::WriteSourceData()
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return QString();
    }
    if (Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return QString();
    }
    const qint64 id = CurrentID();
    if (id == 0) {
        CreateHintW(QStringLiteral("Не указан ID в данной записи"));
        return QString();
    }
    const Variant v = uib::UIBQueryValueDB(kPackData, {Variant(id)}, FDM->GetDB());
    const QByteArray pack = v.isNullOrEmpty() ? QByteArray() : v.toBytes();
    if (pack.isEmpty()) {
        CreateHintW(QStringLiteral("Исходных данных в данной записи нет"));
        return QString();
    }
    return WritePackFile(pack);
}

// Prepares a supplier code record from the current row: the supplier is the external side, our
// consignee the internal one, and 0 stands for an organisation not yet known.
bool TImportInvoicesJournal::SupplierCodeTemplate(TOrgCodeTemplate &t)
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Не открыты данные"));
        return false;
    }
    if (Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return false;
    }
    const Field *org = Table.FieldByName(QStringLiteral("id_orgs"));
    const Field *cons = Table.FieldByName(QStringLiteral("id_consignee"));
    t.IDOrgsExternal = org->IsNull() ? 0 : org->AsLargeInt();
    t.IDOrgsInternal = cons->IsNull() ? 0 : cons->AsLargeInt();
    t.Code = fieldText(Table, "id_consignee_extern");
    // Without a consignee code the name from the document serves as the code.
    if (t.Code.isEmpty())
        t.Code = fieldText(Table, "name_consignee");
    return true;
}

// Reads the entry again and copies it over the current row by field name. The query has no joins,
// so our names, the row count and the invoice date keep their loaded values.
void TImportInvoicesJournal::RefreshCurrentRow()
{
    const qint64 id = CurrentID();
    if (id == 0)
        return;
    MemDataSet entry;
    uib::UIBReadQueryDB(&entry, kEntry, {Variant(id)}, FDM->GetDB());
    // An entry that is gone from the database leaves the loaded row unchanged.
    if (entry.IsEmpty())
        return;
    Table.Edit();
    for (Field *src : entry.FieldList())
        if (Field *dst = Table.FindField(src->FieldName()))
            dst->SetValue(src->Value());
    Table.Post();
}

// Replaces the text and passes the whole of it to the listener, with a flag telling whether it is
// empty.
void TImportInvoicesJournal::SetResultData(const QString &text)
{
    FResultData = text;
    if (OnResultData)
        OnResultData(FResultData, text.isEmpty());
}

// Puts a line break only between lines: "a" and then "b" give "a\nb". The listener gets the whole
// text, but the flag tells whether the added line is empty, not the text.
void TImportInvoicesJournal::AddResultData(const QString &line)
{
    FResultData += (FResultData.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    if (OnResultData)
        OnResultData(FResultData, line.isEmpty());
}
