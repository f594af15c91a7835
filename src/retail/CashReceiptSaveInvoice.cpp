// Saving the open receipt: its rows grouped into documents, the reserve journal, the documents
// stored together on a worker thread while the window waits, the new row IDs written back and
// the after-save script.
#include "CashReceiptSave.h"
#include "CashReceiptRows.h"
#include "CashRegister.h"
#include "CashSaleModes.h"

#include "AppIniFile.h"
#include "CashDocSave.h"
#include "CashUtilsUnit.h"
#include "DM.h"
#include "Exceptions.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "ReceiptReason.h"
#include "ReserveJournal.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace {

// Payment kind: 1 cash, 2 bank card, 3 cashless, 4 certificate; buyer kind: 1 discount,
// 2 discount-1, 3 pensioner, 4 VIP, 5 insurance, 6 request; 0 none.
int firstChecked(const TCashModeState &d, std::initializer_list<TSaleModeKind> modes)
{
    // The position in the caller's list is the number returned, so the order of each list is fixed
    // by the kinds above. With smBeznal alone checked, {smNal, smKredit, smBeznal, smSert} counts
    // 1, 2, 3 and returns 3. When several modes are checked, the earliest in the list wins.
    int n = 1;
    for (TSaleModeKind m : modes) {
        if (d.Checked(m))
            return n;
        ++n;
    }
    return 0;
}

} // namespace

