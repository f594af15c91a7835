/*
 * Fetches the list of documents waiting in the transport module, stores their contents in the
 * Firebird database and returns a text report. Run reads and checks the list, then runPasses walks
 * it kind by kind, in an order that lets later documents find the invoices and registration ids
 * stored by earlier ones. A pass fetches a document with get, checks it, writes and commits, and
 * only then counts it as accepted and calls remove. A document that fails a check adds a report
 * line and stays in the module. The report lines and the counters per kind are shared by the
 * passes, and an exception that leaves a pass ends the whole import.
 */
#include "EgaisImport.h"

#include "EgaisOutDocs.h"

#include "EgaisDocValues.h"

#include "AppDataFolderUnit.h"
#include "DM.h"
#include "DBCatalog.h"
#include "EgaisTransport.h"
#include "EgaisXml.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "Formatting.h"
#include "WorkScope.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

using namespace egais::doc;

namespace {

const QString kNotReceived = QStringLiteral("Ошибка: Регистрация не получена,  адрес: ");
const QString kNoReplyId = QStringLiteral(" не указан параметр replyid, документ проигнорирован");
const QString kNotSavedInExport =
    QStringLiteral(", документ принят, но результат не сохранен в исходящих документах");

// The archive file of a ticket or form: the document's bytes added to the row's packed data.
void addToArchive(TDM *dm, fb::Transaction *tr, const QString &table, qint64 id, const QString &name,
                  const QByteArray &bytes)
{
    // QBuffer needs a pointer to a byte array it may modify, which the const parameter can't give.
    // The archive write is handed the caller's transaction, so that it belongs to the same unit of
    // work as the row updates around it.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    dm->Catalog().SaveFileToPackDAta(table, &b, QStringLiteral("PACKDATA"), name, id, tr);
}

// Gives the number stored in the ticket type columns: 1 for accepted, 2 for rejected, in any
// letter case. Any other result is stored as null, and its wording survives only in the ticket
// text.
Variant typeOfResult(const QString &result)
{
    const QString r = result.toUpper();
    if (r == QLatin1String("ACCEPTED"))
        return Variant(1);
    if (r == QLatin1String("REJECTED"))
        return Variant(2);
    return Variant::null();
}

// The duplicate test of the waybill pass, also the registration form's search for its entry.
const QString kEntryByKeys = QStringLiteral(
    "select first 1 id, egais_wbregid from import_invoices where date_doc = :date_doc and id_extern = :id_extern "
    "and id_org_extern = :id_org_extern and systag = :systag and date_deleted is null and date_rejected_org is null "
    "order by id");

// A rests date "YYYY-MM-DDTHH:NN:SS[.fff]": the milliseconds from character 10 of the time, 0
// when not a number; a part that is no number raises EConvertError.
DateTime restsDate(const QString &text)
{
    // For "2024-03-05T10:20:30.123" t is 10 and time is "10:20:30.123", so mid(9) gives "123".
    // Without a fraction mid(9) is empty and the milliseconds become 0. The caller has to make
    // sure that the T is there.
    const int t = text.indexOf(QLatin1Char('T'));
    const QString time = text.mid(t + 1);
    const int ms = StrToIntDef(time.mid(9), 0);
    // A longer fraction such as ".1234" gives 1234 and is refused here; rests reports it with the
    // same line as any other unreadable date.
    if (ms < 0 || ms > 999)
        throw EConvertError(QStringLiteral("Неверное значение миллисекунд: ") + time.mid(9));
    return egais::ReadDate(text.left(t)) +
           dt::EncodeTime(StrToInt(time.mid(0, 2)), StrToInt(time.mid(3, 2)), StrToInt(time.mid(6, 2)), ms);
}

// A statement in a write transaction of its own on db, committed; the first value it returns.
Variant writeValue(fb::Database *db, const QString &sql, const fb::VarArr &values)
{
    // The value is carried out of the callback by reference. With a "returning id" statement a
    // null result tells the caller that no row matched.
    Variant v;
    fb::RunOnDatabase(db, true, [&](fb::Transaction *tr) { v = fb::QueryValue(tr, sql, values); });
    return v;
}

} // namespace

// The settings are read once here, so a change made to them during an import has no effect on this
// object. Both pointers are kept for the later calls and must stay valid until Run has returned.
TEgaisImport::TEgaisImport(TDM *dm, TEgaisTransport *transport) : FDM(dm), FTransport(transport)
{
    TMyDBIniFile *ini = dm->Ini();
    DeleteAfterRead = ini->EgaisDeleteDocsFromSiteAfterRead();
    VolumeAddToName = ini->EgaisVolumeAddToName();
    RTLLogs = ini->EgaisRTLLogs();
}

// Sorts an address by a folder name in its path, in any letter case: "/opt/out/Waybill_v4/17" is a
// waybill. The slashes on both sides matter, since they keep a longer name such as WAYBILLACT_V4
// from being taken for a shorter one. runPasses uses this both for counting and for choosing the
// pass, so a new kind needs a case in its switch and a loop of its own.
TEgaisImport::Kind TEgaisImport::KindOf(const QString &address)
{
    const QString a = address.toUpper();
    if (a.contains(QLatin1String("/WAYBILL_V3/")) || a.contains(QLatin1String("/WAYBILL_V4/")))
        return kWaybill;
    if (a.contains(QLatin1String("/FORM2REGINFO/")))
        return kForm;
    if (a.contains(QLatin1String("/TTNHISTORYF2REG/")))
        return kHistory;
    if (a.contains(QLatin1String("/TICKET/")))
        return kTicket;
    if (a.contains(QLatin1String("/REPLYRESTS_V2/")) || a.contains(QLatin1String("/REPLYRESTSSHOP_V2/")))
        return kRests;
    if (a.contains(QLatin1String("/REPLYBARCODE/")))
        return kBarcodes;
    return kNone;
}

// On failure the report line is written here, so callers just return when this gives false. The
// address is appended directly to failLine, which therefore has to end with its own separator.
bool TEgaisImport::get(const QString &address, QByteArray &answer, const QString &failLine)
{
    if (FTransport->Get(address, answer))
        return true;
    line(failLine + address);
    return false;
}

// Callers reach this only after their commit, so a document isn't deleted from the module before
// its data is stored. A failed deletion is just a warning, and the document still counts as
// accepted. With deletion switched off the documents stay listed, and the next import meets them
// again; a waybill then stops at the duplicate test.
void TEgaisImport::remove(const QString &address, Counter &c, const QString &warning)
{
    if (!DeleteAfterRead)
        return;
    if (FTransport->Delete(address))
        ++c.Deleted;
    else
        line(warning + address);
}

