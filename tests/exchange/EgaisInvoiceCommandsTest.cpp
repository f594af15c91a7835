// The invoice windows' "Отправить данные в ЕГАИС" over an outgoing invoice opened as the window
// opens it, through the installed exchange and the module's stand-in: the write-off act of a
// reason with a write-off type carries each lot's alcohol code and BREGID, rows without them are
// named before anything is sent, a second sending asks first, and the reasons without a
// write-off type send waybills. The incoming invoice's act fixing barcodes is refused.
#include "EgaisOutFixture.h"

#include "AppIniFile.h"
#include "EgaisHooks.h"
#include "EgaisScripts.h"
#include "InvoiceEgaisActions.h"
#include "OutInvoiceDocument.h"

namespace {

class exchange_egais_invoice : public EgaisOutTest
{
protected:
    void SetUp() override
    {
        EgaisOutTest::SetUp();
        FSavedDocs = SetEgaisDocumentHooks({});
        FSavedCheque = SetSendEgaisChequeHook({});
        GetAppIniFile()->SetEgaisUrl(Module->BaseUrl());
        InstallEgaisHooks();
    }
    void TearDown() override
    {
        FDoc.reset();
        SetSendEgaisChequeHook(FSavedCheque);
        SetEgaisDocumentHooks(FSavedDocs);
        EgaisOutTest::TearDown();
    }
    // The outgoing invoice as its window holds it, under a reason of that type and write-off type.
    TInvoiceEgaisDoc Open(qint64 out, int invoiceType, const char *writeOff)
    {
        const qint64 reason = Id("insert into doc_reasons (name, is_out, invoice_type, egais_writeoff_type) "
                                 "values ('Списание', 1, :t, :w) returning id",
                                 {Variant(invoiceType), writeOff ? Variant(QString::fromUtf8(writeOff)) : Variant::null()});
        Exec("update out_invoices set id_doc_reasons = :r where id = :o", {Variant(reason), Variant(out)});
        FDoc = std::make_unique<OutInvoiceDocument>(FDM.get());
        FDoc->OpenInvoice(out, 0);
        TInvoiceEgaisDoc d;
        d.ID = FDoc->ActiveID();
        d.Opened = FDoc->IsOpened();
        d.IDDocReason = reason;
        d.ReasonText = QStringLiteral("Списание");
        d.InfoReason = QStringLiteral("бой");
        d.NumberDoc = FDoc->NumberDoc;
        d.DateDoc = FDoc->DateDoc;
        d.Rows = &FDoc->TaThis;
        return d;
    }
    QStringList Confirms() const
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::Confirm))
            r << u.Confirm_.Text;
        return r;
    }
    std::unique_ptr<OutInvoiceDocument> FDoc;
    TEgaisDocumentHooks FSavedDocs;
    TSendEgaisChequeHook FSavedCheque;
};

} // namespace

TEST_F(exchange_egais_invoice, WriteOffActCarriesTheLotsCodesAndASecondSendingAsks)
{
    const std::vector<qint64> in = Receive(ImportWaybill([] {
        egaisout::SupplierWaybill w;
        w.Identity = QStringLiteral("WB-W1");
        for (const char *f2 : {"F2-W1", "F2-W2"}) {
            egaisout::SupplierPosition p;
            p.F2 = QString::fromLatin1(f2);
            w.Positions << p;
        }
        return w;
    }()));
    Exec("update import_invoices_rows set code = 'ALC-' || egais_bregid");
    // Two rows from the lots, one without a lot.
    const qint64 out = Ship({{in[0], 2, 250}, {in[1], 1.5, 100}, {0, 1, 50}});
    TInvoiceEgaisDoc doc = Open(out, 0, "Порча");

    // The row without a lot is named; answering no sends nothing.
    FPort->PushAnswer(1);
    FPort->PushAnswer(2);
    EXPECT_FALSE(SendInvoiceToEgais(FDM.get(), TInvoiceProfile::Outgoing, doc));
    ASSERT_EQ(Confirms().size(), 2);
    EXPECT_EQ(Confirms()[0], QStringLiteral("Вы хотите отправить в ЕГАИС акт списания с основанием: Порча?"));
    EXPECT_TRUE(Confirms()[1].startsWith(QStringLiteral("На часть товаров не найдены алк.коды:\r")));
    EXPECT_TRUE(Confirms()[1].contains(QStringLiteral(",  алк.код: \"\", BREGID: \"\"")));
    EXPECT_TRUE(Confirms()[1].endsWith(QStringLiteral("\rПродолжить?")));
    EXPECT_EQ(Confirms()[1].count(QStringLiteral("BREGID")), 1);
    EXPECT_TRUE(Module->Posted().empty());

    // Going on: the act with the lots' codes, kept with the invoice.
    FPort->PushAnswer(1);
    FPort->PushAnswer(1);
    EXPECT_TRUE(SendInvoiceToEgais(FDM.get(), TInvoiceProfile::Outgoing, doc));
    ASSERT_EQ(Module->Posted().size(), 1u);
    EXPECT_EQ(Module->Posted()[0].Path, QStringLiteral("/opt/in/ActWriteOff_v3"));
    const QString act = QString::fromUtf8(Module->Posted()[0].Data);
    EXPECT_TRUE(act.contains(QStringLiteral("INF-F2-W1")));
    EXPECT_TRUE(act.contains(QStringLiteral("Списание:бой")));
    EXPECT_EQ(Value("select doc_type from export_docs_egais where id_out_invoices = :o", {Variant(out)}).toString(),
              QStringLiteral("Порча"));
    EXPECT_EQ(Value("select list(coalesce(code, '-') || ':' || coalesce(bregid, '-'), ';') from "
                    "(select r.* from export_docs_egais_rows r join export_docs_egais d on d.id = r.id_export_docs_egais "
                    "where d.id_out_invoices = :o order by r.id)",
                    {Variant(out)})
                  .toString(),
              QStringLiteral("ALC-F2-W1:INF-F2-W1;ALC-F2-W2:INF-F2-W2;-:-"));
    EXPECT_TRUE(Alerts(mtCustom).last().endsWith(
        QStringLiteral("|Операция завершена. Результат регистрации документа смотрите в журнале отправленных в ЕГАИС документов")));

    // Sent already: the question first; "no" ends.
    FPort->Clear();
    FPort->PushAnswer(2);
    EXPECT_FALSE(SendInvoiceToEgais(FDM.get(), TInvoiceProfile::Outgoing, doc));
    ASSERT_EQ(Confirms().size(), 1);
    EXPECT_EQ(Confirms()[0], QStringLiteral("По данной накладной уже зарегистрированы документы в ЕГАИС!\r"
                                            "Вы уверены, что надо сформировать акт о списании заново?"));
    EXPECT_EQ(FPort->Records(UiRecord::Confirm)[0].Confirm_.IgnoreText, QStringLiteral("Показать данные в ЕГАИС"));
    EXPECT_EQ(Module->Posted().size(), 1u);
}

