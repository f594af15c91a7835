/*
 * Turns a list of import register entries into saved incoming invoices, with nobody at the screen.
 * Run takes a named lock, then passes each entry through one import model and one invoice document
 * shared by the whole list, so each round must close what the last one left open. Steps report
 * trouble by throwing: the catch inside the loop ends only that entry, the catch around the loop
 * ends the run. RunJournal records each outcome, and its Current ties a message to the entry in
 * hand.
 */
#include "AutoSaveInvoices.h"

#include "AddInfoTypesUnit.h"
#include "DM.h"
#include "RefLookups.h"
#include "NamedLocks.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ImportInvoice.h"
#include "ImportRegistration.h"
#include "InInvoiceDocument.h"
#include "InInvoicePrintTools.h"
#include "InvoiceGeneration.h"
#include "LockParamError.h"
#include "LogFileUnit.h"
#include "MyDBIniFile.h"
#include "PreparedSQL.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QRegularExpression>

#include <map>

namespace {

const QString kLockName = QStringLiteral("AutoSaveInvoices");
const QString kHeader = QStringLiteral("AutoSaveInvoices");
const QString kSelectEntry = QStringLiteral("select * from import_Invoices where id = :id");
const QString kJournal =
    QStringLiteral("insert into import_invoices_save_journal (id_import_invoices, comments) values (:id, :comments)");
const QString kBadSeries = QStringLiteral("select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,:GTIN)");
const QString kBadSeriesTypeName = QStringLiteral("select result_name from GET_TYPENAME_BS(:TYPE_BS)");

// The journal of one run: the log file, the journal table and the alerts by kind.
class RunJournal
{
public:
    RunJournal(TDM *dm, bool noHints) : FDM(dm), FLog(kHeader, false, 1000000), FNoHints(noHints) {}

    // The entry that the two-argument Line writes under. It goes back to 0 before each item is
    // parsed, so an item that is not a number is journalled under 0 and not under the previous
    // entry.
    qint64 Current = 0;

    // The table gets the bare message because the id has its own column there; only the log and
    // the alerts need the prefix. The log comes before the insert, so a failed insert does not
    // cost the log its line.
    void Line(const QString &msg, int kind, qint64 id)
    {
        const QString prefixed = id ? QStringLiteral("Документ %1: ").arg(id) + msg : msg;
        FLog.AddStr(prefixed);
        uib::UIBExecSQL(kJournal, {Variant(id), Variant(msg)}, FDM->GetDB());
        switch (kind) {
        case 1:
            CreateHint(prefixed, kHeader, -1, mtCustom);
            break;
        case 2:
            CreateHintW(prefixed, kHeader);
            break;
        case 3:
            CreateHintE(prefixed, kHeader);
            break;
        default:
            break;
        }
    }
    void Line(const QString &msg, int kind) { Line(msg, kind, Current); }
    bool NoHints() const { return FNoHints; }

private:
    TDM *FDM;
    TLogFile FLog;
    bool FNoHints;
};

// The lock, released however the run ends.
struct RunLock
{
    TDM *dm;
    // Turns true only after the lock is obtained, so a run that was refused does not release the
    // lock another process holds.
    bool held = false;
    ~RunLock()
    {
        if (held)
            dm->Locks().UnLockparam(kLockName, false);
    }
};

void Fail(const QString &text) { throw Exception(text); }

// An entry with unregistered codes: journalled, and the run goes on.
struct NotRegistered
{
};

// The rejected-series check of the open invoice against the listed types.
void CheckBadSeries(TDM *dm, InInvoiceDocument &doc, const QStringList &types)
{
    // The findings are thrown inside this try as well, so a rejected series and a failed query
    // both leave with the same "Проверка на брак: " prefix.
    try {
        // Prepared once for the whole invoice; each row only sets new parameters and executes
        // again.
        uib::TUIBPreparedQ prepared(nullptr, dm->GetDB());
        fb::Statement *q = prepared.Get(kBadSeries);
        std::map<int, int> counts; // index into types → rows
        MemDataSet &rows = doc.TaThis;
        // An id of 0 means no reference, the same as null, so both reach the procedure as null.
        auto id = [&](const char *name) {
            const Field *f = rows.FieldByName(QLatin1String(name));
            return f->IsNull() || f->AsLargeInt() == 0 ? Variant::null() : Variant(f->AsLargeInt());
        };
        auto text = [&](const char *name) { return Variant(rows.FieldByName(QLatin1String(name))->AsString()); };
        for (rows.First(); !rows.Eof(); rows.Next()) {
            q->SetParam(QStringLiteral("id_goods"), id("ID_GOODS"));
            q->SetParam(QStringLiteral("id_producer"), id("ID_PRODUCERS"));
            q->SetParam(QStringLiteral("seria"), text("SERIA"));
            q->SetParam(QStringLiteral("name"), text("NAME"));
            q->SetParam(QStringLiteral("barcode"), text("BarCode"));
            q->SetParam(QStringLiteral("GTIN"), text("GTIN"));
            q->Execute();
            const Variant v = q->HasRow() ? q->Value(QStringLiteral("RESULT_ISBADSERIA")) : Variant::null();
            // The cursor is closed before the next row executes the same statement; the value was
            // already copied into v.
            q->closeCursor();
            // No result row, a null and 0 all mean that the row is not rejected.
            const int type = v.isNullOrEmpty() ? 0 : v.toInt();
            if (type == 0)
                continue;
            // The match is on the exact text of the number. With the types 3 and 5, a result of 5
            // gives index 1 and raises counts[1]; a result of 4 gives -1 and the row passes, as
            // its type was not asked for.
            const int at = int(types.indexOf(QString::number(type)));
            if (at >= 0)
                ++counts[at];
        }
        QStringList parts;
        // The map is ordered by index, so the message names the types in the order the caller
        // listed them.
        for (const auto &[at, count] : counts) {
            const Variant name = uib::UIBQueryValueDB(kBadSeriesTypeName, {Variant(types[at].toInt())}, dm->GetDB());
            const QString typeName = name.isNullOrEmpty() ? QString() : name.toString();
            parts << (typeName.isEmpty() ? QStringLiteral("Другие забраковки") : typeName) + QStringLiteral(", позиций: ")
                         + QString::number(count);
        }
        if (!parts.isEmpty())
            Fail(parts.join(QStringLiteral("; ")));
    } catch (const Exception &e) {
        Fail(QStringLiteral("Проверка на брак: ") + e.message());
    }
}

// The automation template of the supplier and storage, when a rule is active on the day.
void ApplyTemplate(TDM *dm, InInvoiceDocument &doc, DateTime day)
{
    QString name;
    // The lookup hands the template name back through the last argument; an active rule without a
    // name changes nothing.
    if (!dm->RefLookups().Orgs.InvAutoGenIsActive(doc.IDOrg, doc.IDStorage, day, name) || name.isEmpty())
        return;
    ArrAdvInfoTypes fields;
    GetAdvInfoTypes(QStringLiteral("in_invoices_adv_names"), true, fields, dm->GetDB());
    // The template's values go straight into the document's additional fields and mark it changed,
    // so this has to run before SaveInvoice for them to be stored.
    DoInvoiceTemplate(name, *dm->Ini(), fields, [&doc](qint64 id, const QString &value) {
        doc.AdvInfoValues[id] = Variant(value);
        doc.SetDocIsChanged(true);
    });
}

} // namespace

