// Barcodes and marks of the incoming invoice: a scanned or typed code (compare mode, goods by
// barcode, a row's barcode), drug marks, box codes and other marks added to their row, and the
// producers' barcode register.
#include "InInvoiceDocument.h"

#include "AppIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "Identifiers.h"
#include "InInvoiceDocumentPrivate.h"
#include "MDLPMarkCodes.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

using namespace ininvoice;

namespace {

const QString kCompareOver = QStringLiteral("Количество позиций больше отмеченного в накладной");
const QString kMedHeader = QStringLiteral("Маркированные мед.изделия");

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

InInvoiceDocument::BarcodeCounts InInvoiceDocument::SaveBarcodesInReestr(int Mode)
{
    BarcodeCounts counts;
    if (!TaThis.Active())
        return counts;
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    const qint64 current = TaThis.RecordCount() ? fld(QStringLiteral("IDPRIMARY"))->AsLargeInt() : 0;
    std::vector<qint64> keys;
    if (Mode == 3 || (Mode == 2 && !SelectedRows.isEmpty())) {
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
            const qint64 key = fld(QStringLiteral("IDPRIMARY"))->AsLargeInt();
            if (Mode == 3 || SelectedRows.contains(key))
                keys.push_back(key);
        }
    } else if (current) {
        keys.push_back(current);
    }
    DisableCalcFields();
    auto restore = [&] {
        EnableCalcFields();
        if (current)
            TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(current));
    };
    try {
        for (const qint64 key : keys) {
            if (!TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(key)))
                continue;
            QString barcode = fld(QStringLiteral("BarCode"))->AsString().trimmed();
            if (barcode.isEmpty())
                barcode = fld(QStringLiteral("GTIN"))->AsString().trimmed().mid(1);
            const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
            if (goods == 0 || barcode.size() <= 5) {
                ++counts.Skipped;
                continue;
            }
            if (!uib::UIBQueryValueDB(QStringLiteral("select id from producers_barcodes where barcode = :barcode"), {barcode}, DB())
                     .isNullOrEmpty()) {
                ++counts.Unchanged;
                continue;
            }
            const qint64 producer = fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
            uib::UIBExecSQL(QStringLiteral("insert into producers_barcodes(barcode,id_goods,id_producers) values "
                                           "(:barcode,:id_goods,:id_producers)"),
                            {barcode, goods, producer ? Variant(producer) : Variant::null()}, DB());
            ++counts.Added;
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return counts;
}

QString InInvoiceDocument::BarcodeCountsText(const BarcodeCounts &c)
{
    QString text = QStringLiteral("Операция завершена.");
    if (c.Skipped > 0)
        text += QStringLiteral("\rПропущено ") + QString::number(c.Skipped) + QStringLiteral(", недостаточно параметров");
    if (c.Added > 0)
        text += QStringLiteral("\rДобавлено: ") + QString::number(c.Added) + QStringLiteral(" кодов");
    if (c.Unchanged > 0)
        text += QStringLiteral("\rБез изменений: ") + QString::number(c.Unchanged) + QStringLiteral(" кодов");
    return text;
}

void InInvoiceDocument::playSound(const char *name)
{
    GetAppIniFile()->PlaySound(QString::fromLatin1(name));
}

QString InInvoiceDocument::GetBarcode() const
{
    return TaThis.Active() && TaThis.RecordCount() ? fld(QStringLiteral("BarCode"))->AsString() : QString();
}

bool InInvoiceDocument::locateRow(const QString &FieldName, const QString &Value)
{
    if (Value.isEmpty())
        return false;
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next())
        if (fld(FieldName)->AsString() == Value)
            return true;
    return false;
}

void InInvoiceDocument::bumpCheckCount()
{
    fld(QStringLiteral("QUANTITY_CHECK"))->SetAsLargeInt(fld(QStringLiteral("QUANTITY_CHECK"))->AsLargeInt() + 1);
    fld(QStringLiteral("QUANTITY_CHECK_DNMR"))->Clear();
    fld(QStringLiteral("QUANTITY_CHECK_STRING"))
        ->SetAsString(QString::number(fld(QStringLiteral("QUANTITY_CHECK"))->AsLargeInt()));
}

void InInvoiceDocument::addCheckCount()
{
    TaThis.Edit();
    bumpCheckCount();
    TaThis.Post();
}

