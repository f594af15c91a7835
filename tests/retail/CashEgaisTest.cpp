// The EGAIS cheque at the cash desk with the test register script: the register's numbers from
// CASH_GetNumbers, the cheque sent through the exchange hook before the fiscal receipt, saved
// with its signature, and the QR script given the device of the lowest group listing an EGAIS
// code; a script without CASH_GetNumbers sends nothing.
#include "CashScriptsFixture.h"
#include "StockService.h"

#include "CashEgais.h"
#include "CashScriptPort.h"
#include "EgaisHooks.h"
#include "ServiceRegistry.h"

#include <gtest/gtest.h>

namespace {

// Prepares an alcohol lot, three device groups, a QR script that writes its variables to the test
// port, and a hook that records each cheque instead of sending it. The tests then compare what was
// sent, printed, logged and saved.
class retail_egais : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        SetCashSaleReason();
        RegisterCashScriptPort();
        ini = dm()->Ini();
        vodka = s->Goods(QStringLiteral("V"));
        lotV = s->NewLot(Inv, vodka, 5, 1, 300, QStringLiteral("V1"), QStringLiteral("4600000000031")).Row;
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        // The goods need a code matching the ALC* mask, which both the filter and the device
        // groups use to recognise alcohol.
        Exec(QStringLiteral("update goods set code = 'ALC1' where id = :g"), {Variant(vodka)});
        ini->SetFilterNNEgais(QStringLiteral("ALC*"));
        ini->SetEgaisRTL(true);
        // Group 0 has no alcohol mask, while groups 1 and 2 both do. The expected device is 5,
        // from group 1, so neither the first group nor the last match is right.
        app->SetCashCheckDeviceGroup(0, QStringLiteral("12"));
        app->SetCashDeviceGroup(0, 3);
        app->SetCashCheckDeviceGroup(1, QStringLiteral("7; ALC*"));
        app->SetCashDeviceGroup(1, 5);
        app->SetCashCheckDeviceGroup(2, QStringLiteral("ALC*"));
        app->SetCashDeviceGroup(2, 6);
        // Writes what it was given as one line beginning with "qr;", which the tests pick out of
        // the port output.
        app->SetEgaisQRPrintScript(Script("qr.pas", QStringLiteral(
            "var\n  VARDeviceNumber, VARNumberDoc: Integer;\n  VAREgaisSign, VAREgaisURL, VarEgaisChequeData, VARCashSerialNumber, "
            "VARCashSession: string;\n  Port: TDevicePort;\nbegin\n  Port := TDevicePort.Create('serial:/dev/qr');\n  Port.Open;\n"
            "  Port.Write('qr;' + IntToStr(VARDeviceNumber) + ';' + VAREgaisSign + ';' + VAREgaisURL + ';' + VARCashSerialNumber + "
            "';' + VARCashSession + ';' + IntToStr(VARNumberDoc));\nend.")));
        // The hook captures this, so the previous one is kept and put back in TearDown. Left
        // installed, it would point to a destroyed fixture.
        FPrevHook = SetSendEgaisChequeHook([this](const TEgaisChequeRequest &r, TEgaisChequeAnswer &a) {
            // Recorded before the failure branch, so a refused take-back appears in Sent as well.
            // A missing row set shows as -1.
            Sent << r.Kassa + QLatin1Char(';') + r.Shift + QLatin1Char(';') + QString::number(r.Number) + QLatin1Char(';')
                        + QString::number(r.Rows ? r.Rows->RecordCount() : -1) + (r.IsReturn ? QStringLiteral(";отмена") : QString());
            if (r.IsReturn && FailCancel) {
                a.ResultText = QStringLiteral("Нет связи с модулем");
                return false;
            }
            a.Sign = QStringLiteral("SIGN-1");
            a.Url = QStringLiteral("https://check.egais.ru?id=1");
            a.ChequeXML = QStringLiteral("<Cheque/>");
            return true;
        });
    }
    // Undoes the hook, the service and the settings while ini and app are still usable, which is
    // why the base TearDown comes last.
    void TearDown() override
    {
        SetSendEgaisChequeHook(FPrevHook);
        ServiceRegistry::instance().Unregister<ICashScriptPort>();
        ini->SetEgaisRTL(false);
        ini->SetFilterNNEgais(QString());
        for (int n = 0; n < 3; ++n)
            app->SetCashCheckDeviceGroup(n, QString());
        app->SetEgaisQRPrintScript(QString());
        retail_cash::TearDown();
    }
    // The register script with CASH_GetNumbers added before its main block.
    void RegisterWithNumbers(bool paperOut = false)
    {
        // Works on a copy of the fixture's script text, saved under another name, so kkm.pas
        // itself stays without CASH_GetNumbers.
        QString text = Text("kkm.pas");
        if (paperOut)
            text.replace(QStringLiteral("function CASH_Execute: Boolean;\nbegin\n"),
                         QStringLiteral("function CASH_Execute: Boolean;\nbegin\n  raise Exception.Create('paper out');\n"));
        // The last "begin" at the start of a line opens the main block. The new function must be
        // declared before it, and searching from the front would land inside another function.
        const int main = text.lastIndexOf(QStringLiteral("\nbegin"));
        text.insert(main, QStringLiteral("\nfunction CASH_GetNumbers: Boolean;\nbegin\n  ResultSerialNumber := '0009999';\n"
                                         "  ResultSessionNumber := '31';\n  ResultDocumentNumber := 7;\n  Port.Write('numbers');\n"
                                         "  Result := True;\nend;\n"));
        app->SetCashScriptName(Script("kkm_egais.pas", text));
        // Drops the script already loaded, so the desk uses the one just named.
        FreeMainCashScript();
    }
    // Row(300) makes an ordinary row, which is then pointed at the vodka and its lot. Both ids are
    // needed: the goods for the code mask and the lot for the stock being sold.
    void VodkaRow()
    {
        Row(300);
        desk->Receipt().Table().Edit();
        desk->Receipt().Table().FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(vodka);
        desk->Receipt().Table().FieldByName(QStringLiteral("ID"))->SetAsLargeInt(lotV);
        desk->Receipt().Table().Post();
    }
    TMyDBIniFile *ini = nullptr;
    qint64 vodka = 0, lotV = 0;
    QStringList Sent;
    bool FailCancel = false;
    TSendEgaisChequeHook FPrevHook;
};

