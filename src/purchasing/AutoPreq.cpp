/*
 * Orders goods for shortage lines from the merged price list. Execute checks that there is a
 * shortage list, settles the branch and calls Run, which copies the merged rows into memory and
 * leads passes 3 to 9 over them. RunPass indexes the rows by the pass's key, walks the shortage
 * lines and lets TryOrderFromPriceRow decide row by row. Automatic quantities go to the order
 * buffer at once and to the line's PREQ after its last row, so the next pass sees only what is
 * still missing. Run saves the buffer at the end, also after an exception.
 */
#include "AutoPreq.h"

#include "CustomIniFile.h"
#include "FindCodeQuery.h"
#include "MultiPrice.h"
#include "ShortageList.h"
#include "UiPort.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

const QString kSection = QStringLiteral("TMultiPriceUIForm");

// Entry pass - 1 belongs to pass 1 to 9, so the order here must follow the pass numbers in Run and
// RunPass.
const char *const kPassTexts[] = {
    "1/9 Копирование данных в буфер..",
    "2/9 Формирование данных о нескольких производителях..",
    "3/9 Поиск позиций, согласованных с нашей базой (с учетом производителя )",
    "4/9 Поиск позиций, согласованных с нашей базой (без указания производителей)",
    "5/9 Поиск позиций, согласованных с базой quelt (с учетом производителя)",
    "6/9 Поиск позиций, согласованных с базой quelt (без производителя)",
    "7/9 Поиск несогласованных позиций по наименованиям (с производителем)",
    "8/9 Поиск несогласованных позиций по наименованиям (с производителем, без страны)",
    "9/9 Поиск несогласованных позиций по наименованиям (без производителей)",
};

const QString kMsgBalance = QStringLiteral("Встречена запись с остатком меньше, чем требуется");
const QString kMsgMinimum = QStringLiteral("Встречена запись с минимальным заказом больше, чем требуется");
const QString kMsgCapacity = QStringLiteral("Встречена запись с емкостью, заказанное кол-во не подошло");
const QString kMsgShelfLife = QStringLiteral("Встречена запись с коротким либом исходящим сроком годности");
const QString kMsgProducer = QStringLiteral("В дефектуре не указан производитель, который для этого товара необходим");
const QString kMsgManyProducers = QStringLiteral("Встречена запись с несколькими производителями в прайс-листах");

// A control character between key parts keeps different pairs apart: ids 1 and 23 would otherwise
// join to the same text as 12 and 3.
const QChar kKeySep(0x1f);

// The key values of a pass: what the line and the row must both carry; false when one is
// empty (no match).
bool joinKey(const std::initializer_list<QString> &parts, QString &out)
{
    // On a false return the text may hold the parts before the empty one, so callers must use it
    // only after true.
    out.clear();
    for (const QString &p : parts) {
        if (p.isEmpty())
            return false;
        out += p;
        out += kKeySep;
    }
    return true;
}

// Id 0 becomes empty text, which joinKey refuses, so a line or row without an id matches nothing
// by that id.
QString idText(qint64 v) { return v == 0 ? QString() : QString::number(v); }

} // namespace

// The fallback values equal the initialisers of TAutoPreqSettings, so an ini file without these
// keys gives the same rules as a fresh object. Numbers are not range-checked; one that no rule
// tests for, such as 7, acts like 0.
void ReadAutoPreqSettings(CustomIniFile &ini, TAutoPreqSettings &s)
{
    s.DaysCount = ini.ReadInteger(kSection, QStringLiteral("dayscount"), 7);
    s.ForDemandLessThanAmount = ini.ReadInteger(kSection, QStringLiteral("preqfordemandlessthanamount"), 0);
    s.ForDemandLessThanMinQuantity = ini.ReadInteger(kSection, QStringLiteral("preqfordemandlessthanminquantity"), 0);
    s.ForDemandLessThanPlaceCap = ini.ReadInteger(kSection, QStringLiteral("preqfordemandlessthanplacecap"), 0);
    s.ForDemandShortShelfLife = ini.ReadInteger(kSection, QStringLiteral("preqfordemandshortshelflife"), 0);
    s.ForDemandManyProducers = ini.ReadInteger(kSection, QStringLiteral("preqfordemandmanyproducers"), 0);
    s.ForDemandNeedProducer = ini.ReadBool(kSection, QStringLiteral("preqfordemandneedproducer"), false);
    s.ForDemandCheckEnter = ini.ReadBool(kSection, QStringLiteral("preqfordemandcheckenter"), true);
}