// Works in two walks over one cloned cursor: the first collects the distinct reasons in order of
// appearance, the second builds a document for each, copying the head's fields and the matching
// rows. SaveInvoice pairs its results with these documents and rows by index, so their order must
// stay as built here.
QList<TCashDocInput> TCashReceiptSave::CashDocInputs()
{
    // A row still being edited is posted first, so the cursor below reads the values just entered.
    if (FReceipt.Table().State() == dsEdit || FReceipt.Table().State() == dsInsert)
        FReceipt.Table().Post();
    TMyDBIniFile *ini = DM() ? DM()->Ini() : nullptr;
    // Dividing needs both the setting and a register that has not disabled fixed reasons; without
    // the ini object the receipt stays one document.
    const bool divide = ini && ini->RosnDivideByOsn() && !FRegister.GetIsDisabledFixOsn();
    // The documents: one per reason of the rows, or one for all.
    QList<qint64> reasons; // -1: rows without a reason
    MemDataSet c;
    // Walking a cursor of its own leaves the receipt table's current row where the cashier has it.
    c.CloneCursor(FReceipt.Table());
    if (divide)
        for (c.First(); !c.Eof(); c.Next()) {
            Field *r = c.FieldByName(QStringLiteral("ID_DOC_REASONS"));
            // Rows without a reason get a group of their own instead of joining another. Rows with
            // reasons 5, null, 5, 7 give 5, -1, 7 and so three documents.
            const qint64 v = r->IsNull() ? -1 : r->AsLargeInt();
            if (!reasons.contains(v))
                reasons << v;
        }
    // -2 has to differ from -1: it takes every row, while -1 takes just the rows whose reason is
    // null.
    if (reasons.isEmpty())
        reasons << -2; // the whole receipt
    const bool fixDisabled = FRegister.GetIsDisabledFixOsn();
    TAppIniFile *app = GetAppIniFile();
    const qint64 receiptReason = FReceipt.GetOsnov();
    QList<TCashDocInput> inputs;
    for (qint64 group : reasons) {
        TCashDocInput in;
        // The fixed reasons of the document's rows (0: none).
        QList<qint64> rowReasons;
        for (c.First(); !c.Eof(); c.Next()) {
            Field *r = c.FieldByName(QStringLiteral("ID_DOC_REASONS"));
            const qint64 v = r->IsNull() ? -1 : r->AsLargeInt();
            if (group == -2 || v == group)
                rowReasons << std::max<qint64>(v, 0);
        }
        // A missing reason was turned from -1 into 0 above, the value RowsReason is given for
        // "none"; the receipt's own reason goes along as the last argument.
        in.DocReason = RowsReason(rowReasons, fixDisabled, receiptReason);
        in.Storage = FReceipt.CurrStorage();
        in.IdOrgTo = FHead.ClientID;
        in.NameOrgTo = FHead.EditAgentText;
        in.MarginPercent = FPercents.ActiveNakladNacenka;
        in.MarginWithSummary = FPercents.ActiveNakladNacenkaWithSummary;
        // ShownSumma is asked without the group, so the documents of a divided receipt all carry
        // the same figure.
        in.Summary = FReceipt.ShownSumma().toDouble();
        in.PayType = firstChecked(FModes, {smNal, smKredit, smBeznal, smSert});
        in.ClientType = firstChecked(FModes, {smDiskont, smDiskont1, smPension, smVip, smInsurance,
                                             smPreq});
        in.AddInfo = FHead.EditAddInfo;
        in.InfoPreq = FHead.EditInfoPreq;
        in.EMail = FHead.EditEMail;
        in.CashSerialNumber = FRegister.CashSerialNumber();
        in.CashSession = FRegister.CashSession();
        in.CashNumberDoc = FRegister.CashNumberDoc();
        in.DscCpTIdGenerated = FHead.FDSC_CP_T_ID_GENERATED;
        in.DscCpGuidGenerated = FHead.FDSC_CP_GUID_GENERATED;
        in.DscCpIdUsed = FHead.FDSC_CP_ID_USED;
        in.ReceptSeria = FHead.ReceptSeria.trimmed();
        in.ReceptNumber = FHead.ReceptNumber.trimmed();
        in.ReceptDate = FHead.ReceptDate;
        in.JournalMode = app->CheckRosnJournal();
        // The three settings taken from the ini object count as off when there is no ini object.
        in.CannotMinusOstat = ini && ini->CannotMinusOstat();
        in.EgaisRTL = ini && ini->EgaisRTL();
        in.RecountGoodsPrices = ini && ini->CenaCheckAfterSaveDoc();
        in.EgaisSign = FEgaisSign;
        in.EgaisURL = FEgaisURL;
        in.EgaisChequeData = FEgaisChequeDAta;
        // The coupons go with the first document only.
        if (!inputs.isEmpty()) {
            // A document joins inputs at the end of the loop body, so the list is empty just while
            // the first one is built; from the second on these two fields are blanked.
            in.DscCpGuidGenerated.clear();
            in.DscCpIdUsed = 0;
        }
        for (c.First(); !c.Eof(); c.Next()) {
            auto f = [&](const char *n) { return c.FieldByName(QString::fromLatin1(n)); };
            // Group -2 skips this test and takes every row; the other groups compare the row's
            // reason, with null again read as -1, exactly as when the groups were collected.
            if (group >= 0 || group == -1) {
                const qint64 v = f("ID_DOC_REASONS")->IsNull() ? -1 : f("ID_DOC_REASONS")->AsLargeInt();
                if (v != group)
                    continue;
            }
            TCashDocRow r;
            r.Id = f("ID")->AsLargeInt();
            r.IdGoods = f("ID_GOODS")->AsLargeInt();
            r.Quantity = f("QUANTITY")->AsLargeInt();
            // The quantity is a fraction, so a denominator of 0 or null is stored as 1: quantity 3
            // with denominator 0 becomes 3/1.
            r.QuantityDnmr = f("QUANTITY_DNMR")->AsInteger() == 0 ? 1 : f("QUANTITY_DNMR")->AsInteger();
            r.Price = f("PRICE")->AsCurrency();
            r.Nds = f("NDS")->Value();
            r.CashSection = f("CASH_SECTION")->Value();
            r.MarksBarcodes = f("MARKS_BARCODES")->AsString();
            r.MarksSgtin = f("MARKS_SGTIN")->AsString();
            // SaveInvoice finds the receipt's row again by this key when it writes ID_NEW back.
            r.IdPrimary = f("IDPRIMARY")->AsLargeInt();
            r.IdPrimaryGift = f("IDPRIMARY_GIFT")->AsLargeInt();
            r.IdGoodsGifts = f("ID_GOODS_GIFTS")->AsLargeInt();
            r.Name = f("NAME")->AsString();
            r.Seria = f("SERIA")->AsString();
            r.IdCards = f("ID_CARDS")->AsLargeInt();
            const double out = f("PRICE_OUT")->AsCurrency().toDouble();
            // The change from PRICE_OUT to PRICE in percent, negative for a discount: 90 against
            // 100 gives -10, and 110 gives 10. A PRICE_OUT of 0 gives 0, which avoids dividing by
            // zero.
            r.DiscountPercent = out == 0 ? 0 : (r.Price.toDouble() / out - 1) * 100;
            in.Rows << r;
        }
        inputs << in;
    }
    return inputs;
}

