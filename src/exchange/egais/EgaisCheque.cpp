#include "EgaisCheque.h"

#include "EgaisOutDocs.h"
#include "EgaisTransport.h"

#include "DM.h"
#include "DataSet.h"
#include "Formatting.h"
#include "FormatSettings.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "KeptReads.h"
#include "Identifiers.h"
#include "MoneyText.h"

#include <QHash>

namespace {

const QString kNoAlcohol = QStringLiteral("Ошибка: в чеке не обнаружено товаров для отчета в ЕГАИС");

// The receipt's rows as the cheque reads them: the fields found once, each goods item's place in
// the EGAIS filter asked of the database once.
class ReceiptRows
{
public:
    ReceiptRows(TDM *dm, DataSet *rows)
        : FDM(dm), FRows(rows), FGoods(find("ID_GOODS")), FName(find("NAME")),
          // CENA, or PRICE in a dataset that names it so (the cash desk's receipt).
          FPrice(find("CENA") ? find("CENA") : find("PRICE")), FMarks(find("MARKS_BARCODES")), FBarcode(find("BARCODE")),
          // The bottle's excise code: MARK_BARCODE, else the scanned 2D code.
          FBottle(find("MARK_BARCODE") ? find("MARK_BARCODE") : FMarks), FLitres(find("LITRES"))
    {
    }
    bool IsAlcohol()
    {
        if (!FGoods || FGoods->IsNull())
            return false;
        const qint64 goods = FGoods->AsLargeInt();
        const auto it = FKnown.constFind(goods);
        return it != FKnown.constEnd() ? *it : *FKnown.insert(goods, FDM->IDGOODSInFilterEGAIS(goods));
    }
    QString Goods() const { return text(FGoods); }
    QString Name() const { return text(FName); }
    double Price() const { return number(FPrice); }
    QString Marks() const { return text(FMarks); }
    QString Barcode() const { return text(FBarcode); }
    QString Bottle() const { return text(FBottle); }
    double Litres() const { return number(FLitres); }

private:
    const Field *find(const char *name) const { return FRows->FindField(QString::fromLatin1(name)); }
    static QString text(const Field *f) { return f ? f->AsString() : QString(); }
    static double number(const Field *f) { return f && !f->IsNull() ? f->AsFloat() : 0; }
    TDM *FDM;
    DataSet *FRows;
    const Field *FGoods, *FName, *FPrice, *FMarks, *FBarcode, *FBottle, *FLitres;
    QHash<qint64, bool> FKnown;
};

// Appends ` name="value"` to the text, the value escaped.
void attr(QString &s, QLatin1StringView name, const QString &value)
{
    s += QLatin1Char(' ');
    s += name;
    s += QLatin1String("=\"");
    s += egais::Escaped(value);
    s += QLatin1Char('"');
}

// The first failing row's text, or the missing alcohol text; empty when the rows will do.
QString rowsProblem(ReceiptRows &r, DataSet *rows)
{
    bool any = false;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        if (!r.IsAlcohol())
            continue;
        any = true;
        const char *fault = !(r.Price() > 0)                 ? " имеет некорректную цену"
                            : r.Marks().trimmed().isEmpty()   ? " имеет пустой 2D-код"
                            : r.Barcode().trimmed().isEmpty() ? " имеет пустой штрихкод"
                                                              : nullptr;
        if (fault)
            return QStringLiteral("Ошибка: товар ") + r.Goods() + QStringLiteral(": ") + r.Name() + QString::fromUtf8(fault);
    }
    return any ? QString() : kNoAlcohol;
}

// The shop's details, or the first missing one's text.
QString readShop(TDM *dm, qint64 storageID, TEgaisShop &shop)
{
    // A cheque goes out with every sale: the statement stays prepared between them.
    fb::VarArr r;
    fb::ReadKept(dm->GetFibDB(), QStringLiteral("select inn, kpp, address, name from orgs where id = :id"), {Variant(storageID)},
                 [&](fb::Statement &q) { r = fb::FirstRow(q); });
    if (r.empty())
        return QStringLiteral("Ошибка: склад с ID=") + QString::number(storageID) + QStringLiteral(" не найден");
    auto s = [&](int i) { return r[i].isNullOrEmpty() ? QString() : r[i].toString(); };
    shop = {s(0), s(1), s(2), s(3)};
    if (shop.Inn.isEmpty())
        return QStringLiteral("Ошибка: ИНН нашей организации не указан");
    if (shop.Kpp.isEmpty())
        return QStringLiteral("Ошибка: КПП нашей организации не указан");
    if (shop.Address.isEmpty())
        return QStringLiteral("Ошибка: Адрес нашей организации не указан");
    if (shop.Name.isEmpty())
        return QStringLiteral("Ошибка: Наименование нашей организации не указано");
    return QString();
}

