/*
 * Gets supplier price rows registered by writing them again so that the row trigger runs, either
 * row by row on the caller's thread or in bulk through a stored procedure on a background thread.
 * The row-by-row paths fill the registrar's input fields, call Registration and write the row
 * again only when ResultCode comes back filled. One registrar object serves successive calls, so
 * name fields that a kind of search must not use are cleared first. The bulk path configures its
 * thread completely before starting it, and the thread stores the ID list before the statement
 * that reads it.
 */
#include "PriceRowsRegistration.h"

#include "DBThread.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "IDArray.h"
#include "ScriptRegistry.h"
#include "UibHelpers.h"
#include "p2RegisterUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>

const QString PriceRowReRegisteredText = QStringLiteral("Строка перерегистрирована");
const QString PriceGoodsAlreadyRegisteredText =
    QStringLiteral("Товар уже зарегистрирован. Для снятия регистрации необходимо устранить правила его регистрации");
const QString PriceRowsIDListName = QStringLiteral("IDPRICESROWS");
const QString PriceAutoRegisterWaitText = QStringLiteral("Идет регистрация строк в прайс-листах");
// The parameter names must match those StartAutoRegisterPriceRows sets on the thread.
const QString AutoRegisterPriceRowsSQL = QStringLiteral(
    "select result from auto_register_codes_in_prices1(:ID_HEADER,:ID_ORG,:REGISTER_TOTAL,:IDLISTNAME,:STEP) for update");