bool InInvoiceDocument::checkCountExceeded() const
{
    const TRational check = MakeRational(fld(QStringLiteral("QUANTITY_CHECK"))->AsLargeInt(), 1);
    return check > fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
}

void InInvoiceDocument::compareBarcode(const QString &Code)
{
    if (TaThis.State() == dsInsert && fld(QStringLiteral("ID_GOODS"))->IsNull())
        TaThis.Cancel();
    else if (TaThis.State() != dsBrowse)
        TaThis.Post();
    if (TaThis.RecordCount() == 0) {
        CreateHintW(QStringLiteral("Таблица пуста, режим сравнения невозможен"));
        return;
    }
    const Bookmark current = TaThis.GetBookmark();
    auto matches = [&] {
        return fld(QStringLiteral("BarCode"))->AsString() == Code || fld(QStringLiteral("GTIN"))->AsString() == Code;
    };
    bool found = locateRow(QStringLiteral("BarCode"), Code) || locateRow(QStringLiteral("GTIN"), Code);
    if (!found) {
        TaThis.GotoBookmark(current);
        const qint64 chosen = NoDialog || !ChooseRow ? 0 : ChooseRow();
        if (!chosen)
            return;
        if (!TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(chosen))) {
            CreateHintW(QStringLiteral("Не могу найти выбранную строку. Обратитесь в техподдержку"));
            return;
        }
        TaThis.Edit();
        fld(QStringLiteral("BarcodeCheck"))->SetAsString(fld(QStringLiteral("BarCode"))->AsString());
        fld(QStringLiteral("BarCode"))->SetAsString(Code);
        TaThis.Post();
        addCheckCount();
        if (checkCountExceeded())
            CreateHintW(kCompareOver, QStringLiteral("Сравнение"), 5);
        return;
    }
    Bookmark last = TaThis.GetBookmark();
    for (; !TaThis.Eof(); TaThis.Next()) {
        if (!matches())
            continue;
        last = TaThis.GetBookmark();
        if (MakeRational(fld(QStringLiteral("QUANTITY_CHECK"))->AsLargeInt(), 1)
            < fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"))) {
            addCheckCount();
            return;
        }
    }
    TaThis.GotoBookmark(last);
    addCheckCount();
    if (checkCountExceeded())
        CreateHintW(kCompareOver, QStringLiteral("Сравнение"), 5);
}

void InInvoiceDocument::SetBarcode(const QString &Code)
{
    if (!TaThis.Active())
        return;
    if (CheckMode && Code.size() < 15) {
        compareBarcode(Code);
        if (FAutoShowSumma)
            ShowSummary();
        return;
    }
    if (TaThis.RecordCount() == 0 && TaThis.State() == dsBrowse)
        TaThis.Append();
    else
        ensureEdit();
    if (fld(QStringLiteral("ID_GOODS"))->IsNull() && !Code.isEmpty()) {
        qint64 goods = 0;
        Variant producer;
        {
            ControlsDisabler off(&TaThis);
            const auto g = cached(QStringLiteral("select id, id_producers from goods where barcode = :barcode"), {Code});
            if (!g.empty()) {
                goods = g[0][0].toInt64();
                producer = g[0][1];
            } else {
                const auto p = cached(
                    QStringLiteral("select id_goods, id_producers from producers_barcodes where barcode = :barcode"), {Code});
                if (!p.empty() && !p[0][0].isNullOrEmpty()) {
                    goods = p[0][0].toInt64();
                    producer = p[0][1];
                }
            }
            // Where else the cash desk finds a code: a lot's barcode or GTIN, the program's own
            // code of a goods item or of a lot.
            if (!goods)
                goodsOfLotCode(Code, goods, producer);
            if (goods) {
                fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
                fld(QStringLiteral("ID_PRODUCERS"))->SetValue(producer.isNullOrEmpty() ? Variant::null() : producer);
                fld(QStringLiteral("BarCode"))->SetAsString(Code);
            }
        }
        if (!goods) {
            playSound("InvoiceMarkError");
            CreateHintW(QStringLiteral("Штрихкод не найден в справочнике товаров и реестре цен"));
            return;
        }
        SetDocIsChanged(true);
        TaThis.Post();
        if (SelectColumn)
            SelectColumn(QStringLiteral("QUANTITY"));
        return;
    }
    if (Code.size() < 15) {
        if (Code != fld(QStringLiteral("BarCode"))->AsString()) {
            fld(QStringLiteral("BarCode"))->SetAsString(Code);
            TaThis.Post();
            CreateHint(QStringLiteral("Штрихкод установлен в текущей строке"), QStringLiteral("Штрихкод"), 3);
        }
        return;
    }
    setMark(Code);
}

