/*
 * Runs an invoice window's actions on marks, check mode, row blocks and certificates over
 * in-memory rows and marks that the caller owns. A mark belongs to a row through IDPRIMARY, and
 * the row's MARKS_COUNT follows its marks: ReloadMarks rebuilds both from the database, while
 * MarksFromBuffer adds to both in memory. MDLPExchange checks the state, picks one action by
 * profile and document reason, asks, runs it under a wait window and then reloads the marks. The
 * window feeds its state in through callbacks, which have to be set before the actions can see the
 * real invoice.
 */
#include "InvoiceRegisterActions.h"

#include "AppIniFile.h"
#include "Balances.h"
#include "DM.h"
#include "RefLookups.h"
#include "DocModelTools.h"
#include "Exceptions.h"
#include "FbStatement.h"
#include "MDLPCodeTexts.h"
#include "MDLPMarkCodes.h"
#include "MdlpSenders.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <cmath>

namespace {

const QString kSupport = QStringLiteral("Обратитесь в техподдержку");
const QString kNotImplemented = QStringLiteral("Для данного типа накладных взаимодействие с МДЛП пока не реализовано.");
const QString kStopped = QStringLiteral("Операция остановлена пользователем");
const QString kMarksNotOpen = QStringLiteral("Таблица не открыта!\r\nРедактирование марок невозможно.");
const QString kMarksEmpty = QStringLiteral("Таблица пуста!\r\nРедактирование марок невозможно.");
// Subtracted from Today(), which by default is a whole day, so the search starts at midnight 30
// days back whatever the time of the scan.
constexpr int kBufferDays = 30;   // 720 hours

// Unit marks of the buffer whose SGTIN contains the barcode or the GTIN (an empty one matches
// nothing: it is passed as Null).
const QString kBufferBySgtin = QStringLiteral("select *\r\nfrom marks_buffer a\r\nwhere sgtin is not null and sgtin>''\r\n"
                                              "and (sgtin like :BC or sgtin like :BC1)\r\nand id_in_invoices_marks is null\r\n"
                                              "and regdt_deleted is null\r\nand regdt_created>=:dt\r\norder by a.id");
// Goods barcodes scanned before a group of marks.
const QString kBufferGoodsBarcode = QStringLiteral("select *\r\nfrom marks_buffer a\r\nwhere sgtin is null\r\n"
                                                   "and (barcode = :BC)\r\nand id_in_invoices_marks is null\r\n"
                                                   "and regdt_deleted is null\r\nand regdt_created>=:dt\r\norder by a.id");
// The buffer from a goods barcode on.
const QString kBufferFrom = QStringLiteral("select * from marks_buffer where id >=:id order by id");

// Quantities are kept as numerator and denominator. 5 over 2 gives 2.5; a zero denominator means
// the numerator is the quantity, so 5 over 0 gives 5.
double ratio(qint64 n, qint64 d) { return d ? double(n) / double(d) : double(n); }

// What placing a mark needs from one marks_buffer row. Deleted and Used are not stored flags but
// follow from whether a column is filled.
struct BufferRow
{
    qint64 Id = 0;
    QString Barcode, SGTIN;
    bool Deleted = false, Used = false;
};

// Reads the row the statement stands on, so the caller tests Eof first. Null and empty text both
// come out as an empty string, which lets callers test isEmpty alone.
BufferRow bufferRow(fb::Statement &q)
{
    BufferRow r;
    r.Id = q.Value(QStringLiteral("ID")).toInt64();
    const Variant bc = q.Value(QStringLiteral("BARCODE")), sg = q.Value(QStringLiteral("SGTIN"));
    r.Barcode = bc.isNullOrEmpty() ? QString() : bc.toString();
    r.SGTIN = sg.isNullOrEmpty() ? QString() : sg.toString();
    r.Deleted = !q.Value(QStringLiteral("REGDT_DELETED")).isNullOrEmpty();
    // A filled link means that a stored incoming mark has already taken this buffer row.
    r.Used = !q.Value(QStringLiteral("ID_IN_INVOICES_MARKS")).isNullOrEmpty();
    return r;
}

} // namespace

