// The EGAIS parameters window of a receipt by object names: an invoice without the module's
// answer, an address without a packet, addresses that may not be opened, the source packet
// written to a private zip that python3 lists, the embedded browser while it is part of the
// program, and a picture of a receipt with its signature and address.
#include "../ExchangeFixture.h"

#include "EgaisHooks.h"
#include "ImportInvoiceUnit.h"

#include "InterfaceNavigateUnit.h"
#include "KnownForms.h"
#include "ShowEgaisDocParamsUnit.h"
#include "TestDirs.h"
#include "zvZIPUnit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The embedded browser as far as this window needs it.
class TMyWebBrowserForm : public QWidget, public IInterfaceNavigate
{
public:
    explicit TMyWebBrowserForm(QWidget *owner) : QWidget(owner) {}
    void Navigate(const QString &Address) override { Visited << Address; }
    // Static, because the browser is created through the registered factory and the test holds no
    // pointer to it. The list outlives the windows, so it is cleared before use.
    static inline QStringList Visited;
};

class exchange_egais_params : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        FPrevFile = TShowEgaisDocParamsForm::OpenFile;
        FPrevUrl = TShowEgaisDocParamsForm::OpenUrl;
        // Both hooks write to one list: a file as file|folder, an address as it is. They capture
        // this fixture, so TearDown has to put the saved ones back before it is destroyed.
        TShowEgaisDocParamsForm::OpenFile = [this](const QString &file, const QString &folder) { Opened << file + QLatin1Char('|') + folder; };
        TShowEgaisDocParamsForm::OpenUrl = [this](const QString &url) { Opened << url; };
        Reason = Id("insert into doc_reasons (name) values ('Розничная продажа') returning id");
    }
    void TearDown() override
    {
        TShowEgaisDocParamsForm::OpenFile = FPrevFile;
        TShowEgaisDocParamsForm::OpenUrl = FPrevUrl;
        // A form registered by one test would otherwise still be known in another that expects the
        // inner browser button hidden.
        ClearKnownForms();
        ExchangeTest::TearDown();
    }
    // A receipt of 1234.5 to P1 from S1; with a module's answer when sign or url is given.
    qint64 Receipt(const QString &sign, const QString &url, const QByteArray &pack)
    {
        const qint64 id = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, summary_price, doc_status) "
                             "values (4711, '2026-03-09', :s, :p, :r, 1234.5, 0) returning id",
                             {Variant(S1), Variant(P1), Variant(Reason)});
        // With neither sign nor address no answer row is written and pack is ignored. An empty
        // pack is stored as null, not as an empty value.
        if (!sign.isEmpty() || !url.isEmpty())
            Exec("insert into out_invoices_egais (id, fsign, url, packdata) values (:id, :s, :u, :p)",
                 {Variant(id), Variant(sign), Variant(url), pack.isEmpty() ? Variant::null() : Variant(pack)});
        return id;
    }
    // The order is packet, outside browser, inner browser. A hidden button can still be enabled,
    // so this says nothing of visibility.
    static std::vector<bool> Enabled(TShowEgaisDocParamsForm &f)
    {
        return {f.ButtonShowData->isEnabled(), f.ButtonBrowser->isEnabled(), f.ButtonBrowserInner->isEnabled()};
    }
    qint64 Reason = 0;
    QStringList Opened;
    std::function<void(const QString &, const QString &)> FPrevFile;
    std::function<void(const QString &)> FPrevUrl;
};

TEST_F(exchange_egais_params, WhatTheWindowOffers)
{
    const qint64 none = Receipt(QString(), QString(), QByteArray());
    const qint64 urlOnly = Receipt(QStringLiteral("AB12"), QStringLiteral("https://check.egais.ru?id=1"), QByteArray());
    const qint64 fileUrl = Receipt(QStringLiteral("AB12"), QStringLiteral("file:///etc/passwd"), QByteArray());

    TShowEgaisDocParamsForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Параметры ЕГАИС для расходного документа"));
    // Without an answer row the window does not keep the id it was given: it reads back as 0.
    f.SetID_INVOICE(none);
    EXPECT_EQ(f.ID_INVOICE(), 0);
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("LabInvoiceInfo"))->text(), QString());
    EXPECT_EQ(Enabled(f), (std::vector<bool>{false, false, false}));
    // No embedded browser in this program: its button is hidden.
    EXPECT_TRUE(f.findChild<QPushButton *>(QStringLiteral("ButtonBrowserInner"))->isHidden());

    f.SetID_INVOICE(urlOnly);
    EXPECT_EQ(f.ID_INVOICE(), urlOnly);
    // The stored 1234.5 and 2026-03-09 are shown as 1234,5 and 09.03.2026. The reason's id is
    // generated by the insert, hence the placeholder.
    EXPECT_EQ(f.LabInvoiceInfo->text(), QStringLiteral("Накладная: № 4711 от 09.03.2026, основание: %1: Розничная продажа, на сумму: "
                                                       "1234,5, контрагент: Поставщик 1, склад: Склад 1")
                                            .arg(Reason));
    EXPECT_EQ(f.findChild<QLineEdit *>(QStringLiteral("EditSIGN"))->text(), QStringLiteral("AB12"));
    EXPECT_EQ(f.findChild<QLineEdit *>(QStringLiteral("EditURL"))->text(), QStringLiteral("https://check.egais.ru?id=1"));
    EXPECT_TRUE(f.EditSIGN->isReadOnly());
    EXPECT_EQ(Enabled(f), (std::vector<bool>{false, true, true}));
    f.findChild<QPushButton *>(QStringLiteral("ButtonBrowser"))->click();
    EXPECT_EQ(Opened, QStringList{QStringLiteral("https://check.egais.ru?id=1")});

    // Only web addresses are opened.
    f.SetID_INVOICE(fileUrl);
    // click() does nothing on a disabled button, so the two warnings below also show that both
    // buttons are enabled for this address and that the refusal comes at the click. Opened keeps
    // its one entry from before.
    f.ButtonBrowser->click();
    f.ButtonBrowserInner->click();
    EXPECT_EQ(Opened.size(), 1);
    EXPECT_EQ(Alerts(mtWarning), QStringList(2, QStringLiteral("Внимание|Недопустимая ссылка: file:///etc/passwd")));
}

