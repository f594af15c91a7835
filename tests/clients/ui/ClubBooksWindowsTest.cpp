// The club books' windows offscreen: the six menu items with their rights, the client list's
// filter bar, filter string, photo panel, scanned cards and hub ("Оплата"), the client card
// with a picture, the client search window, and the services list with its templates.
#include "ClubBooksFixture.h"

#include "ContactsUnit.h"
#include "EditInPayUnit.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "ModalSteps.h"
#include "PaymentFormsCommon.h"
#include "RefCardHost.h"
#include "PrivateProgramFolder.h"
#include "RefFormRegistry.h"
#include "RegisterClientsUnit.h"
#include "RegisterSettlementsUnit.h"
#include "ScannerReceiver.h"
#include "DateEdit.h"
#include "p2AdvFindClubManUnit.h"
#include "p2EditClubmansUnit.h"
#include "RepoManagerService.h"
#include "ScreenFit.h"
#include "TestDirs.h"
#include "p2RefClubMansUnit.h"
#include "p2RefServiceJobsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// Returns the ids in the order the table holds them. The rows are all fetched before the walk, and
// the table is left past its last row, so a caller has to locate a row before using the current
// one.
QList<qint64> Ids(Tp2RefForm &f)
{
    QList<qint64> ids;
    f.Table->FetchAll();
    for (f.Table->First(); !f.Table->Eof(); f.Table->Next())
        ids << f.Table->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    return ids;
}

// A portrait-like picture saved as a PNG file.
QString PortraitFile(const QString &folder)
{
    QImage img(120, 150, QImage::Format_RGB32);
    img.fill(QColor(210, 225, 240));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(240, 200, 170));
    p.drawEllipse(QPoint(60, 55), 30, 36);
    p.setBrush(QColor(60, 90, 140));
    p.drawRoundedRect(20, 100, 80, 60, 20, 20);
    p.end();
    const QString file = folder + QStringLiteral("/portrait.png");
    img.save(file);
    return file;
}

// The port keeps its records until Clear, so a caller that looks for a fresh hint clears it first;
// otherwise an earlier hint with the same text would satisfy the check.
QStringList HintTexts(TRecordingUiPort &port)
{
    QStringList r;
    for (const UiRecord &u : port.Records(UiRecord::PrepareHint))
        r << u.Text;
    return r;
}

} // namespace

// Tests windows of the club books created on their own, without the main window. The set-up
// registers the forms and installs the Qt dialog host, through which the cards and pickers run as
// modal dialogs.
class clients_ui_Windows : public ClubBooksTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ClubBooksTest::SetUp();
        RegisterSettlementsWindows();
        RegisterClients();
        SetRefDialogHost(std::make_shared<TRefDialogHostQt>());
    }
    // Makes a client with is_out_orgs = 1. An empty barcode is stored as Null and gives a client
    // without a card; manager 0 is stored as Null as well.
    qint64 Client(const QString &name, const QString &barcode = QString(), qint64 manager = 0)
    {
        return Id(QStringLiteral("insert into orgs (name, is_out_orgs, barcode, id_manager) values (:n, 1, :b, :m) returning id"),
                  {name, barcode.isEmpty() ? Variant::null() : Variant(barcode), manager ? Variant(manager) : Variant::null()});
    }
};