void InInvoiceDocument::goodsOfLotCode(const QString &Code, qint64 &Goods, Variant &Producer)
{
    // Codes longer than the lots' barcode column are marks, never a lot's code.
    if (Code.size() > 100)
        return;
    const auto l = cached(QStringLiteral("select first 1 id_goods, id_producers from cards where barcode = :barcode and id_goods "
                                         "is not null"),
                          {Code});
    const auto g = !l.empty() ? l
                              : cached(QStringLiteral("select first 1 id_goods, id_producers from cards where (gtin = :gtin or "
                                                      "gtin = '0' || :gtin0) and id_goods is not null"),
                                       {Code, Code});
    if (!g.empty()) {
        Goods = g[0][0].toInt64();
        Producer = g[0][1];
        return;
    }
    TBarcodeLookups &own = FDM->RefLookups().Barcodes;
    if (const TidTypeRec rec = own.GetIDByBarcode(Code, idtGoods); rec.ID) {
        Goods = rec.ID;
        Producer = cachedValue(QStringLiteral("select id_producers from goods where id = :id"), {rec.ID});
        return;
    }
    if (const TidTypeRec rec = own.GetIDByBarcode(Code, idtCards); rec.ID) {
        const auto c = cached(QStringLiteral("select id_goods, id_producers from cards where id = :id"), {rec.ID});
        if (!c.empty() && !c[0][0].isNullOrEmpty()) {
            Goods = c[0][0].toInt64();
            Producer = c[0][1];
        }
    }
}