QString buildCheque(ReceiptRows &r, DataSet *Rows, bool IsReturn, const QString &Kassa, const TEgaisShop &Shop,
                    DateTime Time, int Number, const QString &Shift)
{
    const QDateTime t = dt::ToQDateTime(Time);
    QString s;
    s.reserve(256 + Rows->RecordCount() * 160);
    s += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Cheque");
    attr(s, QLatin1String("inn"), Shop.Inn);
    attr(s, QLatin1String("datetime"), t.toString(QStringLiteral("ddMMyyHHmm")));
    attr(s, QLatin1String("kpp"), Shop.Kpp);
    attr(s, QLatin1String("kassa"), Kassa);
    attr(s, QLatin1String("address"), Shop.Address);
    attr(s, QLatin1String("name"), Shop.Name);
    attr(s, QLatin1String("number"), QString::number(Number));
    attr(s, QLatin1String("shift"), Shift);
    s += QLatin1String(" >");
    FormatSettings dot = GetFormatSettings();
    dot.DecimalSeparator = QLatin1Char('.');
    const QString money = QStringLiteral("0.00"), litres = QStringLiteral("0.0000");
    for (Rows->First(); !Rows->Eof(); Rows->Next()) {
        if (!r.IsAlcohol())
            continue;
        const double cena = r.Price();
        s += QLatin1String("\r\n<Bottle");
        attr(s, QLatin1String("barcode"), r.Bottle().trimmed());
        attr(s, QLatin1String("ean"), BarcodeAdd13(r.Barcode().trimmed()));
        attr(s, QLatin1String("price"), FormatFloat(money, IsReturn ? -cena : cena, dot));
        attr(s, QLatin1String("volume"), FormatFloat(litres, r.Litres(), dot));
        s += QLatin1String("/>");
    }
    s += QLatin1String("\r\n</Cheque>");
    return s;
}

} // namespace

QString BuildEgaisCheque(TDM *dm, DataSet *Rows, bool IsReturn, const QString &Kassa, const TEgaisShop &Shop,
                         DateTime Time, int Number, const QString &Shift)
{
    ReceiptRows r(dm, Rows);
    return buildCheque(r, Rows, IsReturn, Kassa, Shop, Time, Number, Shift);
}

bool SendEgaisCheque(TDM *dm, TEgaisTransport &transport, DataSet *Rows, bool IsReturn, const QString &Kassa,
                     QString &SentXML, QString &Url, QString &Sign, QString &ChequeXML, QString &ResultText,
                     DateTime Time, int Number, const QString &Shift, qint64, qint64 StorageID)
{
    bool reading = false;
    try {
        if (StorageID == 0) {
            ResultText = QStringLiteral("Ошибка: не указан склад");
            return false;
        }
        if (!Rows || !Rows->Active()) {
            ResultText = kNoAlcohol;
            return false;
        }
        ReceiptRows r(dm, Rows);
        ResultText = rowsProblem(r, Rows);
        TEgaisShop shop;
        if (ResultText.isEmpty())
            ResultText = readShop(dm, StorageID, shop);
        if (!ResultText.isEmpty())
            return false;
        ChequeXML = buildCheque(r, Rows, IsReturn, Kassa, shop, Time, Number, Shift);
        const QByteArray sent = ChequeXML.toUtf8();
        const bool logs = dm->Ini()->EgaisRTLLogs();
        const QDateTime t = dt::ToQDateTime(Time);
        const QString folder = QStringLiteral("EgaisCheque/") + t.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral("/Cheque") +
                               (IsReturn ? QStringLiteral("Return") : QString());
        const QString stamp = t.toString(QStringLiteral("HHmmss")) + QStringLiteral(".xml");
        if (logs)
            egais::WriteLog(folder + stamp, sent);
        QByteArray answerBytes;
        if (!transport.PostDocument(QStringLiteral("/xml"), QStringLiteral("@Cheque.xml"), sent, answerBytes)) {
            ResultText = egais::kModuleUnreachable;
            return false;
        }
        if (logs)
            egais::WriteLog(folder + QStringLiteral("Answer") + stamp, answerBytes);
        reading = true;
        const TEgaisAnswer a = TEgaisTransport::ReadAnswer(answerBytes);
        ResultText = egais::AnswerProblem(a, QStringLiteral("Транспортный модуль вернул ошибку: "));
        if (!ResultText.isEmpty())
            return false;
        Url = a.Url;
        Sign = a.Sign;
        ResultText = a.Text;
        SentXML = ChequeXML;
        return true;
    } catch (const std::exception &e) {
        const QString message = dynamic_cast<const Exception *>(&e) ? static_cast<const Exception &>(e).message()
                                                                    : QString::fromUtf8(e.what());
        ResultText = (reading ? QStringLiteral("Ошибка при выполнении: ") : QStringLiteral("Ошибка: ")) + message;
        return false;
    } catch (...) {
        ResultText = QStringLiteral("Ошибка: неизвестная ошибка");
        return false;
    }
}