// One list window goes through filters, report, filter string, photo, scanner and payment in turn.
// Later parts rely on the filter and the current row left by earlier ones, so a step put in
// between must restore them.
TEST_F(clients_ui_Windows, ClientListFiltersFilterStringPhotoScannerAndPayment)
{
    // The manager is a row of orgs too, marked is_agent; the list expected below holds the two
    // clients and not the manager.
    const qint64 man = Id(QStringLiteral("insert into orgs (name, is_agent) values ('Соколова Анна', 1) returning id"));
    const qint64 ivanov = Client(QStringLiteral("Иванов Иван Петрович"), QStringLiteral("1001"), man);
    const qint64 petrova = Client(QStringLiteral("Петрова Мария"));
    Exec(QStringLiteral("update orgs set telephone_mobile = '+7 912 345-67-89', type_org_text = 'Золотая', sex = 1 where id = :i"), {ivanov});
    // The folder is deleted with this object, so it is declared before the file opened in it and
    // outlives that file.
    QTemporaryDir dir;
    QFile portrait(PortraitFile(dir.path()));
    ASSERT_TRUE(portrait.open(QIODevice::ReadOnly));
    Exec(QStringLiteral("insert into orgs_images (id_orgs, filename, image, is_main, packed_type) values (:o, 'portrait.png', :b, 1, 0)"),
         {ivanov, Variant(portrait.readAll())});

    std::unique_ptr<tP2RefClubMansForm> f(CreateRefForm<tP2RefClubMansForm>(nullptr));
    f->resize(1200, 500);
    f->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Покупатели"));
    ASSERT_TRUE(f->Table->Active());
    EXPECT_EQ(Ids(*f), (QList<qint64>{ivanov, petrova}));

    // The filter bar.
    f->EditFilterBarcode->setCurrentIndex(1);
    // The filter controls take effect at a refresh. Item 1 leaves the client with a card and item
    // 2 the one without.
    f->ActionRefreshExecute();
    EXPECT_EQ(Ids(*f), QList<qint64>{ivanov});
    f->EditFilterBarcode->setCurrentIndex(2);
    f->ActionRefreshExecute();
    EXPECT_EQ(Ids(*f), QList<qint64>{petrova});
    // The card filter is cleared so that the manager filter alone decides. With item 2 left in
    // place the list would be empty, as the manager's client has a card.
    f->EditFilterBarcode->setCurrentIndex(0);
    SetBoundID(f->EditManager, man);
    f->ActionRefreshExecute();
    EXPECT_EQ(Ids(*f), QList<qint64>{ivanov});

    // Printing hands the manager filter's text and the card filter's text to the report.
    {
        // The recording factory keeps what a report is given, so the variables and the data set
        // can be read back.
        auto factory = RegisterRecordingRepoManagerFactory();
        f->EditFilterBarcode->setCurrentIndex(1);
        f->ActionPrint->trigger();
        ASSERT_EQ(factory->Records().size(), 1u);
        const RepoManagerRecord &r = *factory->Records()[0];
        EXPECT_EQ(r.Variable(QStringLiteral("VarManagerName")).toString(), QStringLiteral("Соколова Анна"));
        EXPECT_EQ(r.Variable(QStringLiteral("VarFilterBarcode")).toString(), QStringLiteral("Есть карта"));
        EXPECT_EQ(r.MainDataSet, f->Table);
        // Back to item 0, which the filter string below is expected to hold as its fourth line.
        f->EditFilterBarcode->setCurrentIndex(0);
    }

    // The six-line filter string round-trips; a bad card item warns with the current index.
    const QString s = f->GetFilterString();
    // The lines in order: an empty one, the manager's id, the manager's text, the card item, the
    // date, and an empty end after the last break.
    EXPECT_EQ(s, QStringLiteral("\r\n%1\r\nСоколова Анна\r\n0\r\n\r\n").arg(man));
    // Text without an id: the manager field must then hold typed text with no bound record, so
    // BoundID is 0.
    f->SetFilterString(QStringLiteral("\r\n\r\nсокол\r\n2\r\n01.01.2020\r\n"));
    EXPECT_EQ(BoundID(f->EditManager), 0);
    EXPECT_EQ(f->EditManager->text(), QStringLiteral("сокол"));
    EXPECT_EQ(f->EditFilterBarcode->currentIndex(), 2);
    EXPECT_EQ(f->EditMinDateCC->Date(), dt::EncodeDate(2020, 1, 1));
    // There is no item 7, so the control stays at 2, and 2 is the number the warning names.
    f->SetFilterString(QStringLiteral("\r\n\r\n\r\n7\r\n\r\n"));
    EXPECT_TRUE(HintTexts(port()).contains(QStringLiteral("Неверный вариант фильтра по картам: 2")));
    f->SetFilterString(QStringLiteral("\r\n\r\n\r\n0\r\n\r\n"));
    f->ActionRefreshExecute();
    EXPECT_EQ(Ids(*f).size(), 2);

    // The photo panel follows the row.
    ASSERT_TRUE(f->Table->LocateID(petrova));
    EXPECT_EQ(f->LabelPhoto->text(), QStringLiteral("Нет фото"));
    ASSERT_TRUE(f->Table->LocateID(ivanov));
    EXPECT_FALSE(f->DBImage->pixmap().isNull());

    // Scanned cards: a client's card moves to it; an unknown code is not consumed.
    ASSERT_TRUE(f->Table->LocateID(petrova));
    port().Clear();
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("1001")));
    EXPECT_EQ(f->CurrentClientID(), ivanov);
    EXPECT_TRUE(HintTexts(port()).contains(QStringLiteral("Найден: Иванов Иван Петрович")));
    EXPECT_FALSE(InjectScannedCode(QStringLiteral("999999")));
    EXPECT_TRUE(HintTexts(port()).contains(QStringLiteral("Штрихкод 999999 не опознался в справочнике клиентов")));

    // "Оплата": a new incoming payment for the client.
    qint64 payer = 0;
    // The step is set up before the trigger because the modal dialog holds that call until it
    // closes, and the step is what closes it. It rejects, so no payment is accepted.
    OnModal<TEditInPayForm>([&payer](TEditInPayForm *e) {
        payer = BoundID(e->EditOrg);
        e->reject();
    });
    f->ActionPay->trigger();
    EXPECT_EQ(payer, ivanov);


    // Without "MONEYS:PAY" the standard warning and no dialog.
    Deny({QStringLiteral("MONEYS:PAY")});
    port().Clear();
    f->ActionPay->trigger();
    EXPECT_TRUE(HintTexts(port()).contains(QStringLiteral("Запрещена операция для данной группы пользователей")));
}