namespace {

// The assignment changes no value; the update exists to make the row trigger run.
const QString kReRegisterSQL = QStringLiteral("update prices_rows set id = id where id = :id");
const QString kDeleteQtJoinSQL = QStringLiteral("delete from goods_qt_join where id_goods = :id_goods and id_goods_qt = :id_goods_qt");
// Firebird returns id_goods as it stands after the before-update triggers, so a value here means
// the trigger registered the row again although the statement itself sets Null.
const QString kDropRegistrationSQL =
    QStringLiteral("update prices_rows set id_goods = null, id_goods_qt= null where id = :id returning id_goods");
const QString kStoppedText = QStringLiteral("Операция остановлена.");
const QString kAutoRegisterCaption = QStringLiteral("Регистрация строк в прайс-листах");
const QString kAutoRegisterError = QStringLiteral("Ошибка при регистрации строк в прайс-листах");
const QString kHandWaitText = QStringLiteral("Идет проверка кодов справочников");
constexpr int kCommitStep = 50;

// The background registration: the ID list is written into TEMP_IDS in the thread's own
// transaction before the statement runs, whatever its size.
class TAutoRegisterThread : public TDBThread
{
public:
    TAutoRegisterThread() : TDBThread(true, enUIB) { DirectRows = true; }
    QList<qint64> IDs;

protected:
    void Execute() override
    {
        // SaveArray needs an open connection and transaction, so both are opened here ahead of the
        // inherited Execute. Without IDs that preparation is left to the inherited code.
        if (!IDs.isEmpty()) {
            ConnectDB();
            StartTransaction();
            SetProgressText(QStringLiteral("Заполнение массива кодов справочников"));
            SaveArray(IDs, PriceRowsIDListName, Transaction());
        }
        TDBThread::Execute();
    }
};

// A column absent from the dataset reads as empty text, so row sets lacking some of the columns
// can be used.
QString fieldText(DataSet &ds, const char *name)
{
    Field *f = ds.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

bool fieldSet(DataSet &ds, const char *name)
{
    Field *f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() && !f->AsString().isEmpty();
}

// The callers' 0, meaning no restriction, reaches the procedure as Null.
Variant idOrNull(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }

} // namespace

TPriceRowsRegistration::TPriceRowsRegistration(fb::Database *DB, TxpRegister *Registrar) : FDB(DB), FReg(Registrar) {}

void TPriceRowsRegistration::ReRegisterRow(qint64 RowID) { uib::UIBExecSQL(kReRegisterSQL, {Variant(RowID)}, FDB); }

// Works from the values the caller passes in and does not read the row again, so Row must reflect
// the stored registration.
TDelQTResult TPriceRowsRegistration::DelQTAndRegister(const TPriceRowRegistration &Row)
{
    if (Row.ID_GOODS != 0 && Row.ID_GOODS_QT_TAG == 0) {
        CreateHintW(PriceGoodsAlreadyRegisteredText);
        return TDelQTResult::AlreadyRegistered;
    }
    // The link goes before the row is updated, so the trigger run by that update no longer finds
    // it.
    if (Row.ID_GOODS != 0 && Row.ID_GOODS_QT != 0 && Row.ID_GOODS_QT_TAG == 1)
        uib::UIBExecSQL(kDeleteQtJoinSQL, {Variant(Row.ID_GOODS), Variant(Row.ID_GOODS_QT)}, FDB);
    const Variant found = uib::UIBExecSQL(kDropRegistrationSQL, {Variant(Row.ID)}, FDB);
    if (!found.isNullOrEmpty())
        return TDelQTResult::Registered;
    // Without a registrar the search ends here, with the outside link and the row's old
    // registration already removed.
    if (!FReg)
        return TDelQTResult::NotRegistered;
    FReg->RegisterType = gtGoods;
    FReg->NameValue = Row.NAME_ORIGINAL;
    // Only the goods name is searched for; a producer or country left from an earlier Pair run
    // would otherwise go into this search.
    FReg->NameProducerValue.clear();
    FReg->NameCountryVAlue.clear();
    FReg->NDSValue = Row.NDS;
    FReg->PlaceCapValue = Row.PLACE_CAP;
    FReg->PriceValue = Row.PRICE;
    FReg->BarcodeValue = Row.BARCODE;
    FReg->Registration();
    if (FReg->ResultCode.isEmpty())
        return TDelQTResult::NotRegistered;
    // The registrar only obtained a code; this second write lets the trigger apply it to the row.
    ReRegisterRow(Row.ID);
    return TDelQTResult::RegisteredByHand;
}

// Moves the caller's cursor and does not rewind it. A stopped run breaks out before Next, so the
// cursor stays on the row where it ended; a full run ends at Eof.
TPriceHandRegResult TPriceRowsRegistration::RegisterByHand(TPriceHandRegKind Kind, DataSet &Rows, TMyWait *Wait,
                                                           const std::function<bool()> &Stopped)
{
    TPriceHandRegResult r;
    if (!FReg)
        return r;
    FReg->RegisterType = Kind == TPriceHandRegKind::Producers ? gtProducer : gtGoods;
    if (Wait) {
        Wait->SetText(kHandWaitText);
        Wait->SetProgressBounds(0, Rows.RecordCount());
    }
    for (; !Rows.Eof(); Rows.Next()) {
        // Pair is decided by ID_GOODS just as Goods is, so a row with goods but no producer is not
        // offered under it.
        const bool lacks = Kind == TPriceHandRegKind::Producers ? !fieldSet(Rows, "ID_PRODUCERS") : !fieldSet(Rows, "ID_GOODS");
        if (lacks) {
            if (Kind == TPriceHandRegKind::Producers) {
                // For producers the producer's name is itself the text to look up, so it goes into
                // NameValue and the separate producer field is emptied.
                FReg->NameValue = fieldText(Rows, "NAME_PRODUCER_ORIGINAL");
                FReg->NameCountryVAlue = fieldText(Rows, "NAME_COUNTRY_ORIGINAL");
                FReg->NameProducerValue.clear();
            } else {
                FReg->NameValue = fieldText(Rows, "NAME_ORIGINAL");
                FReg->NDSValue = fieldText(Rows, "NDS");
                FReg->PlaceCapValue = fieldText(Rows, "PLACE_CAP");
                FReg->PriceValue = fieldText(Rows, "PRICE");
                FReg->BarcodeValue = fieldText(Rows, "BARCODE");
                const bool pair = Kind == TPriceHandRegKind::Pair;
                FReg->NameProducerValue = pair ? fieldText(Rows, "NAME_PRODUCER_ORIGINAL") : QString();
                FReg->NameCountryVAlue = pair ? fieldText(Rows, "NAME_COUNTRY_ORIGINAL") : QString();
            }
            ++r.Offered;
            const REGresult res = FReg->Registration();
            // A cancelled offer is counted but not written: two rows registered and the third
            // cancelled give Offered 3 and Written 2.
            if (res == rgStop) {
                r.Stopped = true;
            } else if (!FReg->ResultCode.isEmpty()) {
                ReRegisterRow(Rows.FieldByName(QStringLiteral("ID"))->AsLargeInt());
                ++r.Written;
            }
        }
        // Lets the window repaint and its stop action run, so it must come before Stopped is
        // polled.
        QCoreApplication::processEvents();
        if (r.Stopped || (Stopped && Stopped())) {
            r.Stopped = true;
            CreateHintI(kStoppedText);
            break;
        }
        if (Wait) {
            Wait->SetAdvancedText(QStringLiteral("Не зарегистрировано %1 позиций,  изменено %2").arg(r.Offered).arg(r.Written));
            Wait->SetProgressBarPos(Wait->ProgressBarPos() + 1);
        }
    }
    return r;
}

TDBThread *StartAutoRegisterPriceRows(int RegisterTotal, const QList<qint64> *IDs, int Step, qint64 IdOrg, qint64 IdHeader,
                                      QObject *WaitParent)
{
    // Declared outside the try block so that the handler can delete a partly configured thread; if
    // the constructor threw, it is still null and the delete does nothing.
    TAutoRegisterThread *th = nullptr;
    try {
        th = new TAutoRegisterThread;
        th->SetIsUpdate(true);
        th->UpdateStep = kCommitStep;
        th->UseQueryAsLog = true;
        th->ShowReturnStringOnTerminate = true;
        th->ReturnCaptionOnTerminate = kAutoRegisterCaption;
        th->SQLText = AutoRegisterPriceRowsSQL;
        th->SetParam(QStringLiteral("ID_HEADER"), idOrNull(IdHeader));
        th->SetParam(QStringLiteral("ID_ORG"), idOrNull(IdOrg));
        th->SetParam(QStringLiteral("REGISTER_TOTAL"), Variant(RegisterTotal));
        th->SetParam(QStringLiteral("STEP"), Variant(Step));
        // The pointer decides, not the count: null binds Null as the list name, while an empty
        // list still binds the tag and the thread then stores no IDs under it.
        if (IDs) {
            th->IDs = *IDs;
            th->SetParam(QStringLiteral("IDLISTNAME"), Variant(PriceRowsIDListName));
        } else {
            th->SetParam(QStringLiteral("IDLISTNAME"), Variant::null());
        }
        auto *wait = new TMyWait(PriceAutoRegisterWaitText, WaitParent, WaitParent, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        th->start();
        return th;
    } catch (const Exception &e) {
        delete th;
        CreateHintE(e.message(), kAutoRegisterError);
        return nullptr;
    }
}

void RegisterPriceRowsScripts()
{
    ScriptModuleList::instance().AddOnce(
        ScriptModuleSlot::Product, QStringLiteral("PricesUnit.Tcallmethodclass"),
        [](ScriptScope &s) {
            s.AddMethod(QStringLiteral("procedure StartAutoRegisterPriceRows(ID_HEADER :int64=0;ID_ORG :int64=0;"
                                       "Register_Total :smallint=0)"),
                        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                            // Script arguments come as header, supplier, total and are reordered
                            // for the function. The returned thread is not kept, so the script
                            // goes on while the registration runs.
                            StartAutoRegisterPriceRows(c.ArgInteger(2), nullptr, kCommitStep, c.ArgInt64(1), c.ArgInt64(0));
                            return Variant();
                        },
                        QStringLiteral("Peloria"), QStringLiteral("Функция выполняет автоматическую регистрацию стрк в прайс-листах"));
        },
        true);
}
