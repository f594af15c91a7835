#include "EgaisCheque.h"

#include "EgaisOutDocs.h"
#include "EgaisTransport.h"

#include "DM.h"
#include "DataSet.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "Identifiers.h"
#include "MoneyText.h"

namespace {

const QString kNoAlcohol = QStringLiteral("Ошибка: в чеке не обнаружено товаров для отчета в ЕГАИС");

QString text(DataSet *rows, const char *name)
{
    const Field *f = rows->FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

double number(DataSet *rows, const char *name)
{
    const Field *f = rows->FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

// The row's price: CENA, or PRICE in a dataset that names it so (the cash desk's receipt).
double price(DataSet *rows)
{
    return number(rows, rows->FindField(QStringLiteral("CENA")) ? "CENA" : "PRICE");
}

bool isAlcohol(TDM *dm, DataSet *rows)
{
    const Field *f = rows->FindField(QStringLiteral("ID_GOODS"));
    return f && !f->IsNull() && dm->IDGOODSInFilterEGAIS(f->AsLargeInt());
}

QString attr(const char *name, const QString &value)
{
    return QLatin1Char(' ') + QString::fromLatin1(name) + QStringLiteral("=\"") + EncodeXHTML(value) + QLatin1Char('"');
}

// The first failing row's text, or the missing alcohol text; empty when the rows will do.
QString rowsProblem(TDM *dm, DataSet *rows)
{
    bool any = false;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        if (!isAlcohol(dm, rows))
            continue;
        any = true;
        const QString start = QStringLiteral("Ошибка: товар ") + text(rows, "ID_GOODS") + QStringLiteral(": ") + text(rows, "NAME");
        if (!(price(rows) > 0))
            return start + QStringLiteral(" имеет некорректную цену");
        if (text(rows, "MARKS_BARCODES").trimmed().isEmpty())
            return start + QStringLiteral(" имеет пустой 2D-код");
        if (text(rows, "BARCODE").trimmed().isEmpty())
            return start + QStringLiteral(" имеет пустой штрихкод");
    }
    return any ? QString() : kNoAlcohol;
}

// The shop's details, or the first missing one's text.
QString readShop(TDM *dm, qint64 storageID, TEgaisShop &shop)
{
    fb::VarArr r;
    fb::RunOnDatabase(dm->GetFibDB(), false, [&](fb::Transaction *tr) {
        r = fb::QueryValues(tr, QStringLiteral("select inn, kpp, address, name from orgs where id = :id"), {Variant(storageID)});
    });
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

} // namespace

QString BuildEgaisCheque(TDM *dm, DataSet *Rows, bool IsReturn, const QString &Kassa, const TEgaisShop &Shop,
                         DateTime Time, int Number, const QString &Shift)
{
    const QDateTime t = dt::ToQDateTime(Time);
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Cheque") + attr("inn", Shop.Inn) +
                attr("datetime", t.toString(QStringLiteral("ddMMyyHHmm"))) + attr("kpp", Shop.Kpp) + attr("kassa", Kassa) +
                attr("address", Shop.Address) + attr("name", Shop.Name) + attr("number", QString::number(Number)) +
                attr("shift", Shift) + QStringLiteral(" >");
    const bool hasMarkBarcode = Rows->FindField(QStringLiteral("MARK_BARCODE")) != nullptr;
    for (Rows->First(); !Rows->Eof(); Rows->Next()) {
        if (!isAlcohol(dm, Rows))
            continue;
        const double cena = price(Rows);
        s += QStringLiteral("\r\n<Bottle") + attr("barcode", text(Rows, hasMarkBarcode ? "MARK_BARCODE" : "MARKS_BARCODES").trimmed()) +
             attr("ean", BarcodeAdd13(text(Rows, "BARCODE").trimmed())) +
             attr("price", zvFormatFloat(QStringLiteral("0.00"), IsReturn ? -cena : cena)) +
             attr("volume", zvFormatFloat(QStringLiteral("0.0000"), number(Rows, "LITRES"))) + QStringLiteral("/>");
    }
    return s + QStringLiteral("\r\n</Cheque>");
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
        ResultText = rowsProblem(dm, Rows);
        TEgaisShop shop;
        if (ResultText.isEmpty())
            ResultText = readShop(dm, StorageID, shop);
        if (!ResultText.isEmpty())
            return false;
        ChequeXML = BuildEgaisCheque(dm, Rows, IsReturn, Kassa, shop, Time, Number, Shift);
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