// The three datasets are held by reference and must outlive this object. InvoiceChanged,
// SelectedRows and SendToRR stay unset here, so each is tested before it is called.
TInvoiceRegisterActions::TInvoiceRegisterActions(TDM *dm, TInvoiceProfile Profile, MemDataSet &Rows, MemDataSet &Marks,
                                                 MemDataSet &MarksDel)
    : FDM(dm), FProfile(Profile), FRows(Rows), FMarks(Marks), FMarksDel(MarksDel)
{
    // Zero stands for "not set" throughout: without Org no certificates are copied, without
    // Consignee the exchange looks at Org, and without InvoiceID no invoice is excluded from the
    // certificate search.
    InvoiceID = DocReason = Org = Consignee = [] { return qint64(0); };
    DocIsChanged = [] { return false; };
    Today = [] { return std::floor(dt::Now()); };
    Senders = [] { return MarkSenders(); };
}

// Rebuilds the marks from the database, one query per row, and recounts MARKS_COUNT. Marks that
// exist only in memory, such as those just taken from the buffer, are lost, so the invoice must be
// saved first if they matter.
void TInvoiceRegisterActions::ReloadMarks()
{
    const bool in = FProfile == TInvoiceProfile::Incoming;
    const QString sql = in ? QStringLiteral("select * from in_invoices_marks where id_in_invoices_rows = :id")
                           : QStringLiteral("select * from out_invoices_marks where id_out_invoices_rows = :id");
    // The link column is named differently in the two tables; both land in the one field
    // ID_INVOICES_ROWS, so later code need not know the profile.
    const QString rowColumn = in ? QStringLiteral("ID_IN_INVOICES_ROWS") : QStringLiteral("ID_OUT_INVOICES_ROWS");
    FMarks.Close();
    FMarks.CreateDataSet();
    FMarks.SetIndexFieldNames(QStringLiteral("IDPRIMARY"));
    // The second marks set is recreated along with the first, so its entries do not survive the
    // reload. Both are recreated before the test of the rows and therefore stay open even when the
    // rows are closed.
    FMarksDel.Close();
    FMarksDel.CreateDataSet();
    if (!FRows.Active())
        return;
    const Bookmark keep = FRows.GetBookmark();
    // Lives until the method ends, so it covers both the walk over the rows and the return to the
    // bookmark.
    ControlsDisabler off(&FRows);
    for (FRows.First(); !FRows.Eof(); FRows.Next()) {
        const Variant id = FRows.FieldByName(QStringLiteral("ID"))->Value();
        int count = 0;
        // A row that was never saved has no ID and hence no stored marks; its count becomes 0
        // without a query.
        if (!id.isNullOrEmpty())
            for (const auto &m : doctools::NamedRows(FDM->GetDB(), sql, {id})) {
                FMarks.Append();
                // The key comes from the row in memory, not from the stored mark; it is what ties
                // the mark to its row.
                FMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetValue(FRows.FieldByName(QStringLiteral("IDPRIMARY"))->Value());
                FMarks.FieldByName(QStringLiteral("ID"))->SetValue(m.value(QStringLiteral("ID")));
                FMarks.FieldByName(QStringLiteral("ID_INVOICES_ROWS"))->SetValue(m.value(rowColumn));
                for (const char *n : {"BARCODE", "BOXNUMBER", "SGTIN", "SENT_TYPE"}) {
                    const Variant v = m.value(QString::fromLatin1(n));
                    Field *f = FMarks.FieldByName(QString::fromLatin1(n));
                    // Empty text is stored as null, and other values are first converted to the
                    // field's own type.
                    f->SetValue(v.isNullOrEmpty() ? Variant::null() : f->Coerce(v));
                }
                FMarks.Post();
                ++count;
            }
        FRows.Edit();
        // Written for every row, also when it is 0, so that no earlier count remains.
        FRows.FieldByName(QStringLiteral("MARKS_COUNT"))->SetAsInteger(count);
        FRows.Post();
    }
    if (FRows.BookmarkValid(keep))
        FRows.GotoBookmark(keep);
}

