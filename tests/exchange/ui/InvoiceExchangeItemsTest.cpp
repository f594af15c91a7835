// The invoice windows' items that open the exchange's windows, with the exchange installed:
// the incoming window's imports into its open invoice (the supplier's automatic method by kind,
// the general form, the exchange packet, an import script of the database settings) and the
// outgoing window's exports through the packet and 1C export windows.
#include "../InvoiceExportFixture.h"
#include "../PacketFiles.h"
#include "ModalSteps.h"
#include "TestDirs.h"

#include "ExchangeHooks.h"
#include "ExportNaklTo1CUnit.h"
#include "ExportNaklToPelUnit.h"
#include "ImportInvoice.h"
#include "ImportInvoiceUnit.h"
#include "InInvoiceDocument.h"
#include "InInvoiceUnit.h"
#include "InvoiceImportMenu.h"
#include "InvoiceRegisterMenus.h"
#include "KnownForms.h"
#include "OutInvoiceDocument.h"
#include "OutInvoiceUnit.h"
#include "ParamsImportInvoices.h"
#include "CopyTab2Tab.h"
#include "ReadTableUnit.h"
#include "Tab2TabVariants.h"
#include "ScriptModules.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QCheckBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class exchange_invoice_items : public InvoiceExportTest
{
protected:
    void SetUp() override
    {
        InvoiceExportTest::SetUp();
        InitScripting();
        RegisterExchangeWindows();
    }
    void TearDown() override
    {
        // Deleting a window deletes its menus, which are top-level widgets too.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget> &w : windows) {
            if (!w)
                continue;
            if (auto *f = qobject_cast<TInInvoiceForm *>(w.data()))
                f->Document().NoDialog = true;
            else if (auto *o = qobject_cast<TOutInvoiceForm *>(w.data()))
                o->Document().NoDialog = true;
            else if (!qobject_cast<TImportInvoiceForm *>(w.data()))
                continue;
            delete w.data();
        }
        SetReadTableDialog(nullptr);
        DoneScripting();
        InvoiceExportTest::TearDown();
    }
    QString File(const QString &name, const QByteArray &content)
    {
        const QString path = Tmp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // The import windows open now.
    // A picture for a person to look at, under $VEX_SCREENSHOT_DIR or build/screenshots.
    static void Snap(QWidget *w, const char *file)
    {
        QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = vex::test::BinaryDir() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QString::fromLatin1(file))));
    }
    static QList<TImportInvoiceForm *> ImportWindows()
    {
        QList<TImportInvoiceForm *> r;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TImportInvoiceForm *>(w); f && f->isVisible())
                r << f;
        return r;
    }
    static void CloseImportWindows()
    {
        for (TImportInvoiceForm *f : ImportWindows())
            delete f;
    }
    // A new incoming invoice in a window of its own, from supplier Org.
    TInInvoiceForm *IncomingWindow(qint64 Org)
    {
        auto *f = new TInInvoiceForm;
        f->show();
        f->SetIDStorage(S1);
        f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
        EXPECT_TRUE(f->Document().IsOpened());
        f->Document().IDOrg = Org;
        f->Document().NoDialog = true;
        return f;
    }
    QString Script(const char *name)
    {
        // The run's variable name comes back as the supplier number of the imported invoice.
        return File(QString::fromUtf8(name), QByteArrayLiteral("begin\n"
                                                               "  VarNumberDoc := VariantName;\n"
                                                               "  Data.Add('NAME'#9'quantity'#9'PRICE');\n"
                                                               "  Data.Add('Аспирин'#9'4'#9'12,5');\n"
                                                               "end."));
    }
};

} // namespace