// Returns true once the documents are stored and their row IDs written back. An Exception raised
// on the way is shown, logged and turned into false, so the caller tests the result and needs no
// handler for it.
bool TCashReceiptSave::SaveInvoice()
{
    FRegister.WriteCashLog(QStringLiteral("Save:Старт"));
    // The reasons in the settings may have changed since the modes last did.
    FSaleModes.refreshReason();
    // Raised before any event is processed, so a handler that runs during the wait below already
    // sees Saving() as true.
    ++FInvoiceSaving;
    bool result = false;
    LastSavedDocs.clear();
    QList<TCashDocInput> inputs;
    {
        // The wait window belongs to this inner block, so it is gone before the after-save script
        // starts.
        TMyWait wait(QStringLiteral("Идет сохранение чека"));
        try {
            if (!FReceipt.Table().Active())
                throw Exception(QStringLiteral("Таблица не активна, обратитесь в техподдержку."));
            if (FReceipt.Table().IsEmpty())
                throw Exception(QStringLiteral("Чек пуст!"));
            // The table and the head are read here, on the calling thread. The worker gets the
            // finished list and has no need to touch the receipt.
            inputs = CashDocInputs();
            // Refused before the reserve journal hears of it.
            for (const TCashDocInput &in : inputs)
                CheckCashDocReason(in);
            for (const TCashDocInput &in : inputs) {
                FRegister.WriteCashLog(QStringLiteral("Save:основание: ") + QString::number(in.DocReason));
                // This journal write has a handler of its own inside the loop: a failure is shown
                // and logged, and the save goes on with the next document.
                if (in.JournalMode == 3) {
                    FRegister.WriteCashLog(QStringLiteral("Save:резервный журнал (3)"));
                    try {
                        QList<TReserveJournalLine> journal;
                        for (const TCashDocRow &r : in.Rows)
                            journal << CashDocJournalLine(in, r, 0, 0);
                        WriteReserveJournal(journal);
                    } catch (const Exception &e) {
                        CreateHintE(e.message(), QStringLiteral("Резервный журнал (3)"), 10);
                        FRegister.WriteCashLog(QStringLiteral("Save:") + e.message());
                    }
                }
            }
            // The documents are stored on a worker thread; the window keeps processing events.
            QList<TCashDocResult> results;
            QString error;
            // The shared pointer keeps the link alive until this block ends, after the worker has
            // been joined; the worker itself gets just the raw pointer.
            std::shared_ptr<WaitLink> keep = wait.Link();
            WaitLink *link = keep.get();
            // An exception must not leave a thread's function, so its text is carried over in
            // error. Capturing by reference holds because this function does not go on before the
            // thread has ended.
            QThread *worker = QThread::create([&] {
                try {
                    results = SaveCashDocs(inputs, link);
                } catch (const Exception &e) {
                    error = e.message();
                } catch (const std::exception &e) {
                    error = QString::fromUtf8(e.what());
                }
            });
            QEventLoop loop;
            // Connected before the start, so the signal cannot be missed. It is emitted on the
            // worker's thread and the loop lives on this one, so quit is queued and still arrives
            // if the worker ends between the check below and exec.
            QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
            worker->start();
            if (!worker->isFinished())
                loop.exec();
            // finished is emitted shortly before the thread has really ended, and a QThread must
            // not be deleted while it runs. After this join results and error can be read without
            // a lock.
            worker->wait();
            delete worker;
            // Rethrown on this thread, so a failed save takes the same path to the hint and the
            // log as an empty receipt.
            if (!error.isEmpty())
                throw Exception(error);
            // The new row IDs into the receipt, on this thread.
            MemDataSet c;
            c.CloneCursor(FReceipt.Table());
            bool partial = false;
            for (int d = 0; d < results.size(); ++d) {
                LastSavedDocs << results[d].NewID;
                partial = partial || results[d].PartialBalance;
                // results[d] belongs to inputs[d] and RowIDs[i] to its row i. If the second
                // document's first row has IdPrimary 8, the receipt row with IDPRIMARY 8 gets the
                // first ID of results[1]. The value(i) call gives a default instead of failing
                // when the list is shorter.
                for (int i = 0; i < inputs[d].Rows.size(); ++i)
                    for (c.First(); !c.Eof(); c.Next())
                        if (c.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() == inputs[d].Rows[i].IdPrimary) {
                            c.Edit();
                            c.FieldByName(QStringLiteral("ID_NEW"))->SetAsLargeInt(results[d].RowIDs.value(i));
                            c.Post();
                            break;
                        }
            }
            if (partial)
                CreateHintW(QStringLiteral("Не все остатки были изменены. Они изменятся позже."));
            FReceipt.SetStopRestoreCashSession(false);
            result = true;
            FRegister.WriteCashLog(QStringLiteral("Save:Завершено"));
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при сохранении чека розницы!"));
            FRegister.WriteCashLog(QStringLiteral("Save: Общая ошибка при сохранении чека розницы: ") + e.message());
        }
    }
    // Lowered before the script runs, so Saving() no longer counts this save by then.
    --FInvoiceSaving;
    if (result && !CashScriptSetting(TCashScriptKind::RTLAfterSave).isEmpty())
        runAfterSaveScript();
    return result;
}