// Tests run from the document down to its marks, and the first that fails shows its warning and
// ends the check.
bool TInvoiceRegisterActions::marksPreconditions()
{
    // The exchange needs a saved invoice: the sending call names the document only by its ID, and
    // the reload afterwards would drop marks held in memory.
    if (DocIsChanged()) {
        CreateHintW(QStringLiteral("Перед проведением операции необходимо сохранить накладную"));
        return false;
    }
    if (!FRows.Active()) {
        CreateHintW(QStringLiteral("Накладная не открыта"));
        return false;
    }
    if (FRows.IsEmpty()) {
        CreateHintW(QStringLiteral("Накладная пуста"));
        return false;
    }
    if (!FMarks.Active() || FMarks.IsEmpty()) {
        CreateHintW(QStringLiteral("Нет марок в накладной"));
        return false;
    }
    return true;
}

// Sends the whole invoice through the port. It throws when the routine is not offered, so it has
// to run inside the try block of MDLPExchange, which turns the exception into an alert.
void TInvoiceRegisterActions::send(int routine, TMyWait *wait)
{
    MdlpSendCall call;
    call.Routine = MdlpRoutine(routine);
    // The call carries the invoice's ID and no list of marks, unlike SendToRR, which is given the
    // mark IDs.
    call.ByDocument = true;
    call.ID = InvoiceID();
    call.IncomingDoc = FProfile == TInvoiceProfile::Incoming;
    const auto port = Senders();
    if (!port->Offers(call.Routine))
        throw Exception(QStringLiteral("Функция недоступна в данном проекте."));
    port->Send(call, wait);
}