// Each import item opens one import window whose generation fills this window's document; the
// automatic item follows the supplier's stored method; refusals open nothing.
TEST_F(exchange_invoice_items, ImportsIntoTheOpenIncomingInvoice)
{
    const QString packet = Tmp.filePath(QStringLiteral("p.zip"));
    packets::WriteZip(packet, {{"header.txt", packets::ToCp1251("Поставщик №=" + QString::number(P1) +
                                                                "\nПоставщик наименование=Поставщик 1\n№=55\nДАТА=02.03.2026\n")},
                               {"naklad.txt", Codepage::fromUnicode("NAME\tQUANTITY\tPRICE\r\nБинт\t2\t3,5\r\n")}});
    const QString table = File(QStringLiteral("rows.txt"), Codepage::fromUnicode("NAME\tQUANTITY\r\nЙод\t7\r\n"));
    const QString autoScript = Script("auto.pas");
    const QString menuScript = Script("menu.pas");
    FDM->Ini()->WriteString(QStringLiteral("import_invoice_scripts"), QStringLiteral("ФАРМПОСТАВКА"), menuScript);
    // The supplier's copy variant of its table columns, as the copy dialog saves it.
    {
        MemDataSet source;
        TReadTableParams p;
        p.FileName = table;
        p.Driver = 5;
        p.CheckTab = true;
        ASSERT_TRUE(ReadTableFromParams(&source, p));
        TCopyTab2TabModel copy(&source);
        StringList targets;
        targets.SetText(QStringLiteral("NAME=Товар|Наименование\r\nQUANTITY=Количество"));
        copy.SetTargets(targets);
        copy.FindEqual();
        copy.SetMapping(copy.FindRow(QStringLiteral("Товар|Наименование")), QStringLiteral("NAME"));
        copy.SetMapping(copy.FindRow(QStringLiteral("Количество")), QStringLiteral("QUANTITY"));
        EXPECT_EQ(copy.SaveVariant(QStringLiteral("поставщик.ini"), Tab2TabPlace::Local).toStdString(), "поставщик.ini");
    }
    // The file dialog of the general form, answered as a user would: the session, the variant,
    // then the table file loaded.
    QStringList readRequests;
    SetReadTableDialog([&](TReadTableRequest &r) {
        readRequests << r.SessionVarName + QLatin1Char('|') + r.StoredVariantName;
        TReadTableParams p;
        p.FileName = table;
        p.Driver = 5;
        p.CheckTab = true;
        return ReadTableFromParams(r.CDS, p);
    });

    TInInvoiceForm *form = IncomingWindow(0);
    auto *menus = form->findChild<TInvoiceImportMenu *>(QStringLiteral("InvoiceImportMenu"));
    ASSERT_NE(menus, nullptr);
    EXPECT_TRUE(menus->SpButtonImportExport->isEnabled());
    QStringList items;
    for (QAction *a : menus->ImportPopup->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items.join('\n').toStdString(), (QStringList{QStringLiteral("Автоматический импорт накладной (по индивидуальным настройкам поставщика)"),
                                  QStringLiteral("Импорт приходных накладных <- Общая форма"),
                                  QStringLiteral("Импорт приходных накладных <- Peloria"), QStringLiteral("ФАРМПОСТАВКА")})
                                    .join('\n').toStdString());

    // Refusals of the automatic import.
    FPort->Clear();
    menus->NImportAuto->trigger();
    form->Document().IDOrg = P1;
    menus->NImportAuto->trigger();
    EXPECT_EQ(Alerts(mtWarning).join('\n').toStdString(),
              std::string("Внимание|Необходимо сначала указать поставщика\nВнимание|Необходимо сначала настроить параметры "
                             "автоматического импорта данного поставщика в списке контрагентов"));
    EXPECT_TRUE(ImportWindows().isEmpty());

    // The supplier's method by kind (a file variant named like an ini file is read as a variant,
    // never run as a script), then the manual items: what the import window got.
    struct Case
    {
        const char *What;
        std::function<void()> Setup;
        QAction *Item;
        QString Number, FirstName, Session, Read;
        qint64 Org;
    };
    const auto method = [&](TImportInvoicesParams p) { return [this, p] { WriteImportInvoicesParams(FDM.get(), P1, p); }; };
    const QString session = QString::number(P1);
    const std::vector<Case> cases = {
        {"script method", method({QString(), autoScript, false, false, QString()}), menus->NImportAuto,
         QStringLiteral("Автоматический импорт"), QStringLiteral("Аспирин"), QString(), QString(), 0},
        {"packet method", method({QString(), QString(), true, false, QString()}), menus->NImportAuto, QStringLiteral("55"),
         QStringLiteral("Бинт"), session, QString(), P1},
        {"variant method", method({QStringLiteral("поставщик.ini"), QString(), false, false, QString()}), menus->NImportAuto,
         QString(), QStringLiteral("Йод"), session, session + QStringLiteral("|поставщик.ini"), P1},
        // The general form reads with the variant last used for the supplier.
        {"general form", [] {}, menus->NImportOther, QString(), QStringLiteral("Йод"), session, session + QStringLiteral("|поставщик.ini"), P1},
        {"packet item", [] {}, menus->NImportPeloria, QStringLiteral("55"), QStringLiteral("Бинт"), session, QString(), P1},
        {"script item", [] {}, menus->ImportPopup->actions().last(), QStringLiteral("ФАРМПОСТАВКА"), QStringLiteral("Аспирин"),
         QString(), QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        c.Setup();
        readRequests.clear();
        bool packetAsked = false;
        if (c.Number == QLatin1String("55"))
            OnModal<QFileDialog>([&](QFileDialog *d) {
                packetAsked = true;
                d->selectFile(packet);
                static_cast<QDialog *>(d)->accept();
            });
        c.Item->trigger();
        EXPECT_EQ(packetAsked, c.Number == QLatin1String("55"));
        const QList<TImportInvoiceForm *> opened = ImportWindows();
        ASSERT_EQ(opened.size(), 1) << Alerts(mtError).join('\n').toStdString();
        TImportInvoice &m = *opened.front()->Model();
        EXPECT_EQ(m.InInvoiceForm(), &form->Document());
        EXPECT_EQ(m.ID_ORG, c.Org);
        EXPECT_EQ(m.SessionVarName, c.Session);
        EXPECT_EQ(readRequests, c.Read.isEmpty() ? QStringList() : QStringList{c.Read});
        EXPECT_EQ(m.FHeader.Values(QStringLiteral("№")).toStdString(), c.Number.toStdString());
        ASSERT_EQ(m.Table.RecordCount(), 1) << Alerts(mtError).join('\n').toStdString();
        m.Table.First();
        EXPECT_EQ(m.Table.FieldByName(QStringLiteral("NAME"))->AsString(), c.FirstName);
        // The default item of the button is the last one chosen, and it is kept.
        EXPECT_EQ(menus->ImportPopup->defaultAction(), c.Item);
        CloseImportWindows();
    }
    EXPECT_EQ(GetAppIniFile()->ReadInteger(QStringLiteral("TInInvoiceForm"), QStringLiteral("defaultImportPopupIndex1"), -1),
              int(menus->ImportPopup->actions().indexOf(menus->ImportPopup->actions().last())));
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join('\n').toStdString();

    // The imported rows reach this window's invoice.
    menus->ImportPopup->actions().last()->trigger();
    ASSERT_EQ(ImportWindows().size(), 1);
    TImportInvoiceForm *imp = ImportWindows().front();
    MemDataSet &t = imp->Model()->Table;
    t.First();
    t.Edit();
    t.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(G1);
    t.Post();
    imp->Model()->IDStorage = S1;
    imp->SpButtonImportRegister->trigger();
    ASSERT_EQ(form->Document().TaThis.RecordCount(), 1) << Alerts(mtError).join('\n').toStdString();
    EXPECT_EQ(form->Document().TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), G1);
    EXPECT_EQ(form->Document().TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 4);
    form->resize(1300, 600);
    Snap(form, "d10-import-into-invoice.png");
    menus->ImportPopup->popup(form->mapToGlobal(QPoint(200, 40)));
    Snap(menus->ImportPopup, "d10-import-menu.png");
    menus->ImportPopup->hide();

    // Without a document the button is off.
    form->Document().CloseInvoice(true);
    form->SetCaption();
    EXPECT_FALSE(menus->SpButtonImportExport->isEnabled());
}