// Returns the report in every outcome that ends in a return or a std::exception: the lines
// gathered so far, joined with CR LF. Early exits therefore still show the title line and the
// reason.
QString TEgaisImport::Run()
{
    // Lines and counters belong to the object, so they are cleared for a second Run not to add to
    // the results of the first.
    FLines.clear();
    FWaybills = FForms = FTickets = FRests = FBarcodes = FHistories = Counter();
    line(QStringLiteral("Импорт данных из ЕГАИС:"));
    try {
        QByteArray listBytes;
        const QString listUrl = FTransport->Url(QStringLiteral("/opt/out"));
        if (!FTransport->Get(listUrl, listBytes)) {
            line(QStringLiteral("Ошибка: Данные не получены, проверьте функциональность транспортного модуля по адресу: ") +
                 FTransport->BaseUrl());
            return FLines.join(kCrLf);
        }
        // A request that succeeded may still carry a refusal, so this is asked before the bytes
        // are parsed as a list.
        if (const QString refused = FTransport->StatusError(listUrl); !refused.isEmpty()) {
            line(QStringLiteral("Ошибка: ") + refused);
            return FLines.join(kCrLf);
        }
        QDomDocument doc;
        egais::LoadDocument(doc, listBytes);
        const QDomElement root = doc.documentElement();
        if (root.isNull()) {
            line(QStringLiteral("Ошибка: Полученные данные имеют формат (не определен ROOT)"));
            return FLines.join(kCrLf);
        }
        // The list is recognised by a root element named "a", in either letter case. Anything else
        // stops the import before a single document is touched.
        if (egais::LocalName(root).toUpper() != QLatin1String("A")) {
            line(QStringLiteral("Ошибка: Полученные данные имеют неверный формат (имя ROOT = ") + root.tagName() +
                 QStringLiteral(")"));
            return FLines.join(kCrLf);
        }
        runPasses(egais::Children(root));
        line(QStringLiteral("Импорт данных из ЕГАИС завершен."));
    } catch (const std::exception &e) {
        // The program's own Exception carries its message as a QString; other standard exceptions
        // offer only bytes, which are decoded with the local encoding. Documents committed before
        // the failure remain stored, and their report lines are kept.
        const auto *own = dynamic_cast<const Exception *>(&e);
        line(QStringLiteral("Фатальная ошибка: ") + (own ? own->message() : QString::fromLocal8Bit(e.what())));
    }
    return FLines.join(kCrLf);
}

// The first loop only counts and reports, and the loops after it do the work. The totals have to
// be complete beforehand because those of rests and barcodes decide whether a wait window is
// opened.
void TEgaisImport::runPasses(const QList<QDomElement> &list)
{
    int foreign = 0, documents = 0, unknown = 0;
    auto isUrl = [](const QDomElement &e) { return e.tagName().toUpper() == QLatin1String("URL"); };
    for (const QDomElement &e : list) {
        const QString name = e.tagName().toUpper();
        if (name == QLatin1String("URL")) {
            ++documents;
            switch (KindOf(e.text())) {
            case kWaybill: ++FWaybills.Total; break;
            case kForm: ++FForms.Total; break;
            case kHistory: ++FHistories.Total; break;
            case kTicket: ++FTickets.Total; break;
            case kRests: ++FRests.Total; break;
            case kBarcodes: ++FBarcodes.Total; break;
            case kNone:
                // An unknown address is included in the number of documents but in no total of a
                // kind, so it gets a report line of its own at the end.
                ++unknown;
                line(QStringLiteral("Ошибка: Неожиданный тип документа ") + e.text() +
                     QStringLiteral(". Документ проигнорирован."));
                break;
            }
        } else if (name != QLatin1String("VER")) {
            // The version element is expected in the list and passed over silently; other names
            // are counted and reported, and the import goes on.
            ++foreign;
            line(QStringLiteral("Ошибка: Неожиданный элемент списка: ") + e.tagName() +
                 QStringLiteral(". Элемент проигнорирован."));
        }
    }
    // The waybill pass leaves out the last child of the list, where the version element stands.
    for (int i = 0; i + 1 < list.size(); ++i)
        if (isUrl(list[i]) && KindOf(list[i].text()) == kWaybill)
            waybill(list[i].text());
    // Forms come after waybills because a form looks for its invoice by document date, number and
    // supplier code, and the waybill may have arrived in this same list.
    for (const QDomElement &e : list)
        if (isUrl(e) && KindOf(e.text()) == kForm)
            form(e.text(), egais::ReplyId(e));
    // Histories come after forms: they find the invoice by egais_wbregid, which the form pass
    // writes. In the opposite order, a history delivered together with its form would find no
    // invoice.
    for (const QDomElement &e : list)
        if (isUrl(e) && KindOf(e.text()) == kHistory)
            history(e.text());
    // Tickets are matched through the reply id that stands on the list element, not through
    // anything in the document, so it is passed along with the address.
    for (const QDomElement &e : list)
        if (isUrl(e) && KindOf(e.text()) == kTicket)
            ticket(e.text(), egais::ReplyId(e));
    // One window serves all documents of the kind and lives until the end of this block. It isn't
    // created when there is nothing to read.
    if (FRests.Total > 0) {
        TMyWait wait(QStringLiteral("Идет чтение остатков из ЕГАИС"));
        for (const QDomElement &e : list)
            if (isUrl(e) && KindOf(e.text()) == kRests)
                rests(e.text(), egais::ReplyId(e), wait);
    }
    if (FBarcodes.Total > 0) {
        TMyWait wait(QStringLiteral("Идет чтение штрихкодов из ЕГАИС"));
        for (const QDomElement &e : list)
            if (isUrl(e) && KindOf(e.text()) == kBarcodes)
                barcodes(e.text(), egais::ReplyId(e), wait);
    }

    if (foreign > 0)
        line(QStringLiteral("Неизвестных записей в списке: ") + QString::number(foreign));
    line(QStringLiteral("Документов :") + QString::number(documents));
    if (unknown > 0)
        line(QStringLiteral("Неизвестных документов в списке: ") + QString::number(unknown));
    // The counters are held by pointer, and the titles are plain UTF-8 literals converted when the
    // line is built.
    const std::pair<const char *, const Counter *> totals[] = {
        {"Накладные : всего :", &FWaybills},     {"Рег.карточки к накладным : всего :", &FForms},
        {"Тикеты : всего :", &FTickets},         {"Остатки : всего :", &FRests},
        {"Штрихкоды : всего :", &FBarcodes},     {"История движения : всего :", &FHistories},
    };
    // Skipped is what was counted but not accepted: 5 listed and 3 accepted gives 2. Kinds that
    // didn't occur are left out of the report.
    for (const auto &[title, c] : totals)
        if (c->Total > 0)
            line(QString::fromUtf8(title) + QString::number(c->Total) + QStringLiteral(", принято: ") +
                 QString::number(c->Accepted) + QStringLiteral(", пропущено: ") + QString::number(c->Total - c->Accepted) +
                 QStringLiteral(", удалено: ") + QString::number(c->Deleted));
}