TEST_F(clients_ui_Windows, ClientCardTakesAPictureFileAndChecksNamesakes)
{
    // The same name in capitals makes the new client a namesake regardless of case, which leads to
    // one question during the save.
    Org(QStringLiteral("СИДОРОВ ПЁТР"));
    QTemporaryDir dir;
    const QString file = PortraitFile(dir.path());
    tp2RefElementClubMans e;
    OnModal<TEditClubmansForm>([&](TEditClubmansForm *c) {
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Член клуба:"));
        c->findChild<QLineEdit *>(QStringLiteral("EditLastName"))->setText(QStringLiteral("Сидоров"));
        c->findChild<QLineEdit *>(QStringLiteral("EditFirstName"))->setText(QStringLiteral("Пётр"));
        // Last and first name are typed into their own fields, and SaveToFIO joins them with a
        // space into EditName.
        c->SaveToFIO();
        EXPECT_EQ(c->findChild<QLineEdit *>(QStringLiteral("EditName"))->text(), QStringLiteral("Сидоров Пётр"));
        // A failed load returns false, shows the reason in the label and leaves PictureChanged
        // unset, so the card does not take it for a new picture.
        EXPECT_FALSE(c->LoadPictureFile(dir.filePath(QStringLiteral("missing.wmf"))));
        EXPECT_TRUE(c->LabelPicture->text().startsWith(QStringLiteral("Не могу загрузить картинку: Ошибка: ")));
        EXPECT_FALSE(c->PictureChanged);
        EXPECT_TRUE(c->LoadPictureFile(file));
        // The answer is queued before the click because the question comes up inside it.
        port().PushAnswer(1); // the namesake question: go on
        c->BtnOk->click();
    });
    // An empty id makes the element stand for a new record. After the insert the same element
    // holds the new id and opens that record again below.
    e.SetID(QString());
    ASSERT_TRUE(e.InsertDialog());
    EXPECT_EQ(port().Records(UiRecord::Confirm).size(), 1);
    const qint64 id = e.IDInt();
    EXPECT_EQ(Col(QStringLiteral("orgs"), QStringLiteral("NAME"), id), QStringLiteral("Сидоров Пётр"));
    // The file name is stored without its folder, and the card saves with packed_type 2, unlike
    // the rows with 0 that other tests insert directly.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_images where id_orgs = :i and is_main = 1 and packed_type = 2 and filename = 'portrait.png'"), {id}), 1);

    // Opened again, the card shows the photo; clearing it deletes the row.
    OnModal<TEditClubmansForm>([](TEditClubmansForm *c) {
        EXPECT_FALSE(c->Picture.isNull());
        EXPECT_NE(c->IDImage, 0);
        c->ClearPicture();
        c->BtnOk->click();
    });
    ASSERT_TRUE(e.UpdateDialog());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_images where id_orgs = :i"), {id}), 0);
}