void InInvoiceDocument::setMark(const QString &Code)
{
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    if (CDSMarks.Locate(QStringLiteral("BARCODE"), Variant(Code))) {
        playSound("InvoiceMarkDoubleError");
        TaThis.Locate(QStringLiteral("IDPRIMARY"), CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->Value());
        CreateHintW(QStringLiteral("Марка уже введена в накладную!"));
        return;
    }
    const Bookmark current = TaThis.GetBookmark();
    QString gtin, serial, batch, expiry;
    if (MDLPDecodeMarkMed(Code, gtin, serial, batch, expiry)) {
        const QString sgtin = gtin + serial;
        if (CDSMarks.Locate(QStringLiteral("SGTIN"), Variant(sgtin))) {
            playSound("InvoiceMarkDoubleError");
            TaThis.Locate(QStringLiteral("IDPRIMARY"), CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->Value());
            CreateHintW(QStringLiteral("Данный SGTIN уже введен в накладную!"));
            return;
        }
        const QString b = CorrectBarCode(gtin.mid(1), false, false, false, false);
        if (fld(QStringLiteral("BarCode"))->AsString() == b || fld(QStringLiteral("GTIN"))->AsString() == gtin) {
            AddMarkToRow(Code, sgtin, QString(), kMedHeader,
                         QStringLiteral("Марка добавлена к списку марок для текущей позиции"));
            return;
        }
        if (locateRow(QStringLiteral("BarCode"), b)) {
            AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Маркировканные мед.изделия"),
                         QStringLiteral("Марка добавлена к списку марок для штрихкода: ") + b);
            return;
        }
        if (locateRow(QStringLiteral("GTIN"), gtin)) {
            AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Маркировканные мед.изделия"),
                         QStringLiteral("Марка добавлена к списку марок для GTIN: ") + gtin);
            return;
        }
        TaThis.GotoBookmark(current);
        const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
        int answer = 0;
        if (FDM->RefLookups().Filters.IDGOODSInFilterMED(goods) || fld(QStringLiteral("IsMarking"))->AsInteger() != 0) {
            playSound("InvoiceMarkConfirm");
            if (!fld(QStringLiteral("BarCode"))->AsString().isEmpty()) {
                if (ask(QStringLiteral("Код GTIN марки не найден в накладной\r\nДобавить эту марку в текущую позицию "
                                       "(GTIN марки и штрихкод не совпадают)?"),
                        QString(), answer))
                    AddMarkToRow(Code, sgtin, QString(), kMedHeader, QStringLiteral("Марка добавлена в текущую позицию"));
            } else if (ask(QStringLiteral("Не найден товар по введенному GTIN марки, но текущая строка накладной имеет "
                                          "пустой штрихкод, и это товар является маркируемым.\r\nДобавить марку и "
                                          "штрихкод к этому товару?"),
                           QString(), answer)) {
                AddMarkToRow(Code, sgtin, b, kMedHeader,
                             QStringLiteral("Марка и ШТРИХКОД добавлены к списку марок для текущей позиции"));
            }
        } else {
            playSound("InvoiceMarkConfirm");
            if (ask(QStringLiteral("Введенная марка опознана как мед.изделие, но её GTIN не совпадает ни с одним из "
                                   "имеющихся в накладной штрихкодов (EAN13)\r\nДобавить эту марку в текущую позицию, "
                                   "НЕ помеченную как маркированный товар?"),
                    QString(), answer))
                AddMarkToRow(Code, sgtin, QString(), kMedHeader, QStringLiteral("Марка добавлена в текущую позицию"));
        }
        return;
    }
    const QString sscc = MDLPExtractSSCC(Code);
    if (sscc.size() == 18) {
        playSound("InvoiceMarkConfirm");
        int answer = 0;
        if (ask(QStringLiteral("Добавить данный SSCC в текущую строку?"), QString(), answer))
            AddMarkToRow(Code, QString(), QString(), kMedHeader, QStringLiteral("Марка добавлена в текущую позицию"),
                         sscc);
        return;
    }
    const QString sgtin = Code.left(21);
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const QString barcode = fld(QStringLiteral("BarCode"))->AsString();
    if (allDigits(Code.left(14))) {
        const QString b = CorrectBarCode(Code.left(14).mid(1), false, false, false, false);
        if (barcode == b) {
            AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Маркированный товар"),
                         QStringLiteral("Марка добавлена к списку марок для текущей позиции"));
            return;
        }
        if (barcode.isEmpty() && goods && FDM->RefLookups().Filters.IDGOODSInFilterTOBACCO(goods)) {
            AddMarkToRow(Code, sgtin, b, QStringLiteral("Маркированный товар"),
                         QStringLiteral("Марка и ШТРИХКОД добавлены к списку марок для текущей позиции"));
            return;
        }
        if (goods && FDM->RefLookups().Filters.IDGOODSInFilterEGAIS(goods)) {
            AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Марка ЕГАИС"),
                         QStringLiteral("Марка добавлена к списку марок в текущей строке"));
            return;
        }
    } else if (goods && FDM->RefLookups().Filters.IDGOODSInFilterEGAIS(goods)) {
        AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Марка ЕГАИС"),
                     QStringLiteral("Марка добавлена к списку марок в текущей строке"), QString(), 3);
        return;
    }
    playSound("InvoiceMarkError");
    CreateHintW(QStringLiteral("Марка не опознана как принадлежащая товарам, подлежащим маркировке, ввести невозможно."));
}

bool InInvoiceDocument::AddMarkToRow(const QString &Code, const QString &SGTIN, const QString &BarCode,
                                     const QString &Header, QString Text, const QString &BoxNumber, int Time)
{
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    const TRational quantity = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    if (!(quantity > MakeRational(fld(QStringLiteral("MARKS_COUNT"))->AsInteger(), 1))) {
        playSound("InvoiceMarkConfirm");
        int answer = 0;
        if (!ask(QStringLiteral("Количество введенный в данную позицию марок больше или равно количеству единиц.\r\n"
                                "Вы хотите продолжить ввод марок в данную позицию?"),
                 QString(), answer))
            return false;
        Text.clear();
    }
    CDSMarks.Append();
    CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetValue(fld(QStringLiteral("IDPRIMARY"))->Value());
    CDSMarks.FieldByName(QStringLiteral("BARCODE"))->SetAsString(Code);
    if (!SGTIN.isEmpty())
        CDSMarks.FieldByName(QStringLiteral("SGTIN"))->SetAsString(SGTIN);
    if (!BoxNumber.isEmpty())
        CDSMarks.FieldByName(QStringLiteral("BOXNUMBER"))->SetAsString(BoxNumber);
    CDSMarks.Post();
    {
        ControlsDisabler off(&TaThis);
        TaThis.Edit();
        fld(QStringLiteral("MARKS_COUNT"))->SetAsInteger(fld(QStringLiteral("MARKS_COUNT"))->AsInteger() + 1);
        if (CheckMode)
            bumpCheckCount();
        if (!BarCode.isEmpty())
            fld(QStringLiteral("BarCode"))->SetAsString(BarCode);
        TaThis.Post();
    }
    // A new mark is a change of the document to be saved.
    SetDocIsChanged(true);
    playSound("InvoiceMarkInserted");
    if (!Text.isEmpty())
        CreateHint(Text, Header, Time);
    if (FAutoShowSumma)
        ShowSummary();
    return true;
}