// Parses the document completely before a transaction is opened, then tests for a duplicate and
// inserts the invoice. The returns before Commit leave the database as it was and the document in
// the module.
void TEgaisImport::waybill(const QString &address)
{
    // KindOf lets only the two waybill versions through to here, so an address that isn't version
    // 3 must be version 4.
    const QString version = address.toUpper().contains(QLatin1String("/WAYBILL_V3/")) ? QStringLiteral("3") : QStringLiteral("4");
    QByteArray xml;
    if (!get(address, xml, QStringLiteral("Ошибка: Накладная не получена,  адрес: ")))
        return;
    const TEgaisWaybill w = ParseEgaisWaybill(xml, address, version, VolumeAddToName);
    // Warnings go into the report even when the waybill is refused further down.
    for (const QString &s : w.Warnings)
        line(s);
    if (!w.Error.isEmpty())
        return line(w.Error);
    fb::WorkScope scope(FDM->GetFibDB(), true);
    // An invoice counts as a duplicate when date, external number, supplier code and system tag
    // all agree. Deleted and rejected invoices are left out of the search, which is why marking
    // the old one as deleted allows the import to be repeated.
    const fb::VarArr dup = fb::QueryValues(scope.transaction(), kEntryByKeys,
                                           {Variant::fromDateTime(w.DateDoc), Variant(w.IdExtern), Variant(w.OrgExtern),
                                            Variant(kSysTag)});
    if (!dup.empty())
        return line(QStringLiteral("Ошибка: накладная ") + address +
                    QStringLiteral(" уже имеется в базе, нельзя ввести ее повторно. Накладная пропущена. Можно пометить "
                                   "старую накладную как удаленную и повторить импорт."));
    // Problems in the rows are reported only after the duplicate test, so a waybill that is
    // already stored gets the duplicate line and not a complaint about its rows.
    if (!w.RowError.isEmpty())
        return line(w.RowError);
    try {
        InsertImportInvoice(scope.transaction(), w.Entry);
        // The commit stands inside the try and before the removal: if it raises, the waybill is
        // reported and stays in the module for another import.
        scope.Commit();
    } catch (const Exception &e) {
        scope.Rollback();
        return line(QStringLiteral("Ошибка при сохранении накладной ") + address + QStringLiteral(" в базе: ") + e.message());
    }
    ++FWaybills.Accepted;
    remove(address, FWaybills, QStringLiteral("Предупреждение: не могу удалить документ из транспортного модуля: "));
}