TEST_F(exchange_egais_invoice, ReasonsChooseTheDocumentAndRefusalsSendNothing)
{
    const std::vector<qint64> in = Receive(ImportWaybill([] {
        egaisout::SupplierWaybill w;
        w.Identity = QStringLiteral("WB-R1");
        egaisout::SupplierPosition p;
        p.F2 = QStringLiteral("F2-R1");
        w.Positions << p;
        return w;
    }()));
    const qint64 out = Ship({{in[0], 1, 250}});
    // A return goes as a return waybill to the supplier, after its question.
    TInvoiceEgaisDoc doc = Open(out, 2, "Порча");
    FPort->PushAnswer(1);
    EXPECT_TRUE(SendInvoiceToEgais(FDM.get(), TInvoiceProfile::Outgoing, doc));
    EXPECT_EQ(Confirms().value(0), QStringLiteral("Вы хотите отправить в ЕГАИС возвратную накладную поставщику?"));
    ASSERT_EQ(Module->Posted().size(), 1u);
    EXPECT_TRUE(QString::fromUtf8(Module->Posted()[0].Data).contains(QStringLiteral("WBReturnFromMe")));

    // A transfer with a write-off type is still a waybill to the client.
    Exec("delete from export_docs_egais");
    FPort->Clear();
    doc = Open(out, 1, "Порча");
    FPort->PushAnswer(1);
    EXPECT_TRUE(SendInvoiceToEgais(FDM.get(), TInvoiceProfile::Outgoing, doc));
    EXPECT_EQ(Confirms().value(0), QStringLiteral("Вы хотите отправить в ЕГАИС накладную контрагенту?"));
    ASSERT_EQ(Module->Posted().size(), 2u);
    EXPECT_TRUE(QString::fromUtf8(Module->Posted()[1].Data).contains(QStringLiteral("WBInvoiceFromMe")));

    // Unsaved changes, and the incoming invoice's act: warnings, nothing sent.
    FPort->Clear();
    TInvoiceEgaisDoc changed = doc;
    changed.Changed = true;
    EXPECT_FALSE(SendInvoiceToEgais(FDM.get(), TInvoiceProfile::Outgoing, changed));
    EXPECT_FALSE(SendInvoiceToEgais(FDM.get(), TInvoiceProfile::Incoming, doc));
    EXPECT_EQ(Alerts(mtWarning).size(), 2);
    EXPECT_TRUE(Alerts(mtWarning).value(0).endsWith(QStringLiteral("|Необходимо сначала сохранить документ")));
    EXPECT_TRUE(Alerts(mtWarning).value(1).endsWith(QStringLiteral("|Отправка акта фиксации штрихкодов (3.8) в ЕГАИС не поддерживается")));
    EXPECT_TRUE(Confirms().isEmpty());
    EXPECT_EQ(Module->Posted().size(), 2u);

    // The parameters window needs an opened, saved invoice.
    TInvoiceEgaisDoc closed;
    ShowInvoiceEgaisParams(closed);
    closed.Opened = true;
    ShowInvoiceEgaisParams(closed);
    EXPECT_TRUE(Alerts(mtWarning).value(2).endsWith(QStringLiteral("|Накладная не открыта")));
    EXPECT_TRUE(Alerts(mtWarning).value(3).endsWith(QStringLiteral("|Функция возможна только для сохраненных накладных")));
}