// The packet and 1C export windows of a saved outgoing invoice: OK exports into the folder and
// says so, Cancel exports nothing, a failing export is an error under its header, and an
// unsaved invoice is refused before any window.
TEST_F(exchange_invoice_items, ExportWindowsOfTheOutgoingInvoice)
{
    auto *f = new TOutInvoiceForm;
    f->show();
    f->SetID(Out);
    ASSERT_TRUE(f->IsOpened());
    f->Document().NoDialog = true;
    auto *popup = f->findChild<QMenu *>(QStringLiteral("ExportPopup"));
    ASSERT_NE(popup, nullptr);
    QStringList items;
    for (QAction *a : popup->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items.mid(0, 3), (QStringList{QStringLiteral("Автоэкспорт накладной"),
                                            QStringLiteral("Экспорт накладных в стандартном пакете Peloria"),
                                            QStringLiteral("Экспорт накладных - с ручными настройками")}));
    EXPECT_TRUE(f->findChild<QToolButton *>(QStringLiteral("SpButtonExport"))->isEnabled());
    QAction *packet = f->findChild<QAction *>(QStringLiteral("NExportPeloria"));
    QAction *oneC = f->findChild<QAction *>(QStringLiteral("N1C1"));
    ASSERT_TRUE(packet && oneC);

    const auto answer = [](const QString &dir, bool ok) {
        return [dir, ok](TExportNaklToPelForm *d) {
            d->findChild<QLineEdit *>(QStringLiteral("EditDir"))->setText(dir);
            d->findChild<QCheckBox *>(QStringLiteral("CheckUseZip"))->setChecked(false);
            d->findChild<QPushButton *>(ok ? QStringLiteral("BtnOK") : QStringLiteral("BtnCancel"))->click();
        };
    };
    OnModal<TExportNaklToPelForm>(answer(Target, true));
    packet->trigger();
    EXPECT_EQ(Names(Target), (QStringList{QStringLiteral("header.txt"), QStringLiteral("naklad.db")}));
    EXPECT_EQ(Alerts(mtConfirmation).join('\n'), QStringLiteral("|Процедура экспорта завершена"));

    const QString oneCDir = Tmp.filePath(QStringLiteral("1c"));
    OnModal<TExportNaklTo1CForm>(answer(oneCDir, false));
    oneC->trigger();
    EXPECT_TRUE(Names(oneCDir).isEmpty());
    EXPECT_EQ(Alerts(mtConfirmation).size(), 1);
    OnModal<TExportNaklTo1CForm>(answer(oneCDir, true));
    oneC->trigger();
    EXPECT_EQ(Names(oneCDir).join(' '), QStringLiteral("header.txt naklad.dbf"));
    EXPECT_EQ(Alerts(mtConfirmation).size(), 2);

    // A folder that cannot be made: an error under the export's header, nothing reported done.
    const QString blocked = File(QStringLiteral("blocked"), "x") + QStringLiteral("/sub");
    OnModal<TExportNaklToPelForm>(answer(blocked, true));
    packet->trigger();
    ASSERT_EQ(Alerts(mtError).size(), 1) << Alerts(mtError).join(QLatin1Char(10)).toStdString();
    EXPECT_TRUE(Alerts(mtError).front().startsWith(QStringLiteral("Ошибка при экспорте накладной|"))) << Alerts(mtError).front().toStdString();
    EXPECT_EQ(Alerts(mtConfirmation).size(), 2);

    // Unsaved changes: refused before the window.
    f->Document().SetDocIsChanged(true);
    packet->trigger();
    EXPECT_EQ(Alerts(mtWarning).value(0),
              QStringLiteral("Внимание|Накладная должна быть предварительно сохранена\rСохраните накладную и повторите операцию."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The journal's exports through the hook: the window shown once; Cancel exports nothing, OK
// exports with the window's settings.
TEST_F(exchange_invoice_items, TheListExportWindowCancelledOrAccepted)
{
    ASSERT_TRUE(ExportInvoicesWithDialogAvailable());
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        int shown = 0;
        OnModal<TExportNaklToPelForm>([&](TExportNaklToPelForm *d) {
            ++shown;
            d->findChild<QLineEdit *>(QStringLiteral("EditDir"))->setText(Target);
            d->findChild<QCheckBox *>(QStringLiteral("CheckUseZip"))->setChecked(true);
            d->findChild<QPushButton *>(ok ? QStringLiteral("BtnOK") : QStringLiteral("BtnCancel"))->click();
        });
        ExportInvoicesWithDialog(TInvoiceExportDialog::Packet, false, {Out}, false);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(Names(Target).size(), ok ? 1 : 0);
        EXPECT_EQ(Alerts(mtCustom).size(), ok ? 1 : 0);
    }
}