// Key names must stay the same as in ReadAutoPreqSettings, or a saved rule falls back to its
// default on the next read.
void WriteAutoPreqSettings(CustomIniFile &ini, const TAutoPreqSettings &s)
{
    ini.WriteInteger(kSection, QStringLiteral("dayscount"), s.DaysCount);
    ini.WriteInteger(kSection, QStringLiteral("preqfordemandlessthanamount"), s.ForDemandLessThanAmount);
    ini.WriteInteger(kSection, QStringLiteral("preqfordemandlessthanminquantity"), s.ForDemandLessThanMinQuantity);
    ini.WriteInteger(kSection, QStringLiteral("preqfordemandlessthanplacecap"), s.ForDemandLessThanPlaceCap);
    ini.WriteInteger(kSection, QStringLiteral("preqfordemandshortshelflife"), s.ForDemandShortShelfLife);
    ini.WriteInteger(kSection, QStringLiteral("preqfordemandmanyproducers"), s.ForDemandManyProducers);
    ini.WriteBool(kSection, QStringLiteral("preqfordemandneedproducer"), s.ForDemandNeedProducer);
    ini.WriteBool(kSection, QStringLiteral("preqfordemandcheckenter"), s.ForDemandCheckEnter);
}

// The first rule that applies wins, so the order of the tests matters. With
// ForDemandLessThanAmount at 1, B = 5, O = 2 and N = 10, the row has 3 left, so 3 are ordered and
// MoveNext sends the remaining 7 to the next row. If O is already above B, the quantity is
// negative: B = 3 and O = 5 give -2, and the need grows by 2.
TTryOutcome TryOrderFromPriceRow(const TPriceRowTry &r, const TAutoPreqSettings &s, DateTime today, int D)
{
    // The unknown balance -1 is excluded first; without that test it would count as short for any
    // positive need.
    const bool shortBalance = r.B >= 0 && r.B - r.O < r.N;
    // What is already ordered counts towards the minimum: with M = 10 and O = 4, a need of 5 is
    // too small and a need of 6 is enough.
    const bool bigMinimum = r.M > 0 && r.M - r.O > r.N;
    const bool badCapacity = r.C >= 2 && r.N != 0 && (r.N - r.O) % r.C != 0;
    // With D = 30, a row that expires in 20 days is short-lived and one that expires in exactly 30
    // is not. S = 0 means unknown and never counts as short.
    const bool shortLife = r.S != 0 && today + D > r.S;
    auto dialog = [](const QString &m) { return TTryOutcome{TTryOutcome::Dialog, m, 0, false}; };
    auto skip = [] { return TTryOutcome{TTryOutcome::Skip, QString(), 0, false}; };
    // Dialog rules.
    if (s.ForDemandLessThanAmount == 3 && shortBalance)
        return dialog(kMsgBalance);
    if (s.ForDemandLessThanMinQuantity == 2 && bigMinimum)
        return dialog(kMsgMinimum);
    if (s.ForDemandLessThanPlaceCap == 2 && badCapacity)
        return dialog(kMsgCapacity);
    // Needs a positive margin, unlike the skip rule. With D = 0 an expired row therefore opens no
    // dialog here and is caught by the today > r.S test below.
    if (s.ForDemandShortShelfLife == 2 && r.S != 0 && D > 0 && today + D > r.S)
        return dialog(kMsgShelfLife);
    if (s.ForDemandNeedProducer && r.NeedProducerMissing)
        return dialog(kMsgProducer);
    // Skip rules; an expired row is never ordered automatically.
    if ((s.ForDemandLessThanAmount == 2 && shortBalance) || (s.ForDemandLessThanMinQuantity == 1 && bigMinimum)
        || (s.ForDemandLessThanPlaceCap == 1 && badCapacity) || (s.ForDemandShortShelfLife == 1 && shortLife)
        || (r.S != 0 && today > r.S))
        return skip();
    // Ordering.
    if (s.ForDemandLessThanAmount == 1 && shortBalance)
        return TTryOutcome{TTryOutcome::Order, QString(), r.B - r.O, true};
    // Reached only when no skip rule applied and the order was not cut to the balance just above.
    if (s.ForDemandManyProducers == 1 && r.ManyProducers)
        return dialog(kMsgManyProducers);
    return TTryOutcome{TTryOutcome::Order, QString(), r.N, false};
}