// Handles two cases. When the reply id belongs to an outgoing document, the form is merely added
// to that document's archive. Otherwise it registers an incoming invoice: the header is checked,
// the invoice is found by the keys of the waybill pass, and the registration ids are written to
// the invoice and its rows.
void TEgaisImport::form(const QString &address, const QString &replyId)
{
    const QString deleteWarning =
        QStringLiteral("Предупреждение: не могу удалить документ (регистрация накладной) из транспортного модуля: ");
    // A form that answers an outgoing document goes into that document's archive.
    if (!replyId.isEmpty()) {
        // An unknown reply id isn't an error here; the form is then treated as one for an incoming
        // invoice. If several documents share the id, the oldest by id is taken.
        const Variant exportId = fb::QueryValueDB(
            FDM->GetFibDB(), QStringLiteral("select first 1 id from export_docs_egais where transportid = :t order by id"),
            {Variant(replyId)});
        if (!exportId.isNullOrEmpty()) {
            QByteArray xml;
            if (!get(address, xml, kNotReceived))
                return;
            try {
                // The scope is declared inside the try, so it is already destroyed when the
                // handler runs; that is why this handler has no Rollback call while the later ones
                // do.
                fb::WorkScope scope(FDM->GetFibDB(), true);
                addToArchive(FDM, scope.transaction(), QStringLiteral("EXPORT_DOCS_EGAIS"), exportId.toInt64(),
                             egais::StoredFileName(address), xml);
                scope.Commit();
            } catch (const Exception &e) {
                return line(QStringLiteral("Ошибка при сохранении информации в исходящих в UTM документов ") + address +
                            QStringLiteral(" в базе: ") + e.message());
            }
            ++FForms.Accepted;
            return remove(address, FForms, deleteWarning);
        }
    }
    QByteArray xml;
    if (!get(address, xml, kNotReceived))
        return;
    QDomDocument doc;
    egais::LoadDocument(doc, xml);
    const QDomElement base = egais::Child(doc.documentElement(), QStringLiteral("Document/TTNInformF2Reg"));
    const QDomElement header = egais::Child(base, QStringLiteral("Header"));
    const QString start = QStringLiteral("Ошибка: в рег.карточке к накладной ") + address;
    // This value is compared with id_extern of the stored invoice. WBNUMBER is the fallback for
    // forms whose Identity is absent or empty, and without either the form can't be matched.
    QString identity = egais::Text(header, QStringLiteral("Identity"));
    if (identity.isEmpty())
        identity = egais::Text(header, QStringLiteral("WBNUMBER"));
    if (identity.isEmpty())
        return line(QStringLiteral("Ошибка: в регистрационной карточке к накладной ") + address +
                    QStringLiteral(" не указан номер (Number), либо идентификатор (Identity). Номер необходим для идентификации накладной в базе."));
    const DateRead date = readHeaderDate(header, QStringLiteral("WBDate"));
    // A date of the wrong length has BadLength set and an empty Error, so both have to be tested.
    // The conversion message is appended only when there is one.
    if (date.BadLength || !date.Error.isEmpty()) {
        QString s = QStringLiteral("Ошибка: неправильный формат даты в рег.карточке к накладной ") + address +
                    QStringLiteral(", ожидается YYYY-MM-DD, текст: ") + quoted(egais::Text(header, QStringLiteral("WBDate")));
        if (!date.Error.isEmpty())
            s += QStringLiteral(", Сообщение: ") + date.Error;
        return line(s);
    }
    // An absent date sets neither BadLength nor Error and would pass the test above, leaving the
    // zero default to be used as a search key.
    if (!date.Present)
        return line(QStringLiteral("Ошибка: в регистрационной карточке к наклданой ") + address +
                    QStringLiteral(" не указана дата, либо была неправильно интерпретирована. Она необходима для идентификации накладной в базе."));
    QString shipperCode;
    const QDomElement shipperElement = egais::Child(header, QStringLiteral("Shipper"));
    // A form without a Shipper element goes on with an empty supplier code, whereas a Shipper
    // without ClientRegID is refused at once.
    if (!shipperElement.isNull()) {
        const Org shipper = orgOf(shipperElement);
        if (!shipper.HasCode)
            return line(start + QStringLiteral(" не указан внешний код организации. Он необходим для идентификации накладной в базе."));
        shipperCode = shipper.Code;
    }
    bool found = false;
    // The flag is shared by the reads below and overwritten by each, so it must be tested before
    // the next one.
    const QString wbRegId = egais::Text(header, QStringLiteral("WBRegId"), &found);
    if (!found)
        return line(start + QStringLiteral(" не найден WBRegID"));
    const QString fixNumber = egais::Text(header, QStringLiteral("EgaisFixNumber"), &found);
    if (!found)
        return line(start + QStringLiteral(" не найден параметр EgaisFixNumber"));
    // The fixing date is optional: when absent it passes both tests and is stored as null. When
    // present it must be readable.
    const DateRead fixDate = readHeaderDate(header, QStringLiteral("EgaisFixDate"));
    if (fixDate.BadLength)
        return line(start + QStringLiteral(" неправильный формат даты фиксации накладной в ЕГАИС, ожидается YYYY-MM-DD."));
    if (!fixDate.Error.isEmpty())
        return line(start + QStringLiteral(" неправильный формат даты фиксации накладной в ЕГАИС, ожидается YYYY-MM-DD. Сообщение: ") +
                    fixDate.Error);
    const QDomElement content = egais::Child(base, QStringLiteral("Content"));
    if (content.isNull())
        return line(QStringLiteral("Ошибка: Не найден состав рег.карточки к накладной ") + address +
                    QStringLiteral(", ожидается тэг ") + quoted(QStringLiteral("Content")));

    // The transaction is opened only now, when the document itself has passed its checks and the
    // remaining questions concern the database.
    fb::WorkScope scope(FDM->GetFibDB(), true);
    fb::Transaction *tr = scope.transaction();
    const QString notFoundStart = QStringLiteral("Ошибка: накладная с идентификатором ") + identity + QStringLiteral(", датой ") +
                                  DateToStr(date.Value) + QStringLiteral(", ID поставщика ") + shipperCode;
    // An empty array means no matching invoice. Otherwise element 0 is the invoice id and element
    // 1 the registration id it already has, in the order of the select list.
    const fb::VarArr entry =
        fb::QueryValues(tr, kEntryByKeys, {Variant::fromDateTime(date.Value), Variant(identity), Variant(shipperCode), Variant(kSysTag)});
    if (entry.empty())
        return line(notFoundStart + QStringLiteral(" не найдена в базе, нельзя провести сохранение информации по рег.карточке ") + address);
    // An invoice is registered once. A second form for it is refused rather than allowed to
    // overwrite the stored ids.
    if (!entry[1].isNullOrEmpty() && !entry[1].toString().isEmpty())
        return line(notFoundStart + QStringLiteral(" уже имеет регистрацию,  нельзя провести сохранение информации по рег.карточке ") + address);
    const qint64 entryId = entry[0].toInt64();
    // The order by id is essential: a Position refers to its row by number, and the n-th id in
    // this list is taken as row n of the document.
    const fb::VarArr rowIds = fb::QueryValuesRows(
        tr, QStringLiteral("select id from import_invoices_rows where id_import_invoices = :id order by id"), {Variant(entryId)});
    // The children of Content are counted whatever their name, so an invoice with 3 rows needs
    // exactly 3 of them. A mismatch would make the row numbers unreliable.
    if (rowIds.size() != size_t(egais::Children(content).size()))
        return line(notFoundStart + QStringLiteral(" не совпадает по размеру с информаией в рег.карточке ") + address);

    try {
        // Each Position names its row by ordinal; the first problem ends the walk with one line.
        const QList<QDomElement> positions = egais::Children(content, QStringLiteral("Position"));
        // The breaks in this walk leave the loop but not the method. The rows updated until then,
        // the invoice header and the archive copy still go on to the commit.
        if (positions.isEmpty())
            line(QStringLiteral("Ошибка: не найден элемент Position"));
        for (const QDomElement &pos : positions) {
            bool has = false;
            const QString ordinalText = egais::Text(pos, QStringLiteral("Identity"), &has);
            if (!has) {
                line(QStringLiteral("Ошибка: не найден элемент Identity для строки в рег.карточке ") + address);
                break;
            }
            int ordinal = 0;
            // Text that is no whole number is refused here, and so is zero; negative numbers are
            // caught by the range test that follows.
            if (!TryStrToInt(ordinalText.trimmed(), ordinal) || ordinal == 0) {
                line(QStringLiteral("Ошибка: элемент Identity для строки в рег.карточке ") + address +
                     QStringLiteral(" имеет неверное значение: ") + ordinalText);
                break;
            }
            // Ordinals count from 1. The message shows the index counted from 0: ordinal 5 on an
            // invoice with 4 rows is reported as index 4.
            if (ordinal < 1 || size_t(ordinal) > rowIds.size()) {
                line(QStringLiteral("Ошибка: элемент Identity(") + QString::number(ordinal) +
                     QStringLiteral(") не соответствует номер строки для строки в рег.карточке ") + address +
                     QStringLiteral(", ошибка: Индекс списка вне границ (") + QString::number(ordinal - 1) + QStringLiteral(")"));
                break;
            }
            const QString informB = egais::Text(pos, QStringLiteral("InformF2RegId"), &has);
            if (!has) {
                line(QStringLiteral("Ошибка: не найден элемент InformF2REgID для строки в рег.карточке ") + address);
                break;
            }
            // Ordinal 1 stands for rowIds[0]; the range test above must come before this access.
            const qint64 rowId = rowIds[size_t(ordinal - 1)].toInt64();
            const Variant updated = fb::QueryValue(
                tr, QStringLiteral("update import_invoices_rows set egais_informbregid = :b where id = :id returning id"),
                {Variant(informB), Variant(rowId)});
            // The statement returns the id of the row it changed, so a null value means that the
            // row no longer exists.
            if (updated.isNullOrEmpty()) {
                line(QStringLiteral("Ошибка: строка с ID ") + QString::number(rowId) +
                     QStringLiteral(" не найдена в базе, нельзя провести сохранение информации по рег.карточке ") + address);
                break;
            }
        }
        const Variant updated = fb::QueryValue(
            tr, QStringLiteral("update import_invoices set egais_wbregid = :r, egais_fixnumber = :n, egais_fixdate = :d "
                               "where id = :id returning id"),
            {Variant(wbRegId), Variant(fixNumber), fixDate.Present ? Variant::fromDateTime(fixDate.Value) : Variant::null(),
             Variant(entryId)});
        // This return stands before Commit, so the row updates made above aren't committed either.
        if (updated.isNullOrEmpty())
            return line(QStringLiteral("Ошибка: накладная с ID ") + QString::number(entryId) +
                        QStringLiteral(" не найдена в базе, нельзя провести сохранение информации по рег.карточке ") + address);
        // The form is archived in the same transaction as the ids taken from it, under a fixed
        // name within the invoice's packed data.
        addToArchive(FDM, tr, QStringLiteral("IMPORT_INVOICES"), entryId, QStringLiteral("formbreginfo.xml"), xml);
        scope.Commit();
    } catch (const Exception &e) {
        scope.Rollback();
        return line(QStringLiteral("Ошибка при сохранении рег.карточки к накладной ") + address + QStringLiteral(" в базе: ") +
                    e.message());
    }
    ++FForms.Accepted;
    remove(address, FForms, deleteWarning);
}