// The client card opens within the screen, "Принять" and "Отмена" in view, every control in view
// and none squeezed (ctest runs this again on screens of 1280×800 and 1600×1000).
TEST_F(clients_ui_Windows, ClientCardFitsTheScreen)
{
    TEditClubmansForm card;
    card.show();
    QCoreApplication::processEvents();
    const QStringList faults = vex::test::OutsideTheScreen(&card);
    EXPECT_TRUE(faults.isEmpty()) << vex::test::ScreenText(&card).toStdString() << "\n" << faults.join(u'\n').toStdString();
    // The limits are those of the smaller screen and hold on the larger one too.
    EXPECT_LE(card.frameGeometry().height(), 800);
    EXPECT_LE(card.frameGeometry().width(), 1280);
    for (QPushButton *b : {card.BtnOk, card.BtnCancel}) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible());
        // The button's bottom edge is mapped into the card's coordinates and must not lie below
        // the card's height. isVisible alone would also be true of a button cut off by the edge.
        EXPECT_LE(b->mapTo(&card, QPoint(0, b->height())).y(), card.height());
    }
    card.grab().save(QDir(vex::test::PictureDir()).filePath(QStringLiteral("clients_card_fits.png")));
}

TEST_F(clients_ui_Windows, ClientSearchFindsTelephonesAndKeepsItsHistories)
{
    // Both stored numbers reduce to the digits 79123456789, as does the one typed below, so
    // spaces, brackets and the plus must not matter. The first client alone is expected, whose
    // number is in telephone_mobile and not in telephone.
    const qint64 bracketed = Id(QStringLiteral("insert into orgs (name, telephone_mobile, is_out_orgs) values ('Скобкин', '7 (912) 34567 89', 1) returning id"));
    Id(QStringLiteral("insert into orgs (name, telephone, is_out_orgs) values ('Цифров', '79123456789', 1) returning id"));
    std::unique_ptr<tP2RefClubMansForm> list(CreateRefForm<tP2RefClubMansForm>(nullptr));
    list->show();
    QCoreApplication::processEvents();
    list->ActionAdvSearch->trigger();
    TAdvFindClubManForm *s = TAdvFindClubManForm::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Поиск в списке клиентов"));
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
    s->BitBtnFindClick();
    EXPECT_TRUE(HintTexts(port()).contains(QStringLiteral("Наберите текст для поиска")));
    s->EditTelephone->setEditText(QStringLiteral("+7 (912) 345-67-89"));
    s->BitBtnFindClick();
    ASSERT_EQ(s->Search().Query().RecordCount(), 1);
    EXPECT_EQ(s->Search().Query().FieldByName(QStringLiteral("ID"))->AsLargeInt(), bracketed);
    EXPECT_EQ(list->CurrentClientID(), bracketed);
    // The history keeps the text as typed, not its bare digits, both in memory and in the box's
    // list.
    EXPECT_EQ(s->TelephoneHistory.Items.value(0), QStringLiteral("+7 (912) 345-67-89"));
    EXPECT_EQ(s->EditTelephone->itemText(0), QStringLiteral("+7 (912) 345-67-89"));
    s->close();
    // The closed window is deleted through a deferred-delete event, sent by hand because the test
    // runs no event loop that would do it. Instance must then be null and not point at a deleted
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TAdvFindClubManForm::Instance(), nullptr);
    // A new history object reads the file, which shows that the entry was written out and not just
    // held by the closed window.
    TFindOptionsHistory saved;
    saved.BaseName = QStringLiteral("FindOptions1.ini");
    saved.Load();
    EXPECT_EQ(saved.Items.value(0), QStringLiteral("+7 (912) 345-67-89"));
}