// Hands the finished receipt to the configured script. The documents are already stored, so an
// Exception in here ends as a warning and SaveInvoice still returns true.
void TCashReceiptSave::runAfterSaveScript()
{
    try {
        TCashScriptHold s = HoldCashScript(TCashScriptKind::RTLAfterSave);
        Currency discount;
        // The call also fills discount, which is passed on as RTLDiscountSummary, so it has to
        // come before the variables are set.
        const Currency summary = FReceipt.ShowSummaWithNalog(true, QString(), discount);
        auto set = [&](const char *n, const char *t, const Variant &v) {
            SetCashVariable(*s, QString::fromLatin1(n), QString::fromLatin1(t), v);
        };
        set("RTLSummary", "currency", Variant(summary));
        set("RTLPaySummary", "currency", Variant(FHead.ReceivedSum));
        set("RTLDiscount", "double", Variant(FPercents.ActiveNakladNacenka));
        set("RTLDiscountWithSummary", "double", Variant(FPercents.ActiveNakladNacenkaWithSummary));
        set("RTLDiscountisliveneed", "double", Variant(FPercents.ActiveNakladNacenkaIsLiveneed));
        set("RTLDiscountMG", "double", Variant(FPercents.ActiveNakladNacenkaMG));
        set("RTLDiscountisliveneedMG", "double", Variant(FPercents.ActiveNakladNacenkaMGIsLiveneed));
        set("RTLDiscountMGisliveneed", "double", Variant(FPercents.ActiveNakladNacenkaMGIsLiveneed));
        set("RTLDiscountSummary", "double", Variant(discount.toDouble()));
        set("RTLClientName", "string", Variant(FHead.EditAgentText));
        set("RTLADDINFO", "string", Variant(FHead.EditAddInfo));
        set("RTLINFOPREQ", "string", Variant(FHead.EditInfoPreq));
        set("RTLEMAIL", "string", Variant(FHead.EditEMail));
        set("RTLDOC_REASON", "string", Variant(QString::number(FReceipt.GetOsnov())));
        // The script gets the receipt table itself, with ID_NEW already filled, and not a separate
        // cursor as in PrintCash; moving through it moves the receipt's current row.
        SetCashDataSet(*s, QStringLiteral("RTLDataset"), &FReceipt.Table());
        set("VAREgaisSign", "string", Variant(QString()));
        set("VAREgaisURL", "string", Variant(QString()));
        set("VAREgaisDT", "tdatetime", Variant::fromDateTime(0));
        set("VAREgaisNumberDoc", "integer", Variant(0));
        set("VarEgaisChequeData", "string", Variant(QString()));
        set("VarReceptSeria", "string", Variant(FHead.ReceptSeria));
        set("VarReceptNumber", "string", Variant(FHead.ReceptNumber));
        set("VarReceptDate", "date", FHead.ReceptDate > 0 ? Variant::fromDateTime(FHead.ReceptDate) : Variant());
        s->Execute();
    } catch (const Exception &e) {
        CreateHintW(e.message(), QStringLiteral("Ошибка при выполнении скрипта после сохранения"), 10);
    }
}
