// The receipt window as a keyboard till: its action list with captions, hints and keys, the keys
// and focus rules, the storage switch, the register functions, the voice prompt of a new receipt,
// the register's service window and the pictures a person looks at.
#include "LotsSeed.h"
#include "RightsGate.h"
#include "StockService.h"
#include "MainWindowFixture.h"
#include "ModalSteps.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "BandEngine.h"
#include "QRModel.h"
#include "CashUnit.h"
#include "CashUtilsForm.h"
#include "CashUtilsUnit.h"
#include "DevicePort.h"
#include "Field.h"
#include "FormatSettings.h"
#include "GetRosnStorageUnit.h"
#include "InterfaceCashJournalPresetUnit.h"
#include "KnownForms.h"
#include "MediaSoundPort.h"
#include "MemDataSet.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "SeeReservUnit.h"
#include "VoicePrompts.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>

#include "QStringPrinter.h"

using namespace Qt::StringLiterals;

namespace {

// A journal window standing for the registers: records how the till preset it.
class TillJournalStandIn : public QWidget, public IInterfaceCashJournalPreset
{
public:
    // One log for all the methods, so a comparison checks the order of the calls as well as their
    // arguments.
    QStringList Calls;
    void SetDatePeriod(DateTime MinDate, DateTime MaxDate) override
    {
        // The expected text in the test is formatted by the same function, so both sides round
        // alike.
        Calls << u"period "_s + QString::number(MinDate) + u".."_s + QString::number(MaxDate);
    }
    void SelectCashReasons() override { Calls << u"cash"_s; }
    void SelectReturnReasons() override { Calls << u"return"_s; }
    void SetStorageFilter(qint64 StorageID) override { Calls << u"storage "_s + QString::number(StorageID); }
    void SetCurrentUserFilter() override { Calls << u"user"_s; }
    void OpenJournal() override { Calls << u"open"_s; }
};
// Becomes null when the window is deleted, so TearDown may delete it again after a test has
// already done so.
QPointer<TillJournalStandIn> gTillJournal;

// Plays nothing, records the files.
struct TillSoundPort : ISoundPort
{
    QStringList Played;
    bool PlaySoundFile(const QString &f) override
    {
        // Reports success, so the caller goes on as if the sound had been played.
        Played << f;
        return true;
    }
};

// Gives the path of a picture, in the directory from the environment or else under the build
// directory, and creates that directory if needed.
QString TillShot(const QString &name)
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

// Sets up a till with two storages, four goods with barcodes, a register script whose device only
// records, and a sound port that only notes file names. A test calls open, which makes the form,
// starts a new receipt and activates the window, since key presses need focus. It then presses
// keys or triggers actions and compares the desk's tables, the device writes and the message port
// with what is expected. Much of this state belongs to the process, not to the form, so TearDown
// puts it back piece by piece.
class retail_till : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        LotsSeed s(db());
        St = s.Org(u"Аптека на Садовой"_s, true);
        // Has no lots of its own; it serves as the other choice when the storage is switched.
        St2 = s.Org(u"Аптека на Лесной"_s, true);
        const qint64 inv = s.Invoice(St, std::floor(dt::Now()) - 3);
        const struct
        {
            const char *Name, *Barcode;
            double Price;
        } goods[] = {{"Аспирин 500 мг", "4600000000017", 100},
                     {"Бинт стерильный 7x14", "4600000000024", 35.5},
                     {"Витамин C 50 мг", "4600000000031", 48},
                     {"Йод 5% 10 мл", "4600000000048", 21}};
        for (const auto &g : goods) {
            const qint64 id = s.Goods(QString::fromUtf8(g.Name));
            exec(u"update goods set barcode = '%1' where id = %2"_s.arg(QLatin1String(g.Barcode)).arg(id));
            // The barcode is given both to the goods and to the lot. The tests put rows into the
            // receipt by entering these codes.
            s.NewLot(inv, id, 10, 1, g.Price, u"A1"_s, QLatin1String(g.Barcode), g.Price * 0.7);
        }
        app = GetAppIniFile();
        app->SetCurrentStorage(St);
        // Makes the second storage available for switching; the current one is not in this list.
        app->SetAdvStorages(QString::number(St2));
        connectAs(u"admin"_s, AdminPassword);
        ASSERT_TRUE(dm->Stock().SetGoodsBalances(0, false));
        // The test register on a recording port.
        ScriptModuleList::instance().ResetForTests();
        // Registered anew after the reset, so that nothing left by an earlier test in the process
        // takes part.
        RegisterScriptModules();
        dev = std::make_shared<TRecordingDevice>();
        // The recording ports are installed before any form is opened, so what the script sends
        // goes to dev and not to real hardware.
        InstallRecordingDevicePorts(dev);
        ASSERT_TRUE(dir.isValid());
        // QFile::copy does not overwrite, which is fine here because the directory is new for each
        // test. The script is run from the copy, so the source tree stays as it is.
        ASSERT_TRUE(QFile::copy(vex::test::SourceDir(u"/tests/retail/data/mock_kkm.pas"), dir.filePath(u"kkm.pas"_s)));
        app->SetCashScriptName(dir.filePath(u"kkm.pas"_s));
        app->SetRTLCreditCardScript(QString());
        RegisterCashUnit();
        sound = std::make_shared<TillSoundPort>();
        // The port in use before is kept, so that TearDown can give it back.
        previousSound = SetSoundPort(sound);
        // This list of sounds lies outside the test's temporary directory, so one left by an
        // earlier run could make the till speak unexpectedly.
        QFile::remove(AudioFilesFileName());
    }
    void TearDown() override
    {
        // form is a QPointer: if the window is gone already it is null, and deleting null does
        // nothing.
        delete form;
        // These windows stand on their own at the top level, so deleting the till does not take
        // them along.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TCashUtilsForm *>(w) || qobject_cast<TSeeReservForm *>(w))
                delete w;
        delete gTillJournal;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Frees the scripts of each kind from 0 up to and including RosnScancodeReceiverEvent,
        // before the device factory is taken away. A kind numbered above that one would need the
        // bound moved.
        for (int k = 0; k <= int(TCashScriptKind::RosnScancodeReceiverEvent); ++k)
            FreeCashScript(TCashScriptKind(k));
        SetDevicePortFactory({});
        // The settings are cleared while the fixture still stands, before the base class takes it
        // down.
        app->SetCashScriptName(QString());
        app->SetAdvStorages(QString());
        SetSoundPort(previousSound);
        QFile::remove(AudioFilesFileName());
        ClearKnownForms();
        UnregisterActionHandler(u"ActionRosnOper"_s);
        MainWindowTest::TearDown();
        ScriptModuleList::instance().ResetForTests();
    }
    // The till on a new receipt; the register connected or autonomous.
    TCashForm *open(bool registerConnected)
    {
        // The setting says "without register", hence the negation. It is written before the form
        // is made, so that the form starts with it.
        app->WriteBool(u"TCashForm"_s, u"CheckNotKassa"_s, !registerConnected);
        form = new TCashForm;
        form->resize(1200, 640);
        form->show();
        form->NewOpen();
        form->activateWindow();
        // Key presses go astray in an inactive window. EXPECT is used because ASSERT cannot stand
        // in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }
    // Presses a key with the focus first put on the given widget, and brings its window back to
    // the front if another one has taken over. Where the focus itself is being tested, the tests
    // call QTest::keyClick directly.
    void key(QWidget *w, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        if (QApplication::activeWindow() != w->window()) {
            w->window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w->window()));
        }
        w->setFocus();
        QTest::keyClick(w, Qt::Key(k), m);
    }
    // Looks a widget or action up by its object name below the till; gives null if the name or the
    // type does not fit.
    template <class T> T *child(const char *name) { return form->findChild<T *>(QLatin1String(name)); }
    // What the script sent to the device, in order, without the "main" entries, so that a test
    // compares only the commands it caused.
    QStringList writes()
    {
        QStringList r;
        for (const QString &w : dev->Writes())
            if (w != u"main"_s)
                r << w;
        return r;
    }
    // Texts of the hints since the port was last cleared; a test clears it first when older hints
    // would get in the way.
    QStringList hints()
    {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            r << u.Text;
        return r;
    }

    qint64 St = 0, St2 = 0;
    TAppIniFile *app = nullptr;
    QPointer<TCashForm> form;
    // Shared with the installed device ports, so the record stays readable here after the script
    // has used it.
    std::shared_ptr<TRecordingDevice> dev;
    std::shared_ptr<TillSoundPort> sound;
    std::shared_ptr<ISoundPort> previousSound;
    // Holds the copy of the register script and is removed with the fixture object, which is after
    // TearDown.
    QTemporaryDir dir;
};