void InInvoiceDocument::TaThisBarCodeChange(Field &Sender)
{
    if (TaThis.ControlsDisabled() || FIsOpening || FInBarCodeChange)
        return;
    FInBarCodeChange = true;
    struct Release
    {
        bool &flag;
        ~Release() { flag = false; }
    } release{FInBarCodeChange};
    markChanged();
    const QString code = CorrectBarCode(Sender.AsString(), false, false, false, false);
    if (code != Sender.AsString())
        Sender.SetAsString(code);
    if (code.isEmpty() || !fld(QStringLiteral("ID_GOODS"))->IsNull())
        return;
    const auto p =
        cached(QStringLiteral("select id_goods, id_producers from producers_barcodes where barcode = :barcode"), {code});
    Variant goods, producer;
    if (!p.empty() && !p[0][0].isNullOrEmpty()) {
        goods = p[0][0];
        producer = p[0][1];
    } else {
        const auto g = cached(QStringLiteral("select id, id_producers from goods where barcode = :barcode"), {code});
        if (!g.empty()) {
            goods = g[0][0];
            producer = g[0][1];
        } else if (FDM->Ini()->AddBarCodeInProducerIfNotFound() && AddProducerBarcode && !NoDialog) {
            qint64 newGoods = 0, newProducer = 0;
            if (AddProducerBarcode(code, newGoods, newProducer) && newGoods) {
                goods = newGoods;
                producer = newProducer ? Variant(newProducer) : Variant::null();
            }
        }
    }
    if (goods.isNullOrEmpty())
        return;
    fld(QStringLiteral("ID_GOODS"))->SetValue(goods);
    fld(QStringLiteral("ID_PRODUCERS"))->SetValue(producer.isNullOrEmpty() ? Variant::null() : producer);
}

bool InInvoiceDocument::ScannerEvent(QString &Code)
{
    if (!TaThis.Active() || Code.isEmpty())
        return false;
    const QString code = Code;
    Code.clear();
    const TidTypeRec org = FDM->RefLookups().Barcodes.GetIDByBarcode(code, idtOrg);
    if (org.ID) {
        IDOrg = org.ID;
        NameOrg = asText(uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {org.ID}, DB()));
        markChanged();
        if (OnSupplierScanned)
            OnSupplierScanned(org.ID);
        return true;
    }
    SetBarcode(code);
    return true;
}

void InInvoiceDocument::BarcodesFromProducers()
{
    if (!TaThis.Active())
        return;
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    if (TaThis.RecordCount() == 0)
        return;
    const int recNo = TaThis.RecNo();
    auto one = [&] {
        const Variant bc = cachedValue(QStringLiteral("select first 1 barcode from producers_barcodes where id_goods = "
                                                      ":id_goods and id_producers is not distinct from :id_producers"),
                                       {fld(QStringLiteral("ID_GOODS"))->AsLargeInt(),
                                        idOrNull(fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt())});
        if (!asText(bc).isEmpty()) {
            TaThis.Edit();
            fld(QStringLiteral("BarCode"))->SetAsString(asText(bc));
            TaThis.Post();
        }
    };
    {
        ControlsDisabler off(&TaThis);
        if (SelectedRows.isEmpty()) {
            one();
        } else {
            for (TaThis.First(); !TaThis.Eof(); TaThis.Next())
                if (SelectedRows.contains(fld(QStringLiteral("IDPRIMARY"))->AsLargeInt()))
                    one();
        }
    }
    SetDocIsChanged(true);
    TaThis.SetRecNo(recNo);
}