// Adds the movement history of an incoming invoice to its archive and changes no column. The
// invoice is found by its registration id, so it must have been registered by a form first, in
// this import or an earlier one.
void TEgaisImport::history(const QString &address)
{
    QByteArray xml;
    if (!get(address, xml, QStringLiteral("Ошибка: История накладной не получена,  адрес: ")))
        return;
    QDomDocument doc;
    egais::LoadDocument(doc, xml);
    bool found = false;
    const QString wbRegId =
        egais::Text(doc.documentElement(), QStringLiteral("Document/TTNHistoryF2Reg/Header/WBRegId"), &found);
    // Without the registration id there is no other key to try, so the document is refused before
    // a transaction is opened.
    if (!found)
        return line(QStringLiteral("Ошибка: в файле истории к накладной ") + address + QStringLiteral(" не найден параметр WBRegID"));
    fb::WorkScope scope(FDM->GetFibDB(), true);
    const Variant id = fb::QueryValue(
        scope.transaction(),
        QStringLiteral("select first 1 id from import_invoices where egais_wbregid = :r and systag = :s "
                       "and date_deleted is null and date_rejected_org is null order by id"),
        {Variant(wbRegId), Variant(kSysTag)});
    if (id.isNullOrEmpty())
        return line(QStringLiteral("Ошибка: накладная с регистрационной информацией WBREGID=") + wbRegId +
                    QStringLiteral(" не найдена в базе, нельзя провести сохранение информации по рег.карточке ") + address);
    try {
        // The name is fixed, so the archive entry doesn't depend on the address the history came
        // from.
        addToArchive(FDM, scope.transaction(), QStringLiteral("IMPORT_INVOICES"), id.toInt64(), QStringLiteral("historyf2reg.xml"), xml);
        scope.Commit();
    } catch (const Exception &e) {
        scope.Rollback();
        return line(QStringLiteral("Ошибка при сохранении информации по истории движения ") + address +
                    QStringLiteral(" в базе: ") + e.message());
    }
    ++FHistories.Accepted;
    remove(address, FHistories, QStringLiteral("Предупреждение: не могу удалить документ (история накладной) из транспортного модуля: "));
}

