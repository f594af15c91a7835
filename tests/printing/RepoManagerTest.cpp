#include "PrintingFixture.h"

#include "IniFile.h"
#include "MemDataSet.h"

#include <QProcess>

namespace {
const QString Group = QStringLiteral("Приходная накладная");

QString storeName(const QString &variant, const QString &ext, const QString &group = Group)
{
    return QStringLiteral("RepoEdit\\") + group + QLatin1Char('[') + variant + QLatin1Char(']') + ext;
}
} // namespace

// The fixture of both stores: three store files (one of another suffix) and two folder files.
class printing_Listing : public printing_Manager
{
protected:
    void fill()
    {
        useStore();
        storeFile(storeName(QStringLiteral("Основной"), QStringLiteral(".qrsa")), "a");
        storeFile(storeName(QStringLiteral("Вариант 2"), QStringLiteral(".FR3")), "b");
        storeFile(QStringLiteral("RepoEdit\\Приходная накладнаяVar2[Второй].qrsa"), "c");
        diskFile(Group + QStringLiteral("[Основной].qrsa"));
        diskFile(Group + QStringLiteral("[Копия].xls"));
    }
};

TEST_F(printing_Listing, BothStoresInTreeOrderAndTheChoiceRemembered)
{
    fill();
    TRepoManager m;
    m.GroupName = Group;
    TRepoExecuteResult r = m.Execute(0);
    EXPECT_EQ(r.status, TRepoExecuteResult::Cancelled);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, Group);
    EXPECT_EQ(nodes(shown[0]), (QStringList{QStringLiteral("Вариант 2/6/1"), QStringLiteral("Копия/7/0"),
                                            QStringLiteral("Основной/0/1"), QStringLiteral("Основной/0/0")}));
    EXPECT_EQ(shown[0].Printers.value(0), QStringLiteral("По умолчанию"));
    EXPECT_TRUE(backend->Calls.empty());

    // The suffix lists only its own variants.
    TRepoManager v;
    v.GroupName = Group;
    v.AdvancedName = QStringLiteral("Var2");
    v.Execute(0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(nodes(shown[1]), QStringList{QStringLiteral("Второй/0/1")});
}

TEST_F(printing_Listing, RememberedVariantPreselectedAndWrittenBackAfterCancel)
{
    fill();
    writeReportsIni(QStringLiteral("[current]\nПриходная накладная=Копия\nПриходная накладная.ext=.XLS\n"));
    TRepoManager m;
    m.GroupName = Group;
    m.Execute(0);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(shown[0].SelectedNode(), nullptr);
    EXPECT_EQ(shown[0].SelectedNode()->Text, QStringLiteral("Копия"));

    IniFile ini(ReportsIniFileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("current"), Group, {}), QStringLiteral("Копия"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("current"), Group + QStringLiteral(".ext"), {}), QStringLiteral(".XLS"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("current"), Group + QStringLiteral("_count"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("current"), Group + QStringLiteral("_printer"), {}), QStringLiteral("По умолчанию"));

    // Read back by another program: Windows-1251 with CR LF.
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("cp1251"), QStringLiteral("-t"),
                                          QStringLiteral("utf-8"), ReportsIniFileName()});
    ASSERT_TRUE(iconv.waitForFinished());
    const QString text = QString::fromUtf8(iconv.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Приходная накладная_printer=По умолчанию\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Приходная накладная=Копия\r\n")));
}