// One merged row as the passes read it, taken once per run.
struct TAutoPreq::Row
{
    int RecNo = 0;
    qint64 Id = 0;
    QString Goods, Producers, GoodsQt, ProducersQt;
    QString NameNorm, NameNormProducer, NameNormCountry;
    double Price = 0;
    int B = -1, M = 0, C = 0;
    DateTime S = 0;
};

// The clock functions are replaceable members, so a caller can fix the date that the shelf-life
// rules and the CHECKED_DT stamps use.
TAutoPreq::TAutoPreq(TMultiPrice &multiPrice, TShortageList &shortage)
    : Today([] { return dt::Date(); }), Now([] { return dt::Now(); }), FMP(multiPrice), FSL(shortage)
{
    // Waits for the collection to end, because Run sets the merged list's filter again right
    // afterwards. The lambda holds this, so it stays tied to this object.
    ReopenMerged = [this] {
        if (FMP.MainDS.Active()) {
            FMP.OpenMultiPrice(true, false);
            FMP.WaitCollected();
        }
    };
}

// Does no range check; pass must be 1 to 9.
QString TAutoPreq::PassText(int pass) { return QString::fromUtf8(kPassTexts[pass - 1]); }

bool TAutoPreq::Execute()
{
    FSL.Open();
    if (!FSL.Active() || FSL.CDSExtDefect.IsEmpty()) {
        CreateHintW(QStringLiteral("Автоматическая заявка возможна только при наличии расcчитанной дефектуры!"),
                    QStringLiteral("Автозаявка"));
        return false;
    }
    // Run opens the shortage list again, so the user's position is remembered here and put back
    // afterwards.
    const int recNo = FSL.CDSExtDefect.RecNo();
    const std::vector<qint64> &branches = FMP.BranchesList;
    qint64 branch = 0;
    if (branches.size() >= 2) {
        // Choosing a branch replaces the confirmation question. An unset ChooseBranch counts as
        // Cancel, and so does a position outside the list.
        const int i = ChooseBranch ? ChooseBranch(branches) : -1;
        if (i < 0 || i >= int(branches.size()))
            return false;
        branch = branches[i];
    } else {
        if (GetConfirm(QStringLiteral("Выбрать товары из дефектуры автоматически по сводному прайс-листу?")) != 1)
            return false;
        // Without any branch the run goes on with branch 0.
        branch = branches.empty() ? 0 : branches.front();
    }
    Run(branch);
    if (recNo > 0 && FSL.Active())
        FSL.CDSExtDefect.SetRecNo(recNo);
    return true;
}

// Compares each row with the first producer seen for its name. Producers A, B, B give the name a
// count of 2, but RunPass only asks whether the name is present. Names with a single producer
// never enter the hash.
void TAutoPreq::BuildManyProducers(const std::vector<Row> &rows)
{
    // A name met with two different producers (an empty producer counts as one).
    QHash<QString, QString> first;
    for (const Row &r : rows) {
        if (r.NameNorm.isEmpty())
            continue;
        auto it = first.constFind(r.NameNorm);
        if (it == first.constEnd())
            first.insert(r.NameNorm, r.NameNormProducer);
        else if (*it != r.NameNormProducer)
            ManyProducerNames[r.NameNorm] += 1;
    }
}