TEST_F(exchange_egais_params, SourcePacketAndInnerBrowser)
{
    RegisterKnownForm(QStringLiteral("TMyWebBrowserForm"), [](QWidget *owner) -> QWidget * { return new TMyWebBrowserForm(owner); });
    TMyWebBrowserForm::Visited.clear();
    QByteArray pack;
    ZipReplaceEntry(pack, QStringLiteral("Cheque.xml"), "<Cheque/>");
    ZipReplaceEntry(pack, QStringLiteral("ChequeAnswer.xml"), "<A/>");
    const qint64 id = Receipt(QStringLiteral("3045022100C0FFEE"), QStringLiteral("http://check.egais.ru/?id=42&dt=0903261412"), pack);
    auto *f = new TShowEgaisDocParamsForm;
    f->SetID_INVOICE(id);
    EXPECT_FALSE(f->ButtonBrowserInner->isHidden());
    EXPECT_EQ(Enabled(*f), (std::vector<bool>{true, true, true}));

    f->findChild<QPushButton *>(QStringLiteral("ButtonShowData"))->click();
    // The same button, reached by its member this time. Two clicks must give two different
    // entries, with LastPackFile naming the later file.
    f->ButtonShowData->click();
    ASSERT_EQ(Opened.size(), 2);
    const QString file = f->LastPackFile();
    EXPECT_NE(Opened[0], Opened[1]);
    EXPECT_EQ(Opened[1], file + QLatin1Char('|') + QFileInfo(file).absolutePath());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("tmp_pack_")));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".zip")));
    // The masked bits must all be clear: a file of mode 0600 gives 0, while 0644 would leave both
    // read bits set and fail.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    QProcess p;
    // A second zip implementation reads the file, so the check does not rest on the code that
    // wrote it. If python3 cannot be started, waitForFinished returns false and the test stops.
    p.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-l"), file});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString listing = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QStringLiteral("Cheque.xml")) && listing.contains(QStringLiteral("ChequeAnswer.xml"))) << listing.toStdString();

    // The same invoice read as an incoming one has no packet of its own.
    f->InvoiceType = 0;
    // The invoice is not set again, so the changed type must take effect at the click.
    f->ButtonShowData->click();
    EXPECT_EQ(Opened.size(), 2);
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Исходных данных нет")});

    f->findChild<QPushButton *>(QStringLiteral("ButtonBrowserInner"))->click();
    EXPECT_EQ(TMyWebBrowserForm::Visited, QStringList{QStringLiteral("http://check.egais.ru/?id=42&dt=0903261412")});
    // dynamic_cast, as the class has no Q_OBJECT for qobject_cast to work with. topLevelWidgets
    // returns a list of its own, so deleting a window does not disturb the loop.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (dynamic_cast<TMyWebBrowserForm *>(w))
            delete w;

    // A picture for a person: the receipt with its signature and address.
    f->show();
    QApplication::processEvents();
    const QString dir = vex::test::BinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(f->grab().save(dir + QStringLiteral("/egais_doc_params.png")));
    // Opened holds only file|folder entries here, since the inner browser records into Visited;
    // the part before the bar is the temporary zip.
    for (const QString &o : Opened)
        QFile::remove(o.section(QLatin1Char('|'), 0, 0));
    f->close(); // frees itself
    // Carries out the deferred deletion now, before TearDown; f must not be used after the close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(exchange_egais_params, TheExchangeOpensItForAnInvoice)
{
    const qint64 id = Receipt(QStringLiteral("S"), QStringLiteral("https://e/1"), QByteArray());
    // The hooks are emptied first, so that what the calls below find comes from
    // RegisterExchangeWindows and not from an earlier registration.
    const TEgaisDocumentHooks saved = SetEgaisDocumentHooks({});
    const TSendEgaisChequeHook savedCheque = SetSendEgaisChequeHook({});
    RegisterExchangeWindows();
    EXPECT_TRUE(EgaisAvailable());
    ShowEgaisDocParams(id, 1);
    TShowEgaisDocParamsForm *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TShowEgaisDocParamsForm *>(w); f && f->isVisible())
            shown = f;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ID_INVOICE(), id);
    EXPECT_EQ(shown->InvoiceType, 1);
    delete shown;
    // The hooks are shared by the whole program, so the former ones are put back for the tests
    // that follow.
    SetEgaisDocumentHooks(saved);
    SetSendEgaisChequeHook(savedCheque);
}

} // namespace