// Works in three steps: the reply id finds the invoice or outgoing document that was answered, the
// document type decides which elements hold the result, and the result goes into the columns of
// ticket 1 or ticket 2. A return before Commit stores nothing.
void TEgaisImport::ticket(const QString &address, const QString &replyId)
{
    QByteArray xml;
    if (!get(address, xml, kNotReceived))
        return;
    if (replyId.isEmpty())
        return line(QStringLiteral("Ошибка: в тикете ") + address + kNoReplyId);
    fb::WorkScope scope(FDM->GetFibDB(), true);
    fb::Transaction *tr = scope.transaction();
    // Incoming invoices are searched first, and outgoing documents only if none has this transport
    // id. So exactly one of importId and exportId is filled after this step.
    const Variant importId = fb::QueryValue(
        tr, QStringLiteral("select first 1 id from import_invoices where egais_answer_transportid = :t order by id"), {Variant(replyId)});
    Variant exportId;
    if (importId.isNullOrEmpty()) {
        exportId = fb::QueryValue(
            tr, QStringLiteral("select first 1 id from export_docs_egais where transportid = :t order by id"), {Variant(replyId)});
        if (exportId.isNullOrEmpty())
            return line(QStringLiteral("Ошибка: накладная с идентификатором TransportID ") + replyId +
                        QStringLiteral(" не найдена в базе, нельзя провести сохранение информации о тикете ") + address);
    }
    QDomDocument doc;
    egais::LoadDocument(doc, xml);
    const QDomElement t = egais::Child(doc.documentElement(), QStringLiteral("Document/Ticket"));
    bool found = false;
    // The date is required whatever the ticket type, since it is written next to the result for
    // both tables.
    const QString dateText = egais::Text(t, QStringLiteral("TicketDate"), &found).toUpper();
    if (!found)
        return line(QStringLiteral("Ошибка: неожиданный формат тикета, не найдена дата тикета (Document/Ticket/TicketDAte) документ проигнорирован"));
    DateTime ticketDate = 0;
    try {
        ticketDate = egais::ReadDateTime(dateText);
    } catch (const Exception &e) {
        return line(QStringLiteral("Ошибка: неправильный формат даты в тикете ") + address +
                    QStringLiteral(", ожидается YYYY-MM-DD, либо YYYY-MM-DDTHH:NN:SS.Z текст: ") + quoted(dateText) +
                    QStringLiteral(", Сообщение: ") + e.message());
    }
    // Upper case here lets the comparisons below work with plain upper-case names, whatever the
    // spelling in the document.
    const QString docType = egais::Text(t, QStringLiteral("DocType"), &found).toUpper();
    if (!found)
        return line(QStringLiteral("Ошибка: неожиданный формат тикета, документ проигнорирован"));
    // The first argument is only quoted in the message to help find the ticket; the field is given
    // with its full path.
    auto missing = [&](const QString &value, const QString &field) {
        line(QStringLiteral("Ошибка: неожиданный формат тикета ") + quoted(value) + QStringLiteral(", не найдено поле ") + field +
             QStringLiteral(", документ проигнорирован"));
    };
    // The result and comment pair at a path; false (and the line) when an element is missing.
    QString result, comment;
    // Paths are relative to the Ticket element, and the prefix is added just for the message. An
    // element that is present but empty is accepted, since only its absence is an error. When the
    // comment is missing, the message quotes the result already read.
    auto read = [&](const char *resultPath, const char *commentPath) {
        result = egais::Text(t, QString::fromLatin1(resultPath), &found);
        if (!found) {
            missing(docType, QStringLiteral("Document/Ticket/") + QString::fromLatin1(resultPath));
            return false;
        }
        comment = egais::Text(t, QString::fromLatin1(commentPath), &found);
        if (!found) {
            missing(result, QStringLiteral("Document/Ticket/") + QString::fromLatin1(commentPath));
            return false;
        }
        return true;
    };

    // These three values carry the decision of the branches below: the table to update, the ticket
    // number that selects the columns, and the name within the archive. Ticket 1 is the default,
    // so only branches for ticket 2 set n.
    bool toImport = false;
    int n = 1;
    QString archiveName;
    static const QStringList exportKinds = {
        QStringLiteral("TRANSFERTOSHOP"),  QStringLiteral("ACTWRITEOFF"),        QStringLiteral("ACTWRITEOFF_V3"),
        QStringLiteral("ACTWRITEOFFSHOP"), QStringLiteral("ACTWRITEOFFSHOP_V2"), QStringLiteral("ACTCHARGEONSHOP_V2"),
        QStringLiteral("WAYBILL_V3")};
    // An answer to a waybill act is ticket 1 of an incoming invoice. WAYBILLACT_V3 is archived as
    // "WaybillAct_v3Ticket1.xml", and the other version gets a 4 in that place.
    if (docType == QLatin1String("WAYBILLACT_V3") || docType == QLatin1String("WAYBILLACT_V4")) {
        if (!read("Result/Conclusion", "Result/Comments"))
            return;
        toImport = true;
        archiveName = QStringLiteral("WaybillAct_v") + (docType.endsWith(QLatin1String("V3")) ? u'3' : u'4') +
                      QStringLiteral("Ticket1.xml");
    } else if (docType == QLatin1String("WAYBILL")) {
        // For this type only an operation result is accepted, and it is recorded as ticket 2 of
        // the incoming invoice, so it doesn't overwrite the answer to the act in ticket 1.
        if (egais::Child(t, QStringLiteral("OperationResult/OperationResult")).isNull())
            return missing(docType, QStringLiteral("Document/Ticket/OperationResult/OperationResult"));
        if (!read("OperationResult/OperationResult", "OperationResult/OperationComment"))
            return;
        toImport = true;
        n = 2;
        archiveName = QStringLiteral("WaybillActTicket2.xml");
    } else if (exportKinds.contains(docType)) {
        // The operation result is looked for first, so a ticket holding both elements is recorded
        // as ticket 2. With only a conclusion it is ticket 1, and with neither it is refused.
        if (!egais::Child(t, QStringLiteral("OperationResult/OperationResult")).isNull()) {
            if (!read("OperationResult/OperationResult", "OperationResult/OperationComment"))
                return;
            n = 2;
        } else if (!egais::Child(t, QStringLiteral("Result/Conclusion")).isNull()) {
            if (!read("Result/Conclusion", "Result/Comments"))
                return;
        } else {
            return missing(docType, QStringLiteral("Document/Ticket/OperationResult/OperationResult или Document/Ticket/Result/Conclusion"));
        }
        // The name depends on the ticket number alone and is the same for all types in
        // exportKinds, for example "Ticket2_TransferToShop.xml".
        archiveName = QStringLiteral("Ticket") + QString::number(n) + QStringLiteral("_TransferToShop.xml");
    } else if (docType == QLatin1String("QUERYRESTS_V2") || docType == QLatin1String("QUERYRESTSSHOP_V2")) {
        // An answer to a rests request has just the conclusion, so n stays 1 and the outgoing
        // document's first ticket is filled.
        if (!read("Result/Conclusion", "Result/Comments"))
            return;
        archiveName = QStringLiteral("Ticket1_QueryRests.xml");
    } else {
        return line(QStringLiteral("Ошибка: неожиданный тип тикета ") + quoted(docType) + QStringLiteral(", документ проигнорирован"));
    }

    const QString text = result + QStringLiteral(": ") + comment;
    const QString ticketNo = QString::number(n);
    try {
        if (toImport) {
            // The reply id may have led to an outgoing document while the type asks for an
            // incoming invoice. The two must agree, and the other branch makes the opposite test.
            if (importId.isNullOrEmpty())
                return line(QStringLiteral("Ошибка: не могу найти ID по накладной к тикету ") + address +
                            QStringLiteral(", документ проигнорирован"));
            // The column names are built from n, which is 1 or 2: for 2 they are
            // egais_answer_ticket2_type, _dt and _text. Values from the document are passed as
            // parameters and don't enter the statement text.
            const QString prefix = QStringLiteral("egais_answer_ticket") + ticketNo;
            const Variant done = fb::QueryValue(
                tr, QStringLiteral("update import_invoices set ") + prefix + QStringLiteral("_type = :t, ") + prefix +
                        QStringLiteral("_dt = :d, ") + prefix + QStringLiteral("_text = :x where id = :id returning id"),
                {typeOfResult(result), Variant::fromDateTime(ticketDate), Variant(text), importId});
            if (done.isNullOrEmpty())
                return line(QStringLiteral("Ошибка: не могу найти ID по накладной к тикету ") + address +
                            QStringLiteral(", документ проигнорирован"));
            addToArchive(FDM, tr, QStringLiteral("IMPORT_INVOICES"), importId.toInt64(), archiveName, xml);
        } else {
            if (exportId.isNullOrEmpty())
                return line(QStringLiteral("Ошибка: не могу найти ID по документу к тикету ") + address +
                            QStringLiteral(", документ проигнорирован"));
            const QString prefix = QStringLiteral("answer_ticket") + ticketNo;
            // Here the text is cut to 1000 characters, while the incoming branch stores it whole.
            const Variant done = fb::QueryValue(
                tr, QStringLiteral("update export_docs_egais set ") + prefix + QStringLiteral("_type = :t, ") + prefix +
                        QStringLiteral("_dt = :d, ") + prefix + QStringLiteral("_text = :x where id = :id returning id"),
                {typeOfResult(result), Variant::fromDateTime(ticketDate), Variant(text.left(1000)), exportId});
            if (done.isNullOrEmpty())
                return line(QStringLiteral("Ошибка: не могу найти ID по документу к тикету ") + address +
                            QStringLiteral(", документ проигнорирован"));
            addToArchive(FDM, tr, QStringLiteral("EXPORT_DOCS_EGAIS"), exportId.toInt64(), archiveName, xml);
        }
        // Columns and archive copy of either branch are committed together, so the stored result
        // and its source document stay in step.
        scope.Commit();
    } catch (const Exception &e) {
        scope.Rollback();
        return line(QStringLiteral("Ошибка при сохранении тикета ") + address + QStringLiteral(" в базе: ") + e.message());
    }
    ++FTickets.Accepted;
    remove(address, FTickets, QStringLiteral("Предупреждение: не могу удалить тикет из транспортного модуля: "));
}