// Resets the results of an earlier run, including ManyProducerNames. That hash is filled only in
// pass 2, so with firstPass 3 or higher it stays empty and the many-producers dialog never opens.
void TAutoPreq::Run(qint64 branch, int firstPass)
{
    FFound = FSkipped = 0;
    FTried.clear();
    FFoundLines.clear();
    FStopped = false;
    ManyProducerNames.clear();
    MemDataSet &list = FSL.CDSExtDefect;
    DataSet &main = FMP.MainDS;
    const bool listFiltered = list.Filtered();
    const bool mainFiltered = main.Active() && main.Filtered();
    list.DisableControls();
    main.DisableControls();
    FMP.FCheckPreqDTDisabled = true;
    try {
        TMyWait wait(QStringLiteral("Идет распределение заявки"));
        wait.ShowProgress();
        // Both filters go off before reading, so hidden lines and rows take part too, and the row
        // numbers counted below are positions in the unfiltered list, as the later SetRecNo calls
        // need.
        list.SetFiltered(false);
        if (main.Active())
            main.SetFiltered(false);
        std::vector<Row> rows;
        if (main.Active()) {
            Field *f[] = {main.FieldByName(QStringLiteral("ID")), main.FieldByName(QStringLiteral("ID_GOODS")),
                          main.FieldByName(QStringLiteral("ID_PRODUCERS")), main.FieldByName(QStringLiteral("ID_GOODS_QT")),
                          main.FieldByName(QStringLiteral("ID_PRODUCERS_QT")), main.FieldByName(QStringLiteral("NAME_NORM")),
                          main.FieldByName(QStringLiteral("NAME_NORM_PRODUCER")),
                          main.FieldByName(QStringLiteral("NAME_NORM_COUNTRY")),
                          main.FieldByName(QStringLiteral("PRICE_DISCOUNT")), main.FieldByName(QStringLiteral("BALANCE_DBL")),
                          main.FieldByName(QStringLiteral("MIN_AMOUNT")), main.FieldByName(QStringLiteral("PLACE_CAP")),
                          main.FieldByName(QStringLiteral("SHELF_LIFE"))};
            rows.reserve(main.RecordCount());
            int n = 0;
            for (main.First(); !main.Eof(); main.Next()) {
                Row r;
                r.RecNo = ++n;
                r.Id = f[0]->AsLargeInt();
                r.Goods = idText(f[1]->AsLargeInt());
                r.Producers = idText(f[2]->AsLargeInt());
                r.GoodsQt = idText(f[3]->AsLargeInt());
                r.ProducersQt = idText(f[4]->AsLargeInt());
                r.NameNorm = f[5]->AsString();
                r.NameNormProducer = f[6]->AsString();
                r.NameNormCountry = f[7]->AsString();
                r.Price = f[8]->AsFloat();
                // Null becomes -1, the unknown balance; 4.7 becomes 4, and -2.5 becomes 0, so that
                // a negative balance is not taken for unknown.
                r.B = f[9]->IsNull() ? -1 : std::max(0, int(std::trunc(f[9]->AsFloat())));
                r.M = f[10]->AsInteger();
                r.C = f[11]->AsInteger();
                r.S = f[12]->IsNull() ? 0 : f[12]->AsDateTime();
                rows.push_back(std::move(r));
            }
        }
        for (int pass = std::max(1, firstPass); pass <= 9 && !FStopped; ++pass) {
            wait.SetText(PassText(pass));
            // Pass 1 only shows its text, since the rows were already copied above.
            if (pass == 1)
                continue;
            if (pass == 2) {
                if (Settings.ForDemandManyProducers == 1)
                    BuildManyProducers(rows);
                continue;
            }
            // RunPass returns false only when the user stopped the run; the finishing steps below
            // still follow.
            if (!RunPass(pass, rows, branch, wait))
                break;
        }
        if (!FStopped)
            CreateHintI(QStringLiteral("Процедура распределения завершена\rНайдено: %1  пропущено: %2").arg(FFound).arg(FSkipped));
    } catch (...) {
        // After an exception the open line is posted and the buffer saved, so quantities already
        // ordered are kept before the error goes on to the caller.
        if (list.State() == dsEdit)
            list.Post();
        FMP.FCheckPreqDTDisabled = false;
        FMP.SaveOrderBuffer();
        list.SetFiltered(listFiltered);
        list.EnableControls();
        main.EnableControls();
        throw;
    }
    if (list.State() == dsEdit)
        list.Post();
    FFoundPriceID = 0;
    FMP.FCheckPreqDTDisabled = false;
    // The buffer is saved before the merged list is collected again, since the new collection is
    // meant to use the current order.
    FMP.SaveOrderBuffer();
    if (ReopenMerged)
        ReopenMerged();
    list.EnableControls();
    main.EnableControls();
    FSL.Open();
    // The merged list's filter comes back last, on the newly collected data, and only if the list
    // is still open.
    if (main.Active())
        main.SetFiltered(mainFiltered);
}