TEST_F(retail_till, ActionListCaptionsHintsAndKeys)
{
    open(true);
    const struct
    {
        const char *Name, *Caption, *Hint, *Keys;
    } rows[] = {
        {"ActionNew", "ЧЕК", "Сохранить данный / Открыть новый документ", "F3"},
        {"ActionCancel", "Отмена чека", "Отменить чек полностью", "Alt+F3"},
        {"ActionPrint", "Печать", "Распечатать чек", "F4"},
        {"ActionCashSummary", "Выручка", "Выручка", "F5"},
        {"ActionF6", "Товары", "Вызвать список товаров", "F6"},
        {"ActionJournal", "Спис.чек.", "Список чеков", "F7"},
        {"ActionJournalVoz", "Возв.чеки", "Список возвратных чеков", "Alt+F7"},
        {"ActionGoodsJoinCash", "Допродажи", "Предложить сопутствующие товары (допродажи)", "F8"},
        {"ActionOutJournalGoods", "Журн.прод", "Журнал продаж", "F9"},
        {"ActionInJournalGoods", "Журн.Воз.", "Журнал возвратов", "Alt+F9"},
        {"ActionNacenka", "СК. %", "Определение наценки \r\n(или надбавки, или скидки для накладной) ", "F10"},
        {"ActionNacDef", "-%", "Жесткая скидка", "Alt+F10"},
        {"ActionEMailOrPhone", "", "", "F11"},
        {"ActionAltStorage", "Склад", "Переключение между складами", "Alt+F11"},
        {"ActionSdacha", "", "", "F12"},
        {"ActionCashMessages", "Уведомл.", "Уведомления по чеку", "F1"},
        {"ActionReserv", "Рез.журн.", "Резервный журнал", "Alt+F3"},
        {"Actionvoz", "Возврат", "Возвратный чек", "Ctrl+Q"},
        {"ActionLoadFromInInvoice", "Из прихода", "Загрузить данные в чек розницы из приходной накладной", ""},
        {"ActionGetBarCode", "", "", "Ctrl+B"},
        {"ActionIncKol", "Увеличить кол-во в строке", "Увеличить кол-во в строке", "Shift+Ins"},
        {"ActionDecKol", "Уменьшить кол-во в строке", "Уменьшить кол-во в строке", "Shift+Del"},
        {"ActionDefect", "Добавить в дефектуру", "", "Alt+F7"},
        {"ActionNal", "Нал", "Отпуск по наличному расчету", ""},
        {"ActionBeznal", "Бн", "Отпуск по безналичным чекам", "Alt+B, Alt+2"},
        {"ActionKredit", "Бк", "Отпуск по банковским картам", "Alt+P, Alt+3"},
        {"ActionSert", "Се", "Отпуск по сертификатам", ""},
        {"ActionDiskont", "Ди", "Отпуск осуществляется по дисконтной карте", "Ctrl+F12"},
        {"ActionDiskont1", "Ди1", "Дисконт накопительный", "Alt+N"},
        {"ActionPension", "Пн", "Отпуск осуществляется по пенсионному удостоверению", "Alt+F12, Alt+4"},
        {"ActionVip", "VIP", "Отпуск для VIP", "Alt+V, Alt+5"},
        {"ActionInsurance", "Ст.", "Отпуск по страховым полисам", "Alt+I, Alt+6"},
        {"ActionPreq", "Зак", "Отпуск по заказам", ""},
        {"ActionF11", "Полный список операций с кассой", "", ""},
        {"ActionReportKassa", "Полный отчет по кассе и регистры", "", "Ctrl+R"},
        {"ActionOpenDraw", "Открыть ящик", "", "Ctrl+D"},
        {"ActionInputSumma", "Ввести сумму", "", "Ctrl+I"},
        {"ActionOutputSumma", "Изъять сумму", "", "Ctrl+U"},
        {"ActionXReport", "X-отчет", "", "Ctrl+X"},
        {"ActionZReport", "Z-отчет", "", "Ctrl+Z"},
        {"ActionSectionsReport", "Отчет по секциям", "", "Ctrl+Y"},
        {"ActionUsersReport", "Отчет по кассирам", "", "Ctrl+W"},
        {"ActionSummaWithoutTovar", "Пробить чек на сумму", "", ""},
        {"ActionVozvratWithoutTovar", "Пробить Возврат на сумму", "", ""},
    };
    const QList<QAction *> &list = form->ActionList();
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(list.size(), int(std::size(rows)));
    for (int i = 0; i < list.size(); ++i) {
        const auto &r = rows[i];
        QAction *a = list[i];
        // Compared by position, so the order of the actions is part of what is checked and a new
        // action has to go into the table at its place.
        EXPECT_EQ(a->objectName(), QLatin1String(r.Name)) << i;
        EXPECT_EQ(a->text(), QString::fromUtf8(r.Caption)) << r.Name;
        // an action without a hint shows its caption as Qt's tool tip
        EXPECT_EQ(QString::fromUtf8(r.Hint).isEmpty() ? a->text() : a->toolTip(),
                  QString::fromUtf8(r.Hint).isEmpty() ? a->text() : QString::fromUtf8(r.Hint))
            << r.Name;
        // An action may have several keys; they are joined in their order, as in "Alt+B, Alt+2".
        QStringList keys;
        for (const QKeySequence &k : a->shortcuts())
            keys << k.toString();
        EXPECT_EQ(keys.join(u", "_s), QString::fromUtf8(r.Keys)) << r.Name;
    }

    // The shared keys belong to the earlier actions.
    int cancel = 0, reserv = 0, voz = 0, defect = 0;
    // Counters on the signals show which of two actions with the same key was really triggered.
    QObject::connect(form->Action(u"ActionCancel"_s), &QAction::triggered, [&] { ++cancel; });
    QObject::connect(form->Action(u"ActionReserv"_s), &QAction::triggered, [&] { ++reserv; });
    QObject::connect(form->Action(u"ActionDefect"_s), &QAction::triggered, [&] { ++defect; });
    // Alt+F3 stands in the table for both ActionCancel and ActionReserv; only the first of them
    // may fire.
    key(form->Grid(), Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(reserv, 0);
    // The returns register, once its window is known: today's return receipts.
    RegisterKnownForm(u"TInInvoicesListForm"_s, [](QWidget *) -> QWidget * {
        gTillJournal = new TillJournalStandIn;
        return gTillJournal;
    });
    // Whether an action is shown is worked out again here, now that the form of the returns list
    // is known.
    form->RefreshView();
    ASSERT_TRUE(form->Action(u"ActionJournalVoz"_s)->isVisible());
    // Only the returns list was registered, so the action for the list of sales receipts stays
    // hidden.
    EXPECT_FALSE(form->Action(u"ActionJournal"_s)->isVisible());
    QObject::connect(form->Action(u"ActionJournalVoz"_s), &QAction::triggered, [&] { ++voz; });
    // Alt+F7 is shared with ActionDefect in the same way, and again the earlier action gets it.
    key(form->Grid(), Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(voz, 1);
    EXPECT_EQ(defect, 0);
    ASSERT_TRUE(gTillJournal);
    const QString today = QString::number(std::floor(dt::Now()));
    // The period is today alone, the reasons are those of returns, and opening comes last, after
    // the presets. The list holds no storage or user filter.
    EXPECT_EQ(gTillJournal->Calls, (QStringList{u"period "_s + today + u".."_s + today, u"return"_s, u"open"_s}));
    delete gTillJournal;

    // The register functions by key while "Касса-доп." is enabled, and never while it is not.
    dev->Records.clear();
    // The key has to get as far as the device, so the check is on the recorded command and not on
    // the action.
    key(form->Grid(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(writes(), QStringList{u"X"_s});
    form->Desk().Register().SetCheckNotKassa(true);
    form->RefreshView();
    // The disabled button is the precondition of the next part: with it the keys below must do
    // nothing.
    ASSERT_FALSE(child<QToolButton>("CashAdvButton")->isEnabled());
    dev->Records.clear();
    port->Clear();
    // All eight keys of register functions that stand in the table with Ctrl and a letter of this
    // group. None may send a command, and none may even ask for confirmation.
    for (int k : {Qt::Key_D, Qt::Key_I, Qt::Key_U, Qt::Key_X, Qt::Key_Z, Qt::Key_Y, Qt::Key_W, Qt::Key_R})
        key(form->Grid(), k, Qt::ControlModifier);
    EXPECT_TRUE(writes().isEmpty()) << writes().join(u'|').toStdString();
    EXPECT_TRUE(port->Records(UiRecord::Confirm).isEmpty());
}

TEST_F(retail_till, FocusKeysRowsAndTheStatusLabel)
{
    open(false);
    TCashDesk &d = form->Desk();
    QLineEdit *sum = child<QLineEdit>("CurrencySum");
    TzvDBGrid *grid = form->Grid();
    // F12 to the received sum and back to the grid.
    key(grid, Qt::Key_F12);
    EXPECT_TRUE(sum->hasFocus());
    // Sent directly and not through key, which would set the focus itself and so spoil what is
    // being checked.
    QTest::keyClick(sum, Qt::Key_F12);
    EXPECT_TRUE(grid->hasFocus());
    // With the grid disabled (while "ЧЕК" runs) the focus stays.
    key(grid, Qt::Key_F12);
    // A disabled widget cannot take the focus, so the key must leave it in the sum field and not
    // lose it.
    grid->setEnabled(false);
    QTest::keyClick(sum, Qt::Key_F12);
    EXPECT_TRUE(sum->hasFocus());
    // Needed for the rest of the test, which sends its keys to the grid.
    grid->setEnabled(true);

    // Enter in the received sum: to the grid and a new row.
    QTest::keyClick(sum, Qt::Key_Return);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(d.Receipt().Table().State(), dsInsert);
    // Drops the row just begun, so that the barcodes below start from an empty receipt with
    // nothing half entered.
    d.Receipt().Table().Cancel();

    // Three different goods, hence three rows; the same code twice is not tried here.
    for (const char *code : {"4600000000017", "4600000000024", "4600000000031"})
        d.Rows().SetBarCode(QLatin1String(code));
    form->RefreshView();
    ASSERT_EQ(d.Receipt().Table().RecordCount(), 3);
    // Down in the middle moves; Down on the last row appends.
    d.Receipt().Table().First();
    key(grid, Qt::Key_Down);
    // Still browsing with three rows: the key only moved the cursor from the first row.
    EXPECT_EQ(d.Receipt().Table().State(), dsBrowse);
    EXPECT_EQ(d.Receipt().Table().RecordCount(), 3);
    d.Receipt().Table().Last();
    // The current row and the number of rows.
    EXPECT_EQ(form->StatusText(), u"3:3"_s);
    key(grid, Qt::Key_Down);
    EXPECT_EQ(d.Receipt().Table().State(), dsInsert);
    // a fourth row being inserted
    EXPECT_EQ(child<QLabel>("DBStatusLabel")->text(), u"*:3"_s);
    // An unposted row shows as a star and is not counted in the total. Cancelling it brings back
    // the last row and its number.
    d.Receipt().Table().Cancel();
    EXPECT_EQ(child<QLabel>("DBStatusLabel")->text(), u"3:3"_s);
}

TEST_F(retail_till, StorageSwitchOnlyForAnEmptyReceipt)
{
    open(false);
    TCashDesk &d = form->Desk();
    d.Rows().SetBarCode(u"4600000000017"_s);
    form->RefreshView();
    // Leaves only the refusal among the hints compared below.
    port->Clear();
    form->Action(u"ActionAltStorage"_s)->trigger();
    EXPECT_EQ(hints(), QStringList{u"Нельзя переключать склады, если в чеке набран товар.\rУдалите товары из чека."_s});
    // The refusal must not have changed the storage on the way.
    EXPECT_EQ(d.Receipt().CurrStorage(), St);

    form->Action(u"ActionCancel"_s)->trigger();
    // An empty receipt is the condition for switching; without it the action below would open no
    // dialog.
    ASSERT_TRUE(d.Receipt().Table().IsEmpty());
    // Prepared before the trigger, because the action waits in the modal dialog until this step
    // closes it.
    OnModal<TGetRosnStorageForm>([](TGetRosnStorageForm *f) {
        ASSERT_EQ(f->EditStorages->count(), 2);
        // Row 0 is the current storage and row 1 the additional one from the settings.
        EXPECT_EQ(f->EditStorages->currentRow(), 0);
        f->EditStorages->setCurrentRow(1);
        f->accept();
    });
    form->Action(u"ActionAltStorage"_s)->trigger();
    EXPECT_EQ(d.Receipt().CurrStorage(), St2);
    EXPECT_TRUE(form->windowTitle().endsWith(u"Склад: Аптека на Лесной"_s)) << form->windowTitle().toStdString();

    // Cancel gives back the storage it was given; an ID above 2^31 comes back whole.
    const qint64 big = (qint64(1) << 33) + 5;
    // 2^33 + 5 is 8 589 934 597; cut to 32 bits it would come back as 5.
    app->SetAdvStorages(QString::number(big));
    OnModal<TGetRosnStorageForm>([](TGetRosnStorageForm *f) { f->reject(); });
    // The argument is the current storage, and rejecting the dialog must return it unchanged.
    EXPECT_EQ(GetRosnStorage(St2), St2);
    OnModal<TGetRosnStorageForm>([](TGetRosnStorageForm *f) {
        f->EditStorages->setCurrentRow(1);
        f->accept();
    });
    // St is in row 0 and the large ID in row 1, the row chosen by the step above.
    EXPECT_EQ(GetRosnStorage(St), big);
}

TEST_F(retail_till, NewReceiptPhraseOnTheFirstKeyUp)
{
    QTemporaryDir sounds;
    const QString file = sounds.filePath(u"new.wav"_s);
    // Makes an empty file under that name and closes it at once. It need not be a real sound,
    // because the port only records the name.
    QFile(file).open(QIODevice::WriteOnly);
    MemDataSet t;
    CreateAudioFilesTable(t);
    t.Append();
    t.FieldByName(u"Type"_s)->SetAsString(u"PageNew"_s);
    t.FieldByName(u"FileName"_s)->SetAsString(file);
    t.Post();
    // The table has to be on disk under this name, and both settings below written, before the
    // till opens.
    t.SaveToFile(AudioFilesFileName());
    app->SetCheckNewSpeak(true);
    app->WriteBool(u"TCashForm"_s, u"CheckSpeak"_s, true);
    open(false);
    ASSERT_TRUE(child<QAction>("CheckSpeak")->isChecked());
    // Two key presses but one phrase: the first key released speaks it, and the second must not
    // repeat it.
    key(form->Grid(), Qt::Key_Left);
    key(form->Grid(), Qt::Key_Right);
    EXPECT_EQ(sound->Played, QStringList{file});
    // TearDown does not touch this setting, so it is switched off here.
    app->SetCheckNewSpeak(false);
}

TEST_F(retail_till, RegisterServiceWindowAndPictures)
{
    open(true);
    // "Функции ККМ": the counters of the register, one window.
    form->Action(u"ActionReportKassa"_s)->trigger();
    TCashUtilsForm *u = nullptr;
    // The service window is not a child of the till, so it is looked for among all top-level
    // windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TCashUtilsForm *>(w))
            u = f;
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->windowTitle(), u"Функции ККМ"_s);
    ASSERT_EQ(u->ListRegisters->topLevelItemCount(), 2);
    EXPECT_EQ(u->ListRegisters->topLevelItem(1)->text(1), u"320.50"_s);
    // Asking for the window again must give the open one, not a second one.
    EXPECT_EQ(CreateCashUtilsForm(), u);
    // The report action depends on the page in front: on this one it only gives a hint, while on
    // page 0 it does its work, which the picture then shows.
    u->PageStatistic->setCurrentIndex(1);
    port->Clear();
    u->ActionReport->trigger();
    EXPECT_EQ(hints(), QStringList{u"Under construction.."_s});
    u->PageStatistic->setCurrentIndex(0);
    u->ActionReport->trigger();
    u->resize(720, 420);
    EXPECT_TRUE(u->grab().save(TillShot(u"retail_cash_utils.png"_s)));

    // The till with a coloured receipt: an expired lot, a row of quantity 0, a price of a tenth
    // of a kopeck; the totals one size step up.
    TCashDesk &d = form->Desk();
    for (const char *code : {"4600000000017", "4600000000024", "4600000000031", "4600000000048"})
        d.Rows().SetBarCode(QLatin1String(code));
    // Each of the first three rows gets one peculiarity by edit and post before the cursor moves
    // on. The fourth row stays ordinary, for comparison in the picture.
    d.Receipt().Table().First();
    d.Receipt().Table().Edit();
    // Yesterday's date, so the lot counts as expired whatever day the test is run.
    d.Receipt().Table().FieldByName(u"SHELF_LIFE"_s)->SetValue(Variant::fromDateTime(std::floor(dt::Now()) - 1));
    d.Receipt().Table().Post();
    d.Receipt().Table().Next();
    d.Receipt().Table().Edit();
    d.Receipt().Table().FieldByName(u"QUANTITY"_s)->SetAsLargeInt(0);
    d.Receipt().Table().Post();
    d.Receipt().Table().Next();
    d.Receipt().Table().Edit();
    // 91.235 has a third decimal, that is, half a kopeck beyond 91.23.
    d.Receipt().Table().FieldByName(u"PRICE"_s)->SetAsCurrency(Currency::fromDouble(91.235));
    d.Receipt().Table().Post();
    form->SetIncPanelSummarySizes(form->IncPanelSummarySizes() + 2);
    child<QLineEdit>("CurrencySum")->setText(u"500"_s);
    form->RefreshView();
    for (const char *bar : {"ToolBarBtn", "ToolBarBtn1", "ToolBarButtons"})
        EXPECT_TRUE(child<QToolBar>(bar)->isVisible()) << bar;
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(TillShot(u"retail_cash_till.png"_s)));

    // "Рез.журн." opens the journal's window once.
    form->Action(u"ActionReserv"_s)->trigger();
    // The second trigger must find the window that the first one opened.
    form->Action(u"ActionReserv"_s)->trigger();
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows += qobject_cast<TSeeReservForm *>(w) != nullptr;
    EXPECT_EQ(windows, 1);
}

// The program's sound port loads a wave file and knows its length.
TEST_F(retail_till, MediaPortKnowsTheLengthOfAWave)
{
    QTemporaryDir d;
    const QString wav = d.filePath(u"one.wav"_s);
    // 8000 frames at 8000 per second make exactly one second of silence, mono with 16 bits. The
    // call waits for the script and gives its exit code, so a machine without python3 fails at the
    // next check.
    const int rc = QProcess::execute(u"python3"_s, {u"-c"_s, u"import wave\n"
                                                           "w = wave.open('%1', 'wb')\n"
                                                           "w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)\n"
                                                           "w.writeframes(b'\\x00\\x00' * 8000)\n"
                                                           "w.close()\n"_s.arg(wav)});
    ASSERT_EQ(rc, 0);
    TMediaSoundPort p;
    // Without an audio output the test goes on, as loading and the length are still checked.
    if (!TMediaSoundPort::HasAudioOutput())
        std::cout << "[ note ] no audio output on this machine: only the loading is checked\n";
    ASSERT_TRUE(p.Load(wav, 5000)) << p.ErrorString().toStdString();
    // The length is in milliseconds; 50 either way leaves room for the decoder's rounding.
    EXPECT_NEAR(double(p.Duration()), 1000.0, 50.0);
}

// The desk's report constants reach every report through the band engine; a report's own
// constant of the same name wins.
TEST_F(retail_till, ReportConstantsOfTheDesk)
{
    TQuickRep r;
    auto *title = r.Add<TQRBand>(u"Title"_s);
    title->BandType = rbTitle;
    title->Height = 24;
    title->Width = 700;
    const char *const names[] = {"CONSTDOPPARAMAGENT", "CONSTDOPPARAMDOPSTR", "CONSTDOPPARAMID_DOC", "CONSTDOPPARAMKTO",
                                 "CONSTDOPPARAMKOMU"};
    // Five fields side by side: steps of 130 with a width of 125 leave a gap of 5, and the last
    // one ends at 4 × 130 + 125 = 645, inside the band of 700.
    for (int i = 0; i < 5; ++i) {
        auto *e = r.Add<TQRExpr>(u"E"_s + QString::number(i), title);
        e->Expression = QLatin1String(names[i]);
        e->Left = i * 130;
        e->Width = 125;
        e->Height = 20;
    }
    BandEngineInput in;
    in.Report = &r;
    // Split at blanks and line ends, so the check does not depend on the spacing. Five constants
    // give six words, since "Код документа" is two.
    QStringList words = PrepareReport(in).PageText(0).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    EXPECT_EQ(words, (QStringList{u"Контрагент"_s, u"Доп.Строка"_s, u"Код"_s, u"документа"_s, u"Доп.Кто"_s, u"Доп.Кому"_s}));
    // The report is prepared again after the change, because the constants are taken over in
    // PrepareReport.
    in.Constants.SetConstant(u"CONSTDOPPARAMKTO"_s, u"'Иванов'"_s);
    EXPECT_TRUE(PrepareReport(in).PageText(0).contains(u"Иванов"_s));
}