TEST_F(clients_ui_Windows, ServicesTemplatesEditEmptyGridAddsAndThePickerReturnsServiceAndTemplate)
{
    const qint64 yoga = Id(QStringLiteral("insert into service_jobs (name, is_personal) values ('Йога', 0) returning id"));
    const qint64 pilates = Id(QStringLiteral("insert into service_jobs (name, is_personal) values ('Пилатес', 1) returning id"));
    const qint64 monday = Id(QStringLiteral("insert into service_job_tmpl (id_service_jobs, week_day, time_start) values (:s, 1, '09:30') returning id"), {pilates});
    {
        std::unique_ptr<tP2RefServiceJobsForm> f(CreateRefForm<tP2RefServiceJobsForm>(nullptr));
        f->resize(900, 500);
        f->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Услуги"));
        f->RBIsPersonal->setChecked(true);
        f->ActionRefreshExecute();
        EXPECT_EQ(Ids(*f), QList<qint64>{pilates});
        // The third line carries the kind of service: 1 for personal ones, while with 2 both
        // services are listed.
        EXPECT_EQ(f->GetFilterString(), QStringLiteral("\r\n\r\n1\r\n"));
        f->SetFilterString(QStringLiteral("\r\n\r\n2\r\n"));
        f->ActionRefreshExecute();
        EXPECT_EQ(Ids(*f).size(), 2);
        EXPECT_FALSE(f->ActionSelectDetail->isEnabled());

        // The recording host notes the class of the dialog asked for. The yoga service has no
        // template to edit, so the edit command is expected to ask for the template card all the
        // same.
        auto host = std::make_shared<TRecordingRefHost>();
        auto previous = SetRefDialogHost(host);
        ASSERT_TRUE(f->Table->LocateID(yoga));
        f->ActionUpdateDetail->trigger();
        // Restored before the first check, since the picker below needs the real host.
        SetRefDialogHost(previous);
        EXPECT_EQ(host->Created, QStringList{QStringLiteral("TEditServiceJobTmplForm")});
        ASSERT_TRUE(f->Table->LocateID(pilates));
        QCoreApplication::processEvents();
        ASSERT_TRUE(f->grab().save(QDir::temp().filePath(QStringLiteral("vex_services_list.png"))));
    }
    // As a picker: "Выбрать" on the template returns both.
    tp2RefElementServiceJobs e;
    // The list sits inside the host's dialog, so the step waits for a QDialog and looks for the
    // form among its children.
    OnModal<QDialog>([&](QDialog *d) {
        auto *f = d->findChild<tP2RefServiceJobsForm *>();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->ActionSelectDetail->isEnabled());
        ASSERT_TRUE(f->Table->LocateID(pilates));
        // The handler is called directly so that the templates are those of the service just
        // located before one of them is looked up.
        f->TableAfterScroll();
        ASSERT_TRUE(f->FindRecdetail(QString::number(monday)));
        f->ActionSelectDetail->trigger();
    });
    ASSERT_TRUE(e.SelectDialogDetail());
    EXPECT_EQ(e.IDInt(), pilates);
    EXPECT_EQ(e.IDIntDetail(), monday);
}

// Fills the list with complete and partly empty rows and saves it as a picture to look at.
TEST_F(clients_ui_Windows, ClientListPicture)
{
    const qint64 man = Id(QStringLiteral("insert into orgs (name, is_agent) values ('Соколова Анна', 1) returning id"));
    struct Row { const char *name, *card, *type, *mobile, *email; int sex; };
    const Row rows[] = {
        {"Иванов Иван Петрович", "1001", "Золотая", "+7 912 345-67-89", "ivanov@example.ru", 1},
        {"Петрова Мария Сергеевна", "1002", "Серебряная", "+7 922 111-22-33", "petrova@example.ru", 2},
        {"Смирнов Алексей", "", "Пробная", "+7 904 555-00-11", "", 1},
        {"Кузнецова Ольга Викторовна", "1004", "Золотая", "+7 950 777-88-99", "olga.k@example.ru", 2},
        {"Васильев Дмитрий", "1005", "Корпоративная", "", "d.vasiliev@example.ru", 1},
    };
    QTemporaryDir dir;
    QFile portrait(PortraitFile(dir.path()));
    ASSERT_TRUE(portrait.open(QIODevice::ReadOnly));
    const QByteArray photo = portrait.readAll();
    qint64 first = 0;
    for (const Row &r : rows) {
        const qint64 id = Id(QStringLiteral("insert into orgs (name, is_out_orgs, barcode, type_org_text, telephone_mobile, email, sex, id_manager)"
                                            " values (:n, 1, :b, :t, :m, :e, :s, :man) returning id"),
                             {QString::fromUtf8(r.name), *r.card ? Variant(QString::fromUtf8(r.card)) : Variant::null(), QString::fromUtf8(r.type),
                              *r.mobile ? Variant(QString::fromUtf8(r.mobile)) : Variant::null(),
                              *r.email ? Variant(QString::fromUtf8(r.email)) : Variant::null(), Variant(r.sex), man});
        // The first id is kept because that client gets the photo and is made current before the
        // picture is taken.
        if (!first)
            first = id;
    }
    Exec(QStringLiteral("insert into orgs_images (id_orgs, filename, image, is_main, packed_type) values (:o, 'portrait.png', :b, 1, 0)"),
         {first, Variant(photo)});
    std::unique_ptr<tP2RefClubMansForm> f(CreateRefForm<tP2RefClubMansForm>(nullptr));
    f->show();
    f->resize(1280, 560);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->Table->LocateID(first));
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->DBImage->pixmap().isNull());
    ASSERT_TRUE(f->grab().save(QDir::temp().filePath(QStringLiteral("vex_clubmans_list.png"))));
}