// Handles one matching pass over the whole shortage list. Returns false when the pick dialog
// answers mrAbort, otherwise true.
bool TAutoPreq::RunPass(int pass, const std::vector<Row> &rows, qint64 branch, TMyWait &wait)
{
    // The parts and their order must match the joinKey calls for the shortage line below, or the
    // pass finds nothing. Passes 4, 6 and 9 leave out the row's producer, so offers from any
    // producer are candidates.
    auto rowKey = [pass](const Row &r, QString &k) {
        switch (pass) {
        case 3: return joinKey({r.Goods, r.Producers}, k);
        case 4: return joinKey({r.Goods}, k);
        case 5: return joinKey({r.GoodsQt, r.ProducersQt}, k);
        case 6: return joinKey({r.GoodsQt}, k);
        case 7: return joinKey({r.NameNorm, r.NameNormProducer, r.NameNormCountry}, k);
        case 8: return joinKey({r.NameNorm, r.NameNormProducer}, k);
        default: return joinKey({r.NameNorm}, k);
        }
    };
    // The rows of each key, cheapest first (equal prices keep the merged list's order).
    QHash<QString, std::vector<int>> index;
    QString k;
    // Rows with an empty key part are left out of the index, so they cannot be offered in this
    // pass.
    for (int i = 0; i < int(rows.size()); ++i)
        if (rowKey(rows[i], k))
            index[k].push_back(i);
    for (auto &v : index)
        std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return rows[a].Price < rows[b].Price; });

    // What is ordered from each row for the branch, kept beside the buffer.
    QHash<qint64, int> ordered;
    // Reads the branch's column of the order buffer into a hash by price row id. If the buffer is
    // closed or a column is missing, the hash stays empty and every row counts as not yet ordered.
    auto readOrdered = [&] {
        ordered.clear();
        MemDataSet &buf = FMP.cdsMultiPricePreq;
        if (!buf.Active())
            return;
        Field *fq = buf.FindField(TMultiPrice::GetPreqFieldName(branch));
        Field *fid = buf.FindField(QStringLiteral("ID"));
        if (!fq || !fid)
            return;
        for (buf.First(); !buf.Eof(); buf.Next())
            ordered.insert(fid->AsLargeInt(), fq->AsInteger());
    };
    readOrdered();

    MemDataSet &list = FSL.CDSExtDefect;
    auto fld = [&](const char *n) { return list.FieldByName(QLatin1String(n)); };
    Field *fId = fld("ID"), *fGoods = fld("ID_GOODS"), *fProducers = fld("ID_PRODUCERS"), *fGoodsQt = fld("ID_GOODS_QT"),
          *fProducersQt = fld("ID_PRODUCERS_QT"), *fNameNorm = fld("NAME_NORM"), *fNormProducer = fld("NAME_NORM_PRODUCER"),
          *fNormCountry = fld("NAME_NORM_COUNTRY"), *fDemand = fld("DEMAND"), *fPreq = fld("PREQ"),
          *fDialog = fld("DIALOG_TAG"), *fNoAuto = fld("NO_AUTO_PREQ"), *fNeedProducer = fld("NEED_PRODUCER"),
          *fChecked = fld("CHECKED_DT");
    const DateTime today = Today();
    wait.SetProgressBounds(0, list.RecordCount());
    wait.SetProgressBarPos(0);
    for (list.First(); !list.Eof(); list.Next()) {
        wait.IncProgress();
        // DIALOG_TAG is set below once a line has been through the pick dialog, which keeps the
        // later passes from asking about it again.
        if (fDialog->AsInteger() != 0 || fNoAuto->AsInteger() != 0)
            continue;
        // A demand of 12.8 with 5 already requested leaves 7. PREQ is read afresh in each pass, so
        // quantities from earlier passes are already taken off.
        int N = int(std::trunc(fDemand->AsFloat())) - fPreq->AsInteger();
        const QString goods = idText(fGoods->AsLargeInt()), producers = idText(fProducers->AsLargeInt());
        const QString goodsQt = idText(fGoodsQt->AsLargeInt()), producersQt = idText(fProducersQt->AsLargeInt());
        const QString nameNorm = fNameNorm->AsString(), normProducer = fNormProducer->AsString(),
                      normCountry = fNormCountry->AsString();
        bool condition = false, takes = false;
        switch (pass) {
        // The line's own data choose the pass. A line with both ids goes through pass 3 and never
        // 4, and one without a producer through 4 and never 3; 5 and 6 split in the same way. A
        // line still short after pass 3 can be tried again by the outside codes and then by names.
        case 3: condition = !goods.isEmpty() && !producers.isEmpty(); takes = joinKey({goods, producers}, k); break;
        case 4: condition = !goods.isEmpty() && producers.isEmpty(); takes = joinKey({goods}, k); break;
        case 5: condition = !goodsQt.isEmpty() && !producersQt.isEmpty(); takes = joinKey({goodsQt, producersQt}, k); break;
        case 6: condition = !goodsQt.isEmpty() && producersQt.isEmpty(); takes = joinKey({goodsQt}, k); break;
        case 7:
            condition = !normCountry.isEmpty() && !normProducer.isEmpty();
            takes = joinKey({nameNorm, normProducer, normCountry}, k);
            break;
        case 8: condition = normCountry.isEmpty() && !normProducer.isEmpty(); takes = joinKey({nameNorm, normProducer}, k); break;
        // Only the producer has to be empty; a country on the line neither excludes it nor narrows
        // the match.
        default: condition = normProducer.isEmpty(); takes = joinKey({nameNorm}, k); break;
        }
        if (!condition || N <= 0)
            continue;
        const qint64 lineId = fId->AsLargeInt();
        list.Edit();
        // The line is stamped and counted as tried even if no row matches its key.
        fChecked->SetAsDateTime(Now());
        FTried.insert(lineId);
        const auto found = takes ? index.constFind(k) : index.constEnd();
        int T = 0;
        if (found != index.constEnd()) {
            const std::vector<int> &cands = *found;
            // The index has no step in the loop head: a skip, a dialog or a partial order moves it
            // on, while a full order brings N to 0 and ends the loop.
            for (size_t c = 0; c < cands.size() && N != 0;) {
                const Row &r = rows[cands[c]];
                TPriceRowTry t;
                t.B = r.B;
                t.O = ordered.value(r.Id);
                t.S = r.S;
                t.M = r.M;
                t.C = r.C;
                t.N = N;
                t.ManyProducers = ManyProducerNames.contains(r.NameNorm);
                t.NeedProducerMissing = fNeedProducer->AsInteger() == 1 && producers.isEmpty();
                // Marks the tried row while the decision and a possible dialog last; it is set
                // back to 0 once the row is dealt with.
                FFoundPriceID = r.Id;
                const TTryOutcome o = TryOrderFromPriceRow(t, Settings, today, ShelfLifeDays);
                if (o.What == TTryOutcome::Dialog) {
                    FMP.MainDS.SetRecNo(r.RecNo);
                    TShortagePickRequest q;
                    q.Message = o.Message;
                    q.IdGoods = fGoods->AsLargeInt();
                    q.IdProducers = fProducers->AsLargeInt();
                    q.CurrentNameGoods = NormalizeSearchWord(fld("NAME")->AsString());
                    q.NeedAmount = std::max(0, int(std::trunc(fDemand->AsFloat())) - fPreq->AsInteger());
                    q.NameGoods = fld("NAME")->AsString();
                    q.NameProducer = fld("NAME_PRODUCER")->AsString();
                    q.NameCountry = fld("NAME_COUNTRY")->AsString();
                    // Without a dialog function the answer is mrCancel, so the line is tagged and
                    // left for the user.
                    const int answer = ShowShortagePickDialog ? ShowShortagePickDialog(q) : mrCancel;
                    FFoundPriceID = 0;
                    if (answer == mrAbort) {
                        FStopped = true;
                        if (list.State() == dsEdit)
                            list.Post();
                        return false;
                    }
                    // The dialog may have posted the line, and DIALOG_TAG can be written only in
                    // edit state.
                    if (list.State() != dsEdit)
                        list.Edit();
                    fDialog->SetAsInteger(1);
                    // The dialog can order from any row, so the quantities kept in memory are read
                    // again from the buffer.
                    readOrdered();
                    // Ends the automatic search for this line, whatever the dialog ordered.
                    N = 0;
                    ++c;
                } else if (o.What == TTryOutcome::Skip) {
                    ++c;
                } else {
                    FMP.MainDS.SetRecNo(r.RecNo);
                    FMP.AddPReqToCDS(true, r.Id, o.Quantity, branch);
                    // Keeps the hash in step with the buffer, so the next line that meets this row
                    // sees the reduced balance without a new read.
                    ordered[r.Id] += o.Quantity;
                    T += o.Quantity;
                    N -= o.Quantity;
                    if (o.MoveNext)
                        ++c;
                }
                FFoundPriceID = 0;
            }
        }
        // Only a positive total counts as found. A negative one still lowers PREQ below, but the
        // line stays among the skipped.
        if (T >= 1)
            FFoundLines.insert(lineId);
        if (T != 0) {
            if (list.State() != dsEdit)
                list.Edit();
            // Adds to the field's current value instead of one read earlier, so a quantity the
            // dialog wrote to PREQ is kept.
            fPreq->SetAsInteger(fPreq->AsInteger() + T);
        }
        if (list.State() == dsEdit)
            list.Post();
        FFound = FFoundLines.size();
        // Taken as a set difference, so a line that fails in pass 3 and succeeds in pass 5 moves
        // from skipped to found and is counted once.
        FSkipped = (FTried - FFoundLines).size();
        wait.SetAdvancedText(QStringLiteral("Найдено: %1  пропущено: %2").arg(FFound).arg(FSkipped));
    }
    return true;
}