// Stores a snapshot of stock, with one rests_egais row for each position and the snapshot's date
// in all of them. The document is checked down to its list of positions before the first row is
// written, and the request that asked for it is marked at the end.
void TEgaisImport::rests(const QString &address, const QString &replyId, TMyWait &wait)
{
    // Kind 1 is the warehouse and 2 the shop. It selects the element names below, decides which
    // fields are required, and is stored in reg_id.
    const int kind = address.toUpper().contains(QLatin1String("/REPLYRESTSSHOP_V2/")) ? 2 : 1;
    QByteArray xml;
    if (!get(address, xml, kNotReceived))
        return;
    // This comes before the checks, so a document refused further down is kept as well.
    if (RTLLogs) {
        // Kept under the user's data folder only; the name is made of the time, never of the document.
        egais::WriteLog(QStringLiteral("EgaisRests/Rests") + (kind == 2 ? QStringLiteral("Shop") : QString()) +
                            dt::ToQDateTime(dt::Now()).toString(QStringLiteral("yyyy_MM_dd_HHmmss")) + QStringLiteral(".xml"),
                        xml);
    }
    if (replyId.isEmpty())
        return line(QStringLiteral("Ошибка: в тикете ") + address + kNoReplyId);
    QDomDocument doc;
    egais::LoadDocument(doc, xml);
    const QDomElement base = egais::Child(doc.documentElement(),
                                          kind == 2 ? QStringLiteral("Document/ReplyRestsShop_v2") : QStringLiteral("Document/ReplyRests_v2"));
    bool found = false;
    const QString dateText = egais::Text(base, QStringLiteral("RestsDate"), &found);
    const QString start = QStringLiteral("Ошибка: в файле остатков ") + address;
    if (!found)
        return line(start + QStringLiteral(" не найдена дата"));
    // restsDate cuts the text at the T, so a date without one is turned away before the call.
    if (!dateText.contains(QLatin1Char('T')))
        return line(start + QStringLiteral(" неожиданный формат даты : ") + dateText);
    DateTime restsDt = 0;
    // A failed conversion gives the same line as a missing T; the text itself is shown in place of
    // the exception's message.
    try {
        restsDt = restsDate(dateText);
    } catch (const Exception &) {
        return line(start + QStringLiteral(" неожиданный формат даты : ") + dateText);
    }
    // Zero is the value of an unset date, so it is treated as a failed reading and not stored as a
    // snapshot time.
    if (restsDt == 0)
        return line(start + QStringLiteral(" неожиданный результат разбора даты даты : ") + dateText);
    wait.SetAdvancedText((kind == 2 ? QStringLiteral("МАГАЗИН: ") : QStringLiteral("СКЛАД: ")) +
                         dt::ToQDateTime(restsDt).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    const QDomElement products = egais::Child(base, QStringLiteral("Products"));
    if (products.isNull())
        return line(QStringLiteral("Ошибка: Не найден состав остатков ") + address);
    wait.SetProgressBarMin(0);
    // The maximum counts all children of Products, while the bar advances only for positions that
    // were stored.
    wait.SetProgressBarMax(int(egais::Children(products).size()));
    wait.SetProgressBarPos(0);
    const QList<QDomElement> positions =
        egais::Children(products, kind == 2 ? QStringLiteral("ShopPosition") : QStringLiteral("StockPosition"));
    if (positions.isEmpty())
        return line(QStringLiteral("Ошибка: не найден элемент StockPosition"));
    static const QString insert = QStringLiteral(
        "insert into rests_egais (egais_dt, reg_id, quantity, informf1regid, informf2regid, fullname, alccode, capacity, "
        "unittype, alcvolume, productvcode, producer_type, producer_clientregid, producer_inn, producer_kpp, "
        "producer_fullname, producer_shortname, producer_country, producer_regioncode, producer_description) values "
        "(:egais_dt, :reg_id, :quantity, :f1, :f2, :fullname, :alccode, :capacity, :unittype, :alcvolume, :vcode, "
        ":ptype, :pclient, :pinn, :pkpp, :pfull, :pshort, :pcountry, :pregion, :pdescription)");
    // Each position has a transaction of its own. An error in the fourth leaves the first three
    // stored, and the return skips both the accepted count and the removal.
    for (const QDomElement &pos : positions) {
        try {
            // A missing field raises an exception with the field's name, which the handler below
            // turns into the report line for the document.
            const QString quantity = required(pos, "Quantity", "Quantity");
            QString f1, f2;
            // Warehouse positions must name both forms, whereas for the shop they may be absent.
            if (kind == 1) {
                f1 = required(pos, "InformF1RegId", "InformF1RegId");
                f2 = required(pos, "InformF2RegId", "InformF2RegId");
            } else {
                f1 = egais::Text(pos, QStringLiteral("InformF1RegId"));
                f2 = egais::Text(pos, QStringLiteral("InformF2RegId"));
            }
            const QDomElement product = egais::Child(pos, QStringLiteral("Product"));
            const QString fullName = required(product, "FullName", "Product;FullName");
            const QString alcCode = required(product, "AlcCode", "Product;AlcCode");
            const QString capacity = required(product, "Capacity", "Product;Capacity");
            const QString unitType = required(product, "UnitType", "Product;UnitType");
            const QString alcVolume = required(product, "AlcVolume", "Product;AlcVolume");
            const QString vcode = required(product, "ProductVCode", "Product;ProductVCode");
            const QDomElement producerHolder = egais::Child(product, QStringLiteral("Producer"));
            if (producerHolder.isNull())
                throw Exception(kContentMissing + QStringLiteral("Product;Producer"));
            // The producer's data sits one level down, in a child whose element name tells the
            // type of organisation. That name is stored in producer_type, so the child is taken by
            // position and not by name.
            const QDomElement producer = egais::FirstChildElement(producerHolder);
            const QString client = required(producer, "ClientRegID", "Product;..;ClientRegID");
            const QString producerFull = required(producer, "FullName", "Product;..;FullName");
            fb::WorkScope scope(FDM->GetFibDB(), true);
            // The values follow the order of the placeholders in the insert, so a new column has
            // to be added at the same place in both. Quantity, capacity and volume go through
            // number, which accepts a comma or a dot.
            fb::QueryValue(scope.transaction(), insert,
                           {Variant::fromDateTime(restsDt), Variant(kind), Variant(number(quantity)), Variant(f1), Variant(f2),
                            Variant(fullName), Variant(alcCode), Variant(number(capacity)), Variant(unitType),
                            Variant(number(alcVolume)), Variant(vcode), Variant(producer.isNull() ? QString() : egais::LocalName(producer)),
                            Variant(client), Variant(egais::Text(producer, QStringLiteral("INN"))),
                            Variant(egais::Text(producer, QStringLiteral("KPP"))), Variant(producerFull),
                            Variant(egais::Text(producer, QStringLiteral("ShortName"))),
                            Variant(egais::Text(producer, QStringLiteral("address/country"))),
                            Variant(egais::Text(producer, QStringLiteral("address/regioncode"))),
                            Variant(egais::Text(producer, QStringLiteral("address/description")))});
            scope.Commit();
            wait.IncProgress();
        } catch (const Exception &e) {
            return line(QStringLiteral("Ошибка при сохранении состава остатков ") + address + QStringLiteral(": ") + e.message());
        }
    }
    ++FRests.Accepted;
    remove(address, FRests, QStringLiteral("Предупреждение: не могу удалить документ с остатками из транспортного модуля: "));
    // This runs after the rows are committed and in its own transaction, so a request that can't
    // be found adds a line but doesn't undo the import. The ticket types aren't touched for rests.
    noteRequest(address, replyId, false, QStringLiteral("Остатки приняты"));
}

// Fills in the barcodes for rows that must already exist in barcodes_egais under the request's
// transport id. Unlike the rests pass, it uses one transaction for the whole document, so either
// all marks are stored or none.
void TEgaisImport::barcodes(const QString &address, const QString &replyId, TMyWait &wait)
{
    QByteArray xml;
    if (!get(address, xml, QStringLiteral("Ошибка: информация не получена,  адрес: ")))
        return;
    if (replyId.isEmpty())
        return line(QStringLiteral("Ошибка: в тикете ") + address + kNoReplyId);
    QDomDocument doc;
    egais::LoadDocument(doc, xml);
    const QDomElement marksElement = egais::Child(doc.documentElement(), QStringLiteral("Document/ReplyBarcode/Marks"));
    if (marksElement.isNull())
        return line(QStringLiteral("Ошибка: Не найден состав таблицы штрихкодов ") + address);
    wait.SetProgressBarMin(0);
    wait.SetProgressBarMax(int(egais::Children(marksElement).size()));
    wait.SetProgressBarPos(0);
    const QList<QDomElement> marks = egais::Children(marksElement, QStringLiteral("Mark"));
    if (marks.isEmpty())
        return line(QStringLiteral("Ошибка: не найден элемент Mark"));
    fb::WorkScope scope(FDM->GetFibDB(), true);
    try {
        for (const QDomElement &mark : marks) {
            const QString type = required(mark, "TYPE", "TYPE"), rank = required(mark, "RANK", "RANK"),
                          numberText = required(mark, "NUMBER", "NUMBEr"), barcode = required(mark, "BARCODE", "BARCODE");
            // A mark is identified by type, rank and number within its request. The reply id is
            // part of the key because the same three values may occur under other requests.
            const Variant id = fb::QueryValue(
                scope.transaction(),
                QStringLiteral("select first 1 id from barcodes_egais where transportid = :t and product_type = :ty "
                               "and product_rank = :r and product_number = :n order by id"),
                {Variant(replyId), Variant(type), Variant(rank), Variant(numberText)});
            // A mark without a row stops the whole document: the exception leads to the rollback
            // below, which also undoes the marks updated before it.
            if (id.isNullOrEmpty())
                throw Exception(QStringLiteral("Ошибка: не найдена запись со штрихкодом: TYPE:") + type + QStringLiteral(", RANK:") +
                                rank + QStringLiteral(", NUMBER: ") + numberText + QStringLiteral(", TRANSPORTID: ") + replyId);
            // The product code is calculated from the barcode and stored beside it, so the two are
            // updated in one statement. No returned id is needed, as the row was found just before
            // in the same transaction.
            fb::QueryValue(scope.transaction(),
                           QStringLiteral("update barcodes_egais set answer_dt = :d, egaisbarcode = :b, alccode_calc = :c where id = :id"),
                           {Variant::fromDateTime(dt::Now()), Variant(barcode), Variant(EgaisAlcCodeCalc(barcode)), id});
            wait.IncProgress();
        }
        scope.Commit();
    } catch (const Exception &e) {
        scope.Rollback();
        return line(QStringLiteral("Ошибка при сохранении состава штрихкодов ") + address + QStringLiteral(": ") + e.message());
    }
    ++FBarcodes.Accepted;
    remove(address, FBarcodes, QStringLiteral("Предупреждение: не могу удалить документ с остатками из транспортного модуля: "));
    // The answer proves that the request was carried out, so both tickets of the request are set
    // to type 1.
    noteRequest(address, replyId, true, QStringLiteral("Штрихкоды получены"));
}

// Called after the answer's data has been committed and its removal attempted, hence a failure to
// find the request is only reported.
void TEgaisImport::noteRequest(const QString &address, const QString &replyId, bool accepted, const QString &text)
{
    // The answered request: its first ticket today with the text; a barcode answer also marks
    // both tickets accepted.
    const QString types = accepted ? QStringLiteral(", answer_ticket1_type = 1, answer_ticket2_type = 1") : QString();
    // The inner select picks the lowest id, so a single row is changed even if several documents
    // share the transport id.
    const Variant done = writeValue(
        FDM->GetFibDB(),
        QStringLiteral("update export_docs_egais set answer_ticket1_dt = :d, answer_ticket1_text = :x") + types +
            QStringLiteral(" where id = (select first 1 id from export_docs_egais where transportid = :t order by id) returning id"),
        {Variant::fromDateTime(dt::Date()), Variant(text), Variant(replyId)});
    if (done.isNullOrEmpty())
        line(QStringLiteral("Ошибка: не могу найти ID по документу к тикету ") + address + kNotSavedInExport);
}

// Entry point that leaves the report in ResultString. Run handles standard exceptions itself, so
// the handler here covers what is raised while the transport and the importer are being set up,
// and begins its text with the same title line.
void ImportEgaisDocuments(QString &ResultString)
{
    ResultString.clear();
    try {
        // The importer keeps a pointer to the transport, so the transport is declared first and
        // outlives it.
        TEgaisTransport transport;
        TEgaisImport import(DM(), &transport);
        ResultString = import.Run();
    } catch (const Exception &e) {
        ResultString = QStringLiteral("Импорт данных из ЕГАИС:\r\nФатальная ошибка: ") + e.message();
    }
}