// For tests that need a login, with the main window or a user group. The windows are registered
// after the base set-up.
class clients_ui_MainWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterSettlementsWindows();
        RegisterClients();
    }
};

// Each action must be present, visible and enabled for the admin login, and must open its window
// inside the MDI area.
TEST_F(clients_ui_MainWindow, TheSixBooksOpenFromTheMenuAndFollowTheirRights)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    auto form = std::make_unique<TMainVexlagerForm>();
    form->show();
    struct Case { const char *action, *windowClass, *caption; };
    const Case cases[] = {
        {"ActionClubMans", "tP2RefClubMansForm", "Покупатели"},
        {"ActionManagers", "tp2RefManagersForm", "Менеджеры"},
        {"ActionPerformers", "tp2RefPerformersForm", "Исполнители"},
        {"ActionRanks", "tp2RefRanksForm", "Разряды"},
        {"ActionServiceJobsTypes", "tp2RefServiceJobTypesForm", "Виды услуг"},
        {"ActionServiceJobs", "tP2RefServiceJobsForm", "Услуги"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        QAction *a = form->Action(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        QWidget *shown = nullptr;
        for (QMdiSubWindow *s : form->MdiArea()->subWindowList())
            if (s->widget() && QString::fromLatin1(s->widget()->metaObject()->className()) == QLatin1String(c.windowClass))
                shown = s->widget();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->windowTitle(), QString::fromUtf8(c.caption));
        // Closing and sending the deferred delete removes the window before the next action is
        // tried.
        shown->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    form.reset();
}

TEST_F(clients_ui_MainWindow, ListsHideTheirRecordActionsWithoutTheEditRight)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    exec(QStringLiteral("insert into db_users_groups (id, name) values (2, 'Без правки')"));
    // A row with enabled = 0 takes the named edit right away from group 2.
    for (const char *key : {"REF:RANKS:EDIT", "REF:PERFORMERS:EDIT", "REF:MANAGERS:EDIT", "REF:CLUBMANS:EDIT"})
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 2, 0)").arg(QString::fromLatin1(key)));
    UserProgram()->SetUserGroup(2);
    // Rights are cached, so the caches are dropped after the rows and the group have changed;
    // otherwise answers given for the earlier group could still be used.
    DropPolicyCaches();
    for (const char *cls : {"tp2RefRanksForm", "tp2RefPerformersForm", "tp2RefManagersForm", "tP2RefClubMansForm"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<QWidget> w(CreateKnownForm(QString::fromLatin1(cls), nullptr, false));
        auto *f = qobject_cast<Tp2RefForm *>(w.get());
        ASSERT_NE(f, nullptr);
        f->AfterConstruction();
        EXPECT_FALSE(f->ActionAdd->isEnabled());
        EXPECT_FALSE(f->ActionUpdate->isEnabled());
    }
    // Dropped again so that the refusals do not reach tests that follow in the same process.
    DropPolicyCaches();
}

TEST_F(clients_ui_MainWindow, ContactsAndContactTypesOpenFromTheMenu)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    auto form = std::make_unique<TMainVexlagerForm>();
    form->show();
    QAction *types = form->Action(QStringLiteral("ActionContactTypes"));
    ASSERT_NE(types, nullptr);
    EXPECT_TRUE(types->isEnabled());
    types->trigger();
    bool typesShown = false;
    for (QMdiSubWindow *s : form->MdiArea()->subWindowList())
        if (s->widget() && s->widget()->windowTitle() == QStringLiteral("Типы контактов"))
            typesShown = true;
    EXPECT_TRUE(typesShown);
    QAction *contacts = form->Action(QStringLiteral("ActionContacts"));
    ASSERT_NE(contacts, nullptr);
    EXPECT_TRUE(contacts->isEnabled());
    contacts->trigger();
    // Framed like the other document windows, never a window of its own.
    TContactsForm *journal = nullptr;
    for (QMdiSubWindow *s : form->MdiArea()->subWindowList())
        if (auto *j = qobject_cast<TContactsForm *>(s->widget()))
            journal = j;
    // The cast gives null for windows of other classes, so this fails just for a journal that
    // stands as a top-level window. It comes before the null check so that such a journal is
    // reported with its own message.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TContactsForm *>(w), nullptr) << "the journal opened outside the frame";
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Контакты"));
    // The journal loads through a query that may still be running, so its table is checked after
    // the query has ended.
    WaitPaymentQuery([journal] { return journal->IsRunning(); });
    EXPECT_TRUE(journal->Journal.TaThis.Active());
    journal->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.reset();
}