TAutoSaveInvoices::TAutoSaveInvoices(TDM *dm) : FDM(dm) {}

int TAutoSaveInvoices::Run(const QString &IDList, bool DisablePriceWarnings, const QString &Comments, bool NoHints,
                           const QString &CheckBSGroups)
{
    // Created before the lock is tried, so that a refused run can be journalled too.
    RunJournal journal(FDM, NoHints);
    journal.Line(QStringLiteral("Старт: ") + IDList, 0, 0);
    if (!Comments.isEmpty())
        journal.Line(Comments, 0, 0);
    RunLock lock{FDM};
    try {
        // A false result becomes ELockParam and so shares one path with a lock call that throws
        // it.
        if (!FDM->Locks().LockParam(kLockName))
            throw ELockParam(QStringLiteral("Отменено: процедура уже выполняется другим процессом!"));
        lock.held = true;
    } catch (const ELockParam &e) {
        journal.Line(e.message(), 2, 0);
        return 0;
    }

    // Empty parts are kept: "12,,15" gives three items, and the middle one fails as not a number
    // yet still counts in the final total.
    QStringList items = IDList.split(QRegularExpression(QStringLiteral("[,;]")));
    for (QString &item : items)
        item = item.trimmed();
    // Here empty parts are dropped, and an empty list turns the rejected-series check off.
    const QStringList badTypes =
        CheckBSGroups.isEmpty() ? QStringList() : CheckBSGroups.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
    int saved = 0;
    {
        TMyWait wait(QStringLiteral("Идет автоматическая генерация накладных"), nullptr, nullptr, true);
        wait.SetProgressBounds(0, int(items.size()));
        wait.ShowProgress();
        TImportInvoice imp(FDM);
        imp.FNoDialog = true;
        InInvoiceDocument doc(FDM);
        doc.NoDialog = true;
        doc.DisablePriceWarnings = DisablePriceWarnings;
        imp.SetInInvoiceForm(&doc);
        try {
            for (const QString &item : items) {
                journal.Current = 0;
                try {
                    // a. b. The entry.
                    const qint64 id = StrToInt64Def(item, 0);
                    // StrToInt64Def gives 0 for text it cannot read, so "abc", an empty item and a
                    // literal 0 are all refused here.
                    if (id == 0)
                        Fail(item + QStringLiteral(" не является числом!"));
                    journal.Current = id;
                    if (uib::UIBQueryValueDB(kSelectEntry, {Variant(id)}, FDM->GetDB()).isNullOrEmpty())
                        Fail(QStringLiteral("Не найден документ в реестре импортируемых накладных!"));
                    // c. Its rows.
                    imp.ImportInvoiceFromJournal(id);
                    if (!imp.Table.Active())
                        Fail(QStringLiteral("Таблица с импортируемой накладной не открыта!"));
                    if (imp.Table.IsEmpty())
                        Fail(QStringLiteral("Импортируемая накладная пуста!"));
                    // d. Outside codes.
                    NRegAllWithoutDialogClick(imp);
                    // Read after the registration pass: a counter still above 0 means that some
                    // codes of that kind remain unregistered.
                    if (imp.PassNNC > 0 || imp.PassProducerC > 0 || imp.PassSertifC > 0 || imp.PassAnalizeC > 0) {
                        journal.Line(QStringLiteral("Ошибка: не все позиции зарегистрированы, генерация остановлена"), 0);
                        // NotRegistered does not derive from Exception, so the handler that
                        // journals errors with an alert skips it and the entry gets a single quiet
                        // line.
                        throw NotRegistered{};
                    }
                    // e. f. A new document.
                    if (doc.IsOpened())
                        doc.CloseInvoice(true);
                    // Set before NewInvoice, so the new document starts with the import's storage;
                    // an import without one leaves the document's value alone.
                    if (imp.IDStorage)
                        doc.IDStorage = imp.IDStorage;
                    if (!doc.NewInvoice())
                        Fail(doc.MSGResult);
                    // Equal dates pass, and a supplier date of 0 counts as not set.
                    if (doc.DateDocOrgs != 0 && doc.DateDoc < doc.DateDocOrgs)
                        Fail(QStringLiteral("Дата накладной поставщика больше даты накладной"));
                    // Checked before the generation, so that rows are not written into a document
                    // that already has an ID.
                    if (doc.ActiveID() != 0)
                        Fail(QStringLiteral("ID накладной не пуст, генерация остановлена."));
                    // g. h. The generation.
                    TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc);
                    // The generation call returns nothing that is used here, so its success is
                    // judged by the document: open, with rows, and with a supplier total other
                    // than zero.
                    if (!doc.IsOpened())
                        Fail(QStringLiteral("Накладная не открыта!"));
                    if (doc.TaThis.IsEmpty())
                        Fail(QStringLiteral("Накладная пуста!"));
                    // The generation leaves the totals worked out.
                    if (doc.ThSummary.GetSummarySup().isZero())
                        Fail(QStringLiteral("Нулевая сумма накладной!"));
                    // i. j. Checks and the template.
                    if (!badTypes.isEmpty())
                        CheckBadSeries(FDM, doc, badTypes);
                    ApplyTemplate(FDM, doc, Today ? Today() : 0);
                    // k. l. m. Save and close.
                    doc.MSGResult.clear();
                    if (!doc.SaveInvoice())
                        Fail(QStringLiteral("Ошибка при сохранении накладной: ") + doc.MSGResult);
                    // With MSGResult emptied before the save, any text left after a successful one
                    // is a remark on this save. It is copied before CloseInvoice, which works on
                    // the same document.
                    const QString remarks = doc.MSGResult;
                    doc.CloseInvoice(true);
                    ++saved;
                    journal.Line(remarks.isEmpty() ? QStringLiteral("Завершено успешно.")
                                                   : QStringLiteral("Сохранено с замечаниями: ") + remarks,
                                 0);
                } catch (const NotRegistered &) {
                    // journalled where it was found
                } catch (const Exception &e) {
                    journal.Line(e.message(), 3);
                }
                // n. Stop and progress.
                if (AfterEntry)
                    AfterEntry(wait);
                wait.IncProgress();
                // Stop is looked at only between entries, so an invoice is not abandoned halfway;
                // the exception goes to the outer catch, past the remaining items.
                if (wait.CheckStop())
                    throw EAbort(QStringLiteral("Остановлено пользователем"));
            }
        } catch (const Exception &e) {
            // The only place where NoHints silences an alert; errors of single entries still raise
            // theirs.
            journal.Line(e.message(), NoHints ? 0 : 3);
        }
        // Closes the document that a failed last entry left open, as no further round will do it.
        if (doc.IsOpened())
            doc.CloseInvoice(true);
    }
    // With three items of which one failed, this reads "2 из 3".
    const QString done = QStringLiteral("Завершение. Обработано накладных: %1 из %2").arg(saved).arg(items.size());
    // Kind 0, because the alert is raised separately just below and would otherwise appear twice.
    journal.Line(done, 0, 0);
    CreateHint(done, kHeader, 0, mtCustom);
    return saved;
}

int AutoSaveInvoices(const QString &IDList, bool DisablePriceWarnings, const QString &Comments, bool NoHints,
                     const QString &CheckBSGroups)
{
    return TAutoSaveInvoices(DM()).Run(IDList, DisablePriceWarnings, Comments, NoHints, CheckBSGroups);
}