// The first variant of the tree order when the requested one is missing; store and folder
// variants handed over by store name and by absolute path.
TEST_F(printing_Listing, DirectModesHandTheChosenVariantOver)
{
    useStore();
    diskFile(Group + QStringLiteral("[Основной].qrsa"));
    diskFile(Group + QStringLiteral("[Копия].qrsa"));
    {
        TRepoManager m;
        m.GroupName = Group;
        m.CurrentReportName = QStringLiteral("Нет такого");
        EXPECT_EQ(m.Execute(1).status, TRepoExecuteResult::Done);
        ASSERT_EQ(backend->Calls.size(), 1u);
        EXPECT_EQ(backend->Calls[0].r.VariantName, QStringLiteral("Копия"));
        EXPECT_EQ(backend->Calls[0].r.Action, TReportAction::Print);
        EXPECT_EQ(backend->Calls[0].r.RepoButton, 1);
    }
    storeFile(storeName(QStringLiteral("Склад"), QStringLiteral(".qrsa")), "s");
    diskFile(Group + QStringLiteral("[Диск].qrsa"));
    struct Case { QString variant; QString file; bool inStore; };
    for (const Case &c : {Case{QStringLiteral("Склад"), storeName(QStringLiteral("Склад"), QStringLiteral(".qrsa")), true},
                          Case{QStringLiteral("Диск"), GetRepoEditDir() + Group + QStringLiteral("[Диск].qrsa"), false}}) {
        backend->Calls.clear();
        TRepoManager m;
        m.GroupName = Group;
        m.CurrentReportName = c.variant;
        EXPECT_EQ(m.Execute(2).status, TRepoExecuteResult::Done);
        ASSERT_EQ(backend->Calls.size(), 1u) << c.variant.toStdString();
        EXPECT_EQ(backend->Calls[0].r.VariantFileName, c.file);
        EXPECT_EQ(backend->Calls[0].r.IsDBFile, c.inStore);
        EXPECT_EQ(backend->Calls[0].r.Action, TReportAction::Preview);
    }
}