// The branches only choose the question, the wait text and the action; nothing is sent before the
// confirmation. A reason that fits no branch warns and leaves early, so action is set whenever the
// question is asked.
void TInvoiceRegisterActions::MDLPExchange()
{
    if (!marksPreconditions())
        return;
    QString question, waitText;
    std::function<void(TMyWait *)> action;
    if (FProfile == TInvoiceProfile::Incoming) {
        // For an incoming invoice only the return reasons have an exchange, the repeated
        // registration 391.
        if (!FDM->RefLookups().Reasons.IsReturn(DocReason())) {
            CreateHintW(kNotImplemented, kSupport);
            return;
        }
        question = QStringLiteral("Отправить по маркам в МДЛП документ повторной постановки на учет (391)?");
        waitText = QStringLiteral("Идет отправка данных по повторной постановке на учет в МДЛП");
        action = [this](TMyWait *w) { send(int(MdlpRoutine::In391), w); };
    } else {
        // A reason that is not found leaves the hash empty. All its flags then read as 0, and the
        // choice falls through to the tests on the organisation.
        const auto reasons = doctools::NamedRows(FDM->GetDB(), QStringLiteral("select * from doc_reasons where id = :id"), {DocReason()});
        const QHash<QString, Variant> reason = reasons.empty() ? QHash<QString, Variant>() : reasons.front();
        // Null, empty and absent values count as 0, so an unset flag behaves like a cleared one.
        auto num = [&reason](const char *n) {
            const Variant v = reason.value(QString::fromLatin1(n));
            return v.isNullOrEmpty() ? qint64(0) : v.toInt64();
        };
        // The order of these tests is the priority when a reason has several flags: the registrar
        // comes first, then the withdrawal type, then the sale without a cash register, and only
        // then the place and the organisation.
        if (num("MDLP_RR")) {
            // Both are required: the setting in the application's ini file and the callback from
            // the window.
            if (!GetAppIniFile()->MDLPRRActive() || !SendToRR) {
                CreateHintW(QStringLiteral("Регистратор выбытия не настроен на данном рабочем месте."), kSupport);
                return;
            }
            question = QStringLiteral("Отправить данные по маркам в регистратор выбытия?");
            waitText = QStringLiteral("Идет отправка данных в РВ");
            action = [this](TMyWait *w) {
                QList<qint64> ids;
                // Only marks with a stored ID can be passed on. The walk moves the current mark,
                // which does no harm because the marks are rebuilt afterwards.
                for (FMarks.First(); !FMarks.Eof(); FMarks.Next())
                    if (!FMarks.FieldByName(QStringLiteral("ID"))->IsNull())
                        ids << FMarks.FieldByName(QStringLiteral("ID"))->AsLargeInt();
                SendToRR(ids, w);
            };
        } else if (num("MDLP_WITHDRAWAL_TYPE")) {
            question = QStringLiteral("Отправить данные по маркам в МДЛП как списание с типом: ")
                       + MDLPWithdrawalTypeText(QString::number(num("MDLP_WITHDRAWAL_TYPE")), true) + QStringLiteral(" ?");
            waitText = QStringLiteral("Идет отправка данных по списанию в МДЛП");
            action = [this](TMyWait *w) { send(int(MdlpRoutine::Out552), w); };
        } else if (num("MDLP_WITHDRAWAL_WO_KKT")) {
            question = QStringLiteral("Отправить данные по маркам в МДЛП как продажу мимо ККТ?");
            waitText = QStringLiteral("Идет отправка данных по продаже в МДЛП без ККТ");
            action = [this](TMyWait *w) { send(int(MdlpRoutine::Out512), w); };
        } else {
            // The place of activity is the consignee when there is one, otherwise the
            // organisation: with Consignee 0 and Org 17, record 17 is read.
            const qint64 place = Consignee() ? Consignee() : Org();
            const bool notRegistered =
                FDM->QueryValue(QStringLiteral("select mdlp_notregistered from orgs where id = :id"), {place}).toInt64() != 0;
            // Tested before the destruction type, so for an unregistered place 441 is chosen even
            // if the reason also has MDLP_DESTRUCTION_TYPE.
            if (notRegistered) {
                question = QStringLiteral("Отправить данные по маркам в МДЛП для незарегистрированного места деятельности: ?");
                waitText = QStringLiteral("Идет отправка данных по списанию в МДЛП");
                action = [this](TMyWait *w) { send(int(MdlpRoutine::Out441), w); };
            } else if (num("MDLP_DESTRUCTION_TYPE")) {
                question = QStringLiteral("Отправить данные по маркам в МДЛП на уничтожение (схема 541)?");
                waitText = QStringLiteral("Идет отправка данных на уничтожение (541) в МДЛП");
                // Direct acceptance needs an organisation, a reason that is neither return nor
                // transfer, and MDLP_SENT_TYPE stored as 0. The query turns a null there into -1,
                // so a type left unset does not count as 0.
                action = [this](TMyWait *w) { send(int(MdlpRoutine::Out541), w); };
            } else if (Org() && !FDM->RefLookups().Reasons.IsReturnOrTransfer(DocReason())
                       && FDM->QueryValue(QStringLiteral("select coalesce(MDLP_SENT_TYPE,-1) from orgs where id = :id"), {Org()})
                                  .toInt64()
                              == 0) {
                question = QStringLiteral("Отправить данные по маркам в МДЛП прямым акцептом (схема 415)?");
                waitText = QStringLiteral("Идет отправка данных прямым акцептом (415) в МДЛП");
                action = [this](TMyWait *w) { send(int(MdlpRoutine::Out415), w); };
            } else {
                CreateHintW(kNotImplemented, kSupport);
                return;
            }
        }
    }
    // Any answer other than 1 leaves without sending and without re-reading the marks.
    if (GetConfirm(question) != 1)
        return;
    try {
        // Declared inside the try block, so the wait window is destroyed before a handler shows
        // its message.
        TMyWait wait(waitText, nullptr, nullptr, true);
        action(&wait);
    } catch (const EAbort &) {
        // Handlers are tried in order, so a stop by the user has to be caught ahead of the general
        // one to get this warning instead of an error alert.
        CreateHintW(kStopped);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Reached after success, a stop and an error alike, as an attempt that broke off may already
    // have changed stored marks.
    ReloadMarks();
}

// Fills the rows in dataset order, each in two passes: codes that match the row's barcode or GTIN,
// then groups scanned after its goods barcode. When two rows fit the same codes, the earlier one
// is served first. Marks and counts change only in memory. Returns 0 when nothing fitted.
int TInvoiceRegisterActions::MarksFromBuffer()
{
    if (!FRows.Active()) {
        CreateHintW(kMarksNotOpen);
        return -1;
    }
    if (FRows.IsEmpty()) {
        CreateHintW(kMarksEmpty);
        return -1;
    }
    const bool onlyMarked = FDM->Ini()->MDLPImportFromBufferOnlyIsMarking();
    const Variant since = Variant::fromDateTime(Today() - kBufferDays);
    QSet<QString> sgtins, boxes;
    // Codes already in the invoice, on whichever row, are collected once; later each placed code
    // is added, so a code scanned twice is taken once.
    for (FMarks.First(); !FMarks.Eof(); FMarks.Next()) {
        sgtins.insert(FMarks.FieldByName(QStringLiteral("SGTIN"))->AsString());
        boxes.insert(FMarks.FieldByName(QStringLiteral("BOXNUMBER"))->AsString());
    }
    // A unit mark has no box number and a box mark no SGTIN, so the walk also gathers empty
    // strings, which are not codes.
    sgtins.remove(QString());
    boxes.remove(QString());

    fb::WorkScope scope(FDM->GetDB(), false);
    // The three statements share one transaction and are reused for each row; their cursors are
    // closed before the next execution.
    fb::Statement bySgtin(nullptr, scope.transaction()), goodsBarcode(nullptr, scope.transaction()),
        from(nullptr, scope.transaction());
    bySgtin.SetSQL(kBufferBySgtin);
    goodsBarcode.SetSQL(kBufferGoodsBarcode);
    from.SetSQL(kBufferFrom);

    TMyWait wait(QStringLiteral("Идет поиск марок в буфере"));
    wait.SetProgressBounds(0, FRows.RecordCount());
    wait.ShowProgress();
    int placed = 0;
    const Bookmark keep = FRows.GetBookmark();
    Field *qty = FRows.FieldByName(QStringLiteral("QUANTITY")), *dnmr = FRows.FieldByName(QStringLiteral("QUANTITY_DNMR"));
    Field *count = FRows.FieldByName(QStringLiteral("MARKS_COUNT")), *idPrimary = FRows.FieldByName(QStringLiteral("IDPRIMARY"));
    Field *barcodeF = FRows.FieldByName(QStringLiteral("BarCode")), *gtinF = FRows.FieldByName(QStringLiteral("GTIN"));
    Field *marking = FRows.FieldByName(QStringLiteral("IsMarking"));
    for (FRows.First(); !FRows.Eof(); FRows.Next()) {
        wait.IncProgress();
        if (onlyMarked && marking->AsInteger() == 0)
            continue;
        // Evaluated anew at each use, because add raises the count. A quantity of 3 with 1 mark
        // takes two more; 5 over 2 is 2.5 and takes three, since 2 marks are still below it.
        const auto needs = [&] { return ratio(qty->AsLargeInt(), dnmr->AsInteger()) > double(count->AsInteger()); };
        if (!needs())
            continue;
        // Appends a mark to the current row and counts it. Callers pass either an SGTIN or a box
        // code and must put it into the matching set themselves. A box raises the count by one,
        // like a unit.
        const auto add = [&](const BufferRow &b, const QString &sgtin, const QString &box) {
            FMarks.Append();
            FMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetValue(idPrimary->Value());
            FMarks.FieldByName(QStringLiteral("BARCODE"))->SetAsString(b.Barcode);
            if (!sgtin.isEmpty())
                FMarks.FieldByName(QStringLiteral("SGTIN"))->SetAsString(sgtin);
            if (!box.isEmpty())
                FMarks.FieldByName(QStringLiteral("BOXNUMBER"))->SetAsString(box);
            // Keeps the origin of the mark, so that saving the invoice can link the buffer row to
            // it.
            FMarks.FieldByName(QStringLiteral("ID_MARKS_BUFFER"))->SetAsLargeInt(b.Id);
            FMarks.Post();
            FRows.Edit();
            count->SetAsInteger(count->AsInteger() + 1);
            FRows.Post();
            ++placed;
        };
        const QString barcode = barcodeF->AsString(), gtin = gtinF->AsString();
        if (!barcode.isEmpty() || !gtin.isEmpty()) {
            // With an empty barcode the pattern would be two percent signs, which match every
            // SGTIN; a null makes the condition fail instead.
            bySgtin.SetParam(QStringLiteral("BC"), barcode.isEmpty() ? Variant::null() : Variant(QLatin1Char('%') + barcode + QLatin1Char('%')));
            bySgtin.SetParam(QStringLiteral("BC1"), gtin.isEmpty() ? Variant::null() : Variant(QLatin1Char('%') + gtin + QLatin1Char('%')));
            bySgtin.SetParam(QStringLiteral("dt"), since);
            for (bySgtin.Execute(); !bySgtin.Eof() && needs(); bySgtin.Next()) {
                const BufferRow b = bufferRow(bySgtin);
                // Deleted and used rows are already excluded by the query; only codes present in
                // this invoice are left to skip.
                if (sgtins.contains(b.SGTIN))
                    continue;
                add(b, b.SGTIN, QString());
                sgtins.insert(b.SGTIN);
            }
            bySgtin.closeCursor();
        }
        // The second pass starts from the goods barcode, so a row that has only a GTIN ends here.
        if (barcode.isEmpty() || !needs())
            continue;
        goodsBarcode.SetParam(QStringLiteral("BC"), barcode);
        goodsBarcode.SetParam(QStringLiteral("dt"), since);
        // The starting points are read out in full and the cursor closed before the groups are
        // walked, oldest scan first.
        std::vector<qint64> starts;
        for (goodsBarcode.Execute(); !goodsBarcode.Eof(); goodsBarcode.Next())
            starts.push_back(goodsBarcode.Value(QStringLiteral("ID")).toInt64());
        goodsBarcode.closeCursor();
        for (qint64 start : starts) {
            if (!needs())
                break;
            // This query takes every buffer row from the start on, without filters, so deleted and
            // used rows appear here and the loops below have to test for them.
            from.SetParam(QStringLiteral("id"), start);
            from.Execute();
            if (!from.Eof())
                from.Next();   // the goods barcode itself
            if (!from.Eof()) {
                // The code right after the goods barcode decides whether the group holds units or
                // boxes; if it is neither, this start gives nothing.
                const BufferRow first = bufferRow(from);
                if (first.Barcode.length() > 20 && !first.SGTIN.isEmpty() && !first.Deleted) {
                    // The first 14 characters of an SGTIN are its GTIN:
                    // 04601234567890ABC1234567890 gives 04601234567890. The group goes on only
                    // while they stay the same.
                    const QString prefix = first.SGTIN.left(14);
                    // The loop begins on the row already read as first, so that row is placed too.
                    for (; !from.Eof(); from.Next()) {
                        const BufferRow b = bufferRow(from);
                        if (b.Barcode.length() < 21 || b.SGTIN.isEmpty() || b.SGTIN.left(14) != prefix || b.Deleted || !needs())
                            break;
                        // A used or already present code is passed over without ending the group;
                        // only the conditions above end it.
                        if (!b.Used && !sgtins.contains(b.SGTIN)) {
                            add(b, b.SGTIN, QString());
                            sgtins.insert(b.SGTIN);
                        }
                    }
                } else if (first.Barcode.length() > 17 && !MDLPExtractSSCC(first.Barcode).isEmpty() && !first.Deleted) {
                    // In a group of boxes each row must yield an SSCC and have no SGTIN; a unit
                    // mark or the next goods barcode therefore ends it.
                    for (; !from.Eof(); from.Next()) {
                        const BufferRow b = bufferRow(from);
                        const QString sscc = b.Barcode.length() >= 18 ? MDLPExtractSSCC(b.Barcode) : QString();
                        if (sscc.isEmpty() || !b.SGTIN.isEmpty() || b.Deleted || !needs())
                            break;
                        if (!b.Used && !boxes.contains(sscc)) {
                            add(b, QString(), sscc);
                            boxes.insert(sscc);
                        }
                    }
                }
            }
            // Runs after each way out of the loops, because the next start executes the same
            // statement again.
            from.closeCursor();
        }
    }
    if (FRows.BookmarkValid(keep))
        FRows.GotoBookmark(keep);
    if (!placed) {
        CreateHintW(QStringLiteral("Марок для вставки не найдено"), QStringLiteral("Поиск марок из буфера"), 5);
    } else {
        // The invoice is reported as changed only if at least one mark was placed.
        if (InvoiceChanged)
            InvoiceChanged();
        CreateHintI(QStringLiteral("Расставлено марок: ") + QString::number(placed));
    }
    return placed;
}

// Counts rows, not units, and one row may count under several headings. The rows must be open;
// LeaveCheckMode tests that before calling.
QString TInvoiceRegisterActions::CheckModeDifferences()
{
    int quantities = 0, barcodes = 0, skipped = 0, marks = 0;
    const Bookmark keep = FRows.GetBookmark();
    auto f = [this](const char *n) { return FRows.FieldByName(QString::fromLatin1(n)); };
    for (FRows.First(); !FRows.Eof(); FRows.Next()) {
        // Comparing the quotients makes different notations of one quantity equal: 10 over 2 and 5
        // over 1 are both 5.
        const double q = ratio(f("QUANTITY")->AsLargeInt(), f("QUANTITY_DNMR")->AsInteger());
        // Null means the row was not checked at all, whereas an entered 0 is a result and differs
        // from any other quantity.
        if (f("QUANTITY_CHECK")->IsNull())
            ++skipped;
        else if (ratio(f("QUANTITY_CHECK")->AsLargeInt(), f("QUANTITY_CHECK_DNMR")->AsInteger()) != q)
            ++quantities;
        // An empty check barcode is not a difference; only a filled one that departs from the
        // row's own counts as replaced.
        if (!f("BarcodeCheck")->AsString().isEmpty() && f("BarcodeCheck")->AsString() != f("BarCode")->AsString())
            ++barcodes;
        // Rows without the marking flag are compared as well once they have marks. The count is
        // whole, so a quantity of 2.5 is reported whatever the count.
        if ((f("IsMarking")->AsInteger() != 0 || f("MARKS_COUNT")->AsInteger() > 0) && q != double(f("MARKS_COUNT")->AsInteger()))
            ++marks;
    }
    if (FRows.BookmarkValid(keep))
        FRows.GotoBookmark(keep);
    QStringList lines;
    if (quantities)
        lines << QStringLiteral("Обнаружены различия в количествах, строк: ") + QString::number(quantities);
    if (barcodes)
        lines << QStringLiteral("Заменено штриходов (строк): ") + QString::number(barcodes);
    if (skipped)
        lines << QStringLiteral("Пропущено строк: ") + QString::number(skipped);
    if (marks)
        lines << QStringLiteral("Количество марок не соответствует общему: ") + QString::number(marks);
    return lines.join(QStringLiteral("\r\n"));
}

// Only decides whether the mode may begin; it changes no data and keeps no state.
bool TInvoiceRegisterActions::EnterCheckMode()
{
    if (!FRows.Active() || FRows.IsEmpty()) {
        CreateHintW(QStringLiteral("Накладная или не активна, или пуста!\r\nРежим сверки не может быть активирован."),
                    QStringLiteral("Режим сверки"), 5);
        return false;
    }
    return true;
}

bool TInvoiceRegisterActions::LeaveCheckMode()
{
    if (!FRows.Active())
        return true;
    const QString text = CheckModeDifferences();
    // The question is asked only when there are differences, and its text is the list of them.
    return text.isEmpty()
           || GetConfirm(text, QString(), QStringLiteral("Выйти из сверки"), QStringLiteral("СТОП"),
                         QStringLiteral("Режим сверки накладной"))
                  == 1;
}

void TInvoiceRegisterActions::ToggleBlock()
{
    if (!FRows.Active()) {
        CreateHint(QStringLiteral("Таблица не открыта"), QString(), -1, mtCustom);
        return;
    }
    if (FRows.IsEmpty()) {
        CreateHint(QStringLiteral("Таблица пуста"), QString(), -1, mtCustom);
        return;
    }
    Field *block = FRows.FieldByName(QStringLiteral("BlockIsEnabled"));
    // Any value other than 1 counts as not blocked, so the toggle then sets 1.
    const bool blocked = block->AsInteger() == 1;
    if (GetConfirm(blocked ? QStringLiteral("Снять с блокировки?") : QStringLiteral("Установить блокировку для указанного товара?"))
        != 1)
        return;
    try {
        const int value = blocked ? 0 : 1;
        FRows.Edit();
        block->SetAsInteger(value);
        FRows.Post();
        const Field *id = FRows.FieldByName(QStringLiteral("ID"));
        // A row without a stored ID is changed in memory only. The hint about the later effect
        // appears just when a block is set, not when it is lifted.
        if (id->IsNull() || id->AsLargeInt() == 0) {
            if (value == 1)
                CreateHintI(QStringLiteral("Блокировка будет установлена после оприходования накладной"));
            return;
        }
        fb::WorkScope scope(FDM->GetDB(), true);
        ChangeInInvoicesRowsBlock(scope.transaction(), id->AsLargeInt(), value);
        scope.Commit();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Returns 0 both when a precondition fails and when no lot is found.
int TInvoiceRegisterActions::CopyCertificates()
{
    if (!Org()) {
        CreateHintE(QStringLiteral("Необходимо сначала указать поставщика в накладной"));
        return 0;
    }
    if (!FRows.Active() || FRows.IsEmpty())
        return 0;
    // A row still being edited is posted first, before the walk leaves it.
    if (FRows.State() != dsBrowse)
        FRows.Post();
    const QSet<qint64> selected = SelectedRows ? SelectedRows() : QSet<qint64>();
    const Bookmark keep = FRows.GetBookmark();
    auto f = [this](const char *n) { return FRows.FieldByName(QString::fromLatin1(n)); };
    // With three rows selected and a lot found for one, examined is 3 and found is 1.
    int examined = 0, found = 0;
    // Works on whichever row is current, so the caller positions the dataset before each call.
    const auto copyOne = [&] {
        ++examined;
        // The supplier's lots of the goods with a certificate, from invoices other than this one.
        QString sql = QStringLiteral(
            " select first 1 a.date_doc,a.number_doc, c.certificate,c.id_certifiers,c.date_certificate,"
            "c.shelf_life_certificate,c.date_producer_out  from cards c "
            "join in_invoices_rows r on r.id = c.id_in_invoices_rows join in_invoices a on a.id = r.id_in_invoices "
            "where a.id_orgs = :id_org and r.id_goods = :id_goods and c.certificate is not null");
        // The values go without names, so each must be pushed in the order in which its condition
        // stands in the SQL.
        fb::VarArr params{Org(), f("ID_GOODS")->Value()};
        // The series narrows the search only when the row has one; otherwise a lot of any series
        // will do.
        if (!f("SERIA")->AsString().isEmpty()) {
            sql += QStringLiteral(" and c.seria = :seria");
            params.push_back(f("SERIA")->AsString());
        }
        if (InvoiceID()) {
            sql += QStringLiteral(" and a.id<>:id");
            params.push_back(InvoiceID());
        }
        const auto lots = doctools::NamedRows(FDM->GetDB(), sql, params);
        // Without a lot the row keeps the certificate data it had.
        if (lots.empty())
            return;
        const auto &lot = lots.front();
        FRows.Edit();
        for (const char *n : {"CERTIFICATE", "SHELF_LIFE_CERTIFICATE", "DATE_CERTIFICATE", "DATE_PRODUCER_OUT", "ID_CERTIFIERS"}) {
            Field *t = f(n);
            const Variant v = lot.value(QString::fromLatin1(n));
            // An empty value in the lot clears the row's field, so the five fields come from one
            // lot and are never a mixture with older data.
            t->SetValue(v.isNullOrEmpty() ? Variant::null() : t->Coerce(v));
        }
        FRows.Post();
        ++found;
    };
    if (selected.isEmpty()) {
        copyOne();
    } else {
        for (FRows.First(); !FRows.Eof(); FRows.Next())
            if (selected.contains(f("IDPRIMARY")->AsLargeInt()))
                copyOne();
    }
    if (FRows.BookmarkValid(keep))
        FRows.GotoBookmark(keep);
    if (InvoiceChanged)
        InvoiceChanged();
    CreateHintI(QStringLiteral("Найдено ") + QString::number(found) + QStringLiteral(" позиций из ") + QString::number(examined)
                + QStringLiteral(" проверенных "));
    return found;
}

// For 1 and 3 the result is " [IsBadSeria]=1 or  [IsBadSeria]=3"; an empty list gives an empty
// text.
QString TInvoiceRegisterActions::BadSeriesFilterText(const QList<int> &Ticked)
{
    QStringList parts;
    for (int n : Ticked)
        parts << QStringLiteral(" [IsBadSeria]=") + QString::number(n);
    return parts.join(QStringLiteral(" or "));
}