TEST_F(retail_egais, AnAlcoholReceiptIsRegisteredBeforeItsFiscalReceipt)
{
    EXPECT_EQ(GetEgaisDeviceNumber(*app, ini->FilterNNEgais()), 5);
    // An empty mask finds no device, and -1 says so.
    EXPECT_EQ(GetEgaisDeviceNumber(*app, QString()), -1);
    RegisterWithNumbers();
    const qint64 before = Value(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
    VodkaRow();
    desk->ActionNewExecute();
    // The parts are the serial number, the session, the document number and the number of rows. A
    // registration has no fifth part.
    EXPECT_EQ(Sent, QStringList{QStringLiteral("0009999;31;7;1")}) << Alerts().join(u'\n').toStdString();
    // The numbers were asked before the fiscal receipt was printed.
    const QStringList writes = Writes();
    const int numbers = writes.indexOf(QStringLiteral("numbers"));
    int exec = -1;
    // Finds the first "exec" line. If nothing was printed, exec stays -1 and the comparison below
    // fails, because numbers is at least 0.
    for (int i = 0; i < writes.size() && exec < 0; ++i)
        if (writes[i].startsWith(QStringLiteral("exec")))
            exec = i;
    ASSERT_GE(numbers, 0);
    EXPECT_LT(numbers, exec);
    EXPECT_EQ(Writes(QStringLiteral("qr;")),
              QStringList{QStringLiteral("qr;5;SIGN-1;https://check.egais.ru?id=1;0009999;31;7")});
    const qint64 doc = Value(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
    // Fatal, because without a new invoice the signature query would look at an older document.
    ASSERT_GT(doc, before);
    EXPECT_EQ(Value(QStringLiteral("select fsign from out_invoices_egais where id = :id"), {Variant(doc)}).toString(),
              QStringLiteral("SIGN-1"));
}

TEST_F(retail_egais, WithoutCashGetNumbersNothingIsSentOrPrinted)
{
    // The fixture's own register script is used here. Without the numbers the sale stops before
    // the cheque is sent and before the receipt is printed.
    VodkaRow();
    desk->ActionNewExecute();
    EXPECT_TRUE(Sent.isEmpty());
    EXPECT_TRUE(Writes(QStringLiteral("exec")).isEmpty());
    EXPECT_TRUE(Alerts().join(u'\n').contains(QStringLiteral(
        "Функция запроса рег.номера кассы, номера сессии и документа CASH_GetNumbers не прописана в скрипте, работающем с кассой|10")));
    EXPECT_TRUE(CashLog().contains(QStringLiteral("Ошибка при работе с модулем ЕГАИС (номер сессии)")));
}

// A receipt whose fiscal print fails takes its registered cheque back; a failing take-back is
// shown and logged, and the receipt stays unsaved either way.
TEST_F(retail_egais, ACheckThatDoesNotPrintIsTakenBackAtTheRegister)
{
    // The register still answers with its numbers but raises "paper out" in CASH_Execute, so the
    // failure comes after the cheque has been registered.
    RegisterWithNumbers(true);
    const qint64 before = Value(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
    VodkaRow();
    desk->ActionNewExecute();
    // The take-back carries the same serial number, session and document number as the
    // registration, which is how it names the cheque to cancel.
    EXPECT_EQ(Sent, (QStringList{QStringLiteral("0009999;31;7;1"), QStringLiteral("0009999;31;7;1;отмена")}))
        << Alerts().join(u'\n').toStdString();
    EXPECT_TRUE(CashLog().contains(QStringLiteral("Печать чека завершилась ошибкой")));
    // A take-back that succeeds leaves no cancellation error in the log, so the entry checked
    // further down must come from the second run.
    EXPECT_FALSE(CashLog().contains(QStringLiteral("отмена чека(1)")));

    FailCancel = true;
    Sent.clear();
    // No new row is added: the unsaved receipt is still on the desk and is simply tried again.
    desk->ActionNewExecute();
    // value(1) returns an empty string if there was no second call, so the check fails cleanly
    // instead of reading past the list.
    EXPECT_EQ(Sent.value(1), QStringLiteral("0009999;31;7;1;отмена"));
    EXPECT_TRUE(Alerts().join(u'\n').contains(QStringLiteral("Ошибка при работе с модулем ЕГАИС|Нет связи с модулем")));
    EXPECT_TRUE(CashLog().contains(QStringLiteral("Ошибка при работе с модулем ЕГАИС (отмена чека(1)): Нет связи с модулем")));
    EXPECT_EQ(Value(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64(), before);
}

} // namespace