TEST_F(printing_Manager, DirectModesRefuseAndFail)
{
    useStore();
    storeFile(storeName(QStringLiteral("Форма"), QStringLiteral(".qrsa")), "q");
    storeFile(QStringLiteral("RepoEdit\\Счет[Быстрый].FR3"), "f");
    storeFile(QStringLiteral("RepoEdit\\Счет[Таблица].XLS"), "x");

    struct Case
    {
        const char *title;
        QString group, variant;
        int mode;
        TRepoExecuteResult::Status status;
        QString warning, error, message;
        bool groupKeyWritten, countWritten;
    };
    const Case cases[] = {
        {"no variant", QStringLiteral("Пустая группа"), {}, 1, TRepoExecuteResult::Refused,
         QStringLiteral("Нет вариантов печатных форм"), {}, {}, false, true},
        {"export of a layout", Group, QStringLiteral("Форма"), 5, TRepoExecuteResult::Refused,
         QStringLiteral("Экспорт доступен для отчетов-таблиц"), {}, {}, true, true},
        {"FastReport", QStringLiteral("Счет"), QStringLiteral("Быстрый"), 1, TRepoExecuteResult::Failed, {}, {},
         QStringLiteral("Ошибка: Не поддерживается в этой версии: отчеты FastReport (.FR3)"), false, false},
        {"spreadsheet", QStringLiteral("Счет"), QStringLiteral("Таблица"), 1, TRepoExecuteResult::Failed, {}, {},
         QStringLiteral("Ошибка: Не поддерживается в этой версии: шаблоны XLS"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        ui->Clear();
        backend->Calls.clear();
        QFile::remove(ReportsIniFileName());
        TRepoManager m;
        m.GroupName = c.group;
        m.CurrentReportName = c.variant;
        TRepoExecuteResult r = m.Execute(c.mode);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(alerts(mtWarning), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_TRUE(backend->Calls.empty());
        IniFile ini(ReportsIniFileName());
        EXPECT_EQ(ini.ValueExists(QStringLiteral("current"), c.group), c.groupKeyWritten);
        EXPECT_EQ(ini.ValueExists(QStringLiteral("current"), c.group + QStringLiteral("_count")), c.countWritten);
        EXPECT_EQ(ini.ValueExists(QStringLiteral("current"), c.group + QStringLiteral("_printer")), c.countWritten);
        EXPECT_FALSE(r.Text.isEmpty());
    }
}

TEST_F(printing_Manager, GroupFromTheOwnerAndSwitchedOffPrinting)
{
    TInInvoiceForm form;
    {
        TRepoManager m(&form);
        m.Execute(0);
        EXPECT_EQ(m.GroupName, QStringLiteral("TInInvoiceForm"));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Caption, QStringLiteral("TInInvoiceForm"));
    }
    {
        TRepoManager m;
        EXPECT_EQ(m.Execute(0).status, TRepoExecuteResult::Failed);
        EXPECT_EQ(alerts(mtError), QStringList{QStringLiteral("Не указано имя отчета")});
    }
    ui->Clear();
    SetPrintSwitchesFromPolicy([](const QString &key) { return key != QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ"); });
    EXPECT_FALSE(PrintingEnabled());
    EXPECT_TRUE(ReportEditingEnabled());
    QFile::remove(ReportsIniFileName());
    TRepoManager m;
    m.GroupName = Group;
    EXPECT_EQ(m.Execute(1).status, TRepoExecuteResult::Refused);
    EXPECT_EQ(alerts(mtError), QStringList{QStringLiteral("Модули печати отключены!")});
    EXPECT_FALSE(QFile::exists(ReportsIniFileName()));
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(printing_Manager, CopiesFromTheManagerOrTheRememberedCount)
{
    diskFile(Group + QStringLiteral("[Основной].qrsa"));
    writeReportsIni(QStringLiteral("[current]\nПриходная накладная_count=2\n"));
    MemDataSet ds;
    for (int copies : {0, 3}) {
        backend->Calls.clear();
        TRepoManager m;
        m.GroupName = Group;
        m.Copies = copies;
        m.SetDataSet(&ds);
        m.SetVariable(QStringLiteral("VarSort"), Variant(QStringLiteral("Сортировка")));
        m.Execute(1);
        ASSERT_EQ(backend->Calls.size(), 1u);
        EXPECT_EQ(backend->Calls[0].r.Copies, copies == 0 ? 2 : 3);
        EXPECT_TRUE(backend->Calls[0].masterDisabled);
        EXPECT_EQ(backend->Calls[0].vars, QStringList{QStringLiteral("VarSort= ")});
        EXPECT_FALSE(ds.ControlsDisabled());
        IniFile ini(ReportsIniFileName());
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("current"), Group + QStringLiteral("_count"), 0), 2);
    }
    // A back end that fails: the error box, the controls enabled again.
    backend->Throw = true;
    TRepoManager m;
    m.GroupName = Group;
    m.SetDataSet(&ds);
    EXPECT_EQ(m.Execute(2).status, TRepoExecuteResult::Failed);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Ошибка: Сбой печати")});
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(printing_Manager, DialogCodesRouteAndWarningsShowTheDialogAgain)
{
    diskFile(Group + QStringLiteral("[Основной].qrsa"));
    // Export of a layout: the warning ends the call; the dialog codes otherwise reach the back end.
    struct Case { int code; int calls; TReportAction action; int button; };
    for (const Case &c : {Case{203, 0, TReportAction::Export, 0}, Case{202, 1, TReportAction::Preview, 2},
                          Case{201, 1, TReportAction::Print, 1}, Case{210, 1, TReportAction::Convert, 10},
                          Case{250, 1, TReportAction::Design, 3}}) {
        SCOPED_TRACE(c.code);
        backend->Calls.clear();
        shown.clear();
        answers.push_back({c.code, {}});
        TRepoManager m;
        m.GroupName = Group;
        m.Execute(0);
        ASSERT_EQ(int(backend->Calls.size()), c.calls);
        if (c.calls) {
            EXPECT_EQ(backend->Calls[0].r.Action, c.action);
            EXPECT_EQ(backend->Calls[0].r.RepoButton, c.button);
        }
        if (c.code == 210) {
            EXPECT_EQ(backend->Calls[0].r.ConvertToName, GetRepoEditDir() + Group + QStringLiteral("[Основной].FR3"));
        }
        if (c.code == 250) {
            EXPECT_EQ(backend->Calls[0].r.VariantName, QStringLiteral("- Вариант по умолчанию -"));
        }
    }
    // No variants: the warning and the dialog again, until cancelled.
    shown.clear();
    ui->Clear();
    answers.push_back({201, {}});
    answers.push_back({2, {}});
    TRepoManager e;
    e.GroupName = QStringLiteral("Пусто");
    EXPECT_EQ(e.Execute(0).status, TRepoExecuteResult::Cancelled);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(alerts(mtWarning), QStringList{QStringLiteral("Нет вариантов печатных форм")});
}

TEST_F(printing_Manager, BuiltInVariantOfAFormClass)
{
    RegisterQRFormClass(QStringLiteral("TInvoiceReport"), [] { return QByteArray("layout"); });
    TRepoManager m;
    m.GroupName = Group;
    m.QRFormClass = QStringLiteral("TInvoiceReport");
    EXPECT_EQ(m.GetReportFileName(rtQR, QStringLiteral("A"), false), QStringLiteral("TInvoiceReport[A].qrsa"));
    EXPECT_EQ(m.GetReportFileName(rtFR, QStringLiteral("A"), false), Group + QStringLiteral("[A].FR3"));
    m.Execute(1);
    ASSERT_EQ(backend->Calls.size(), 1u);
    EXPECT_EQ(backend->Calls[0].r.VariantName, QStringLiteral("- Вариант по умолчанию -"));
    EXPECT_EQ(backend->Calls[0].r.QRFormClass, QStringLiteral("TInvoiceReport"));
    EXPECT_EQ(backend->Calls[0].r.ReportName, QStringLiteral("TInvoiceReport"));
    EXPECT_TRUE(FindQRFormClass(QStringLiteral("TInvoiceReport")));
    RegisterQRFormClass(QStringLiteral("TInvoiceReport"), nullptr);
}

TEST_F(printing_Manager, FileNamesOfVariants)
{
    TRepoManager m;
    struct Split { QString file, group, variant; TReportTypes type; };
    for (const Split &s : {Split{QStringLiteral("/tmp/x/Анкета[Вариант 2].FR3"), QStringLiteral("Анкета"), QStringLiteral("Вариант 2"), rtFR},
                           Split{QStringLiteral("Анкета.FR3"), QStringLiteral("Анкета.FR3"), QString(), rtFR},
                           Split{QStringLiteral("RepoEdit\\Анкета[Б].qrsa"), QStringLiteral("Анкета"), QStringLiteral("Б"), rtQR},
                           Split{QStringLiteral("Анкета[Без конца.xls"), QStringLiteral("Анкета"), QStringLiteral("Без конца.xls"), rtXLS}}) {
        m.SetReportFileName(s.file);
        EXPECT_EQ(m.GroupName, s.group) << s.file.toStdString();
        EXPECT_EQ(m.CurrentReportName, s.variant) << s.file.toStdString();
        EXPECT_EQ(m.CurrentReportType, s.type) << s.file.toStdString();
    }
    m.GroupName = Group;
    m.CurrentReportName = QStringLiteral("Текущий");
    EXPECT_EQ(m.GetReportFileName(rtFR, QStringLiteral("Вариант 2"), true, true),
              QStringLiteral("RepoEdit\\Приходная накладная[Вариант 2].FR3"));
    EXPECT_EQ(m.GetReportFileName(rtQR, {}, false), QStringLiteral("Приходная накладная[Текущий].qrsa"));
    EXPECT_EQ(m.GetReportFileName(rtQRTMPL, {}, false), QStringLiteral("Приходная накладная.dfm"));
    EXPECT_EQ(m.GetReportFileName(rtNone, {}, false), QStringLiteral("Приходная накладная[Текущий]"));
    m.AdvancedName = QStringLiteral("Var2");
    EXPECT_EQ(m.GetReportFileName(rtXLS, {}, true), GetRepoEditDir() + QStringLiteral("Приходная накладнаяVar2[Текущий].XLS"));
    EXPECT_TRUE(GetRepoEditDir().startsWith(GetAppLocalDataFolder()));

    SetReportSharedDir(tmpPath(QStringLiteral("shared")));
    EXPECT_EQ(GetRepoEditDir(), tmpPath(QStringLiteral("shared/RepoEdit/")));
    EXPECT_TRUE(QDir(tmpPath(QStringLiteral("shared/RepoEdit"))).exists());
    SetReportSharedDir(QString());

    // SetVariable adds one line and keeps its text; AddDataset keeps no duplicates.
    m.VarList().Add(QStringLiteral("VarFilter='Фильтр'"));
    m.SetVariable(QStringLiteral("VarFilter"), Variant(1));
    m.SetVariable(QStringLiteral("VarFilter"), Variant(2));
    m.SetVariable(QStringLiteral("VarNew"), Variant(3));
    EXPECT_EQ(m.VarList().toQStringList(), (QStringList{QStringLiteral("VarFilter='Фильтр'"), QStringLiteral("VarNew= ")}));
    EXPECT_EQ(std::dynamic_pointer_cast<TVarListObject>(m.VarList().Objects(0))->Value.toInt(), 2);
    MemDataSet a, b;
    EXPECT_EQ(m.AddDataset(&a), 0);
    EXPECT_EQ(m.AddDataset(&b), 1);
    EXPECT_EQ(m.AddDataset(&a), 0);
}

TEST_F(printing_Manager, DataSetsGoingAwayAreCleared)
{
    TRepoManager m;
    {
        MemDataSet ds;
        m.SetDataSet(&ds);
        m.SetSubDataSet(&ds);
        m.AddDataset(&ds);
    }
    EXPECT_EQ(m.DataSet(), nullptr);
    EXPECT_EQ(m.SubDataSet(), nullptr);
    EXPECT_EQ(m.AdvDatasets().at(0), nullptr);
    // The manager going first leaves the data set without a dangling observer.
    MemDataSet ds;
    {
        TRepoManager n;
        n.SetDataSet(&ds);
    }
}

TEST_F(printing_Manager, NamesOutsideTheLayoutFolderRefused)
{
    const QString parent = QFileInfo(GetRepoEditDir() + QStringLiteral("..")).canonicalFilePath();
    auto listing = [&] {
        QStringList all;
        for (const QString &d : {parent, QFileInfo(parent + QStringLiteral("/..")).canonicalFilePath()})
            all << QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        return all;
    };
    diskFile(Group + QStringLiteral("[Основной].qrsa"));
    const QStringList before = listing();
    for (const QString &g : {QStringLiteral("..\\x"), QStringLiteral("a/b"), QStringLiteral("c:d"), QStringLiteral("../x")}) {
        ui->Clear();
        TRepoManager m;
        m.GroupName = g;
        EXPECT_EQ(m.Execute(1).status, TRepoExecuteResult::Failed) << g.toStdString();
        EXPECT_EQ(messages(), QStringList{QStringLiteral("Ошибка: Недопустимые символы в имени файла")});
    }
    // A copy named out of the folder.
    TRepoManager m;
    m.GroupName = Group;
    TPrintManagerState state;
    state.Nodes = m.ListVariants();
    state.Selected = 0;
    ui->Clear();
    EXPECT_FALSE(m.CopyVariant(state, QStringLiteral("..\\..\\x")));
    EXPECT_FALSE(m.CopyVariant(state, QStringLiteral("../../x")));
    EXPECT_EQ(alerts(mtWarning), (QStringList{QStringLiteral("Недопустимые символы в имени файла"),
                                              QStringLiteral("Недопустимые символы в имени файла")}));
    EXPECT_EQ(state.Nodes.size(), 1u);
    EXPECT_EQ(listing(), before);
}
