// Russian everywhere: Qt's own texts (the file dialog, a line edit's context menu) come from the
// translations loaded at start-up, the main window's menus show no hot-key "&" literally, and a
// date that is not set shows empty in a grid and in a date box.
#include "MainWindowFixture.h"

#include "DataSource.h"
#include "DM.h"
#include "Startup.h"
#include "DateEdit.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// A caption as a menu or a button shows it: "&x" is x underlined, "&&" a literal "&", and what
// follows a tab is the short cut.
QString shownText(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    return text.replace(QRegularExpression(u"&(.)"_s), u"\\1"_s);
}

void collectMenu(QMenu *menu, QList<QAction *> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        out << a;
        if (a->menu())
            collectMenu(a->menu(), out);
    }
}
} // namespace

// The texts come from the program's own start-up: the test runs again in a process of its own
// whose test main installs no translations (VEX_TEST_NO_TRANSLATOR), and there the start-up
// routine of the program runs first (a batch run without a database, which ends at its login).
// VEX_RUSSIAN_TEXTS_PLANT, for the test's own planted-fault run: the child leaves the start-up
// out, and the test must fail.
TEST(shell_RussianTexts, QtDialogsAndContextMenusSpeakRussian)
{
    if (qEnvironmentVariableIsEmpty("VEX_TEST_NO_TRANSLATOR")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VEX_TEST_NO_TRANSLATOR"_s, u"1"_s);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=shell_RussianTexts.QtDialogsAndContextMenusSpeakRussian"_s});
        ASSERT_TRUE(child.waitForStarted(10000));
        if (!child.waitForFinished(120000)) {
            child.kill();
            child.waitForFinished();
            FAIL() << "the test's own process did not end";
        }
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(u"[  PASSED  ] 1 test."_s)) << out.toStdString();
        return;
    }
    if (qEnvironmentVariableIsEmpty("VEX_RUSSIAN_TEXTS_PLANT")) {
        const QStringList args{u"vexlager"_s, u"-EXIT"_s};
        TDM dm;
        StartupServices services = ProgramStartupServices(&dm, args);
        Startup startup(args, services);
        startup.Run();
    }

    // The save dialog as the program opens it (its own widgets, not the desktop's).
    QFileDialog dlg(nullptr, u"Сохранить в файле"_s, QString(), u"Текстовые файлы (*.txt)"_s);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    QStringList buttons;
    QTimer::singleShot(0, &dlg, [&] {
        for (QPushButton *b : dlg.findChild<QDialogButtonBox *>()->findChildren<QPushButton *>())
            buttons << shownText(b->text());
        dlg.reject();
    });
    dlg.exec();
    EXPECT_TRUE(buttons.contains(u"Сохранить"_s)) << buttons.join(u", "_s).toStdString();
    EXPECT_TRUE(buttons.contains(u"Отмена"_s)) << buttons.join(u", "_s).toStdString();

    QLineEdit edit(u"текст"_s);
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << shownText(a->text());
    for (const QString &expected : {u"Копировать"_s, u"Вставить"_s, u"Вырезать"_s, u"Удалить"_s})
        EXPECT_TRUE(items.contains(expected)) << expected.toStdString() << ": " << items.join(u", "_s).toStdString();
}

TEST(shell_RussianTexts, ADateNotSetShowsEmpty)
{
    const FormatSettings saved = GetFormatSettings();
    SetProcessFormatSettings(RussianFormatSettings());
    struct Restore
    {
        const FormatSettings &fs;
        ~Restore() { SetProcessFormatSettings(fs); }
    } restore{saved};
    MemDataSet ds;
    ds.GetFieldDefs().Add(u"D"_s, ftDate);
    ds.GetFieldDefs().Add(u"DT"_s, ftDateTime);
    ds.CreateDataSet();
    const DateTime day = dt::EncodeDate(2024, 3, 5);
    const struct
    {
        const char *what;
        Variant value;
        const char *date, *dateTime;
    } rows[] = {{"null", Variant::null(), "", ""},
                {"day zero", Variant::fromDateTime(0), "", ""},
                {"a day", Variant::fromDateTime(day + 0.5), "05.03.2024", "05.03.2024 12:00:00"}};
    for (const auto &r : rows) {
        ds.Append();
        ds.FieldByName(u"D"_s)->SetValue(r.value);
        ds.FieldByName(u"DT"_s)->SetValue(r.value);
        ds.Post();
    }
    DataSource source;
    source.SetDataSet(&ds);
    TzvDBGrid grid;
    grid.SetDataSource(&source);
    grid.resize(600, 200);
    grid.show();
    QApplication::processEvents();
    auto column = [&grid](const QString &field) {
        for (int i = 0; i < grid.Columns().Count(); ++i)
            if (grid.Columns()[i]->FieldName() == field)
                return i;
        return -1;
    };
    const int dCol = column(u"D"_s), dtCol = column(u"DT"_s);
    ASSERT_GE(dCol, 0);
    ASSERT_GE(dtCol, 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].what);
        // What the grid paints in the cell.
        EXPECT_EQ(grid.model()->data(grid.model()->index(i, dCol)).toString(), QString::fromUtf8(rows[i].date));
        EXPECT_EQ(grid.model()->data(grid.model()->index(i, dtCol)).toString(), QString::fromUtf8(rows[i].dateTime));
    }

    DateEdit box;
    box.SetDate(0);
    EXPECT_EQ(box.text().trimmed(), QString());
    EXPECT_EQ(box.Date(), 0);
    box.SetDate(day);
    EXPECT_EQ(box.text(), u"05.03.2024"_s);
}

TEST_F(shell_MainWindow, NoMenuCaptionShowsAHotKeyAmpersand)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    TMainVexlagerForm form;
    QList<QAction *> all;
    for (QAction *top : form.menuBar()->actions()) {
        all << top;
        if (top->menu())
            collectMenu(top->menu(), all);
    }
    ASSERT_GT(all.size(), 50);
    bool exitSeen = false;
    for (QAction *a : all) {
        SCOPED_TRACE(a->objectName().toStdString() + " " + a->text().toStdString());
        EXPECT_FALSE(shownText(a->text()).contains(QLatin1Char('&')));
        // The status bar shows the hint as it is.
        EXPECT_FALSE(a->statusTip().contains(QLatin1Char('&')));
        if (a->objectName() == u"ActionExit"_s) {
            exitSeen = true;
            EXPECT_EQ(shownText(a->text()), u"Выход"_s);
            EXPECT_EQ(a->statusTip(), u"Выход"_s);
        }
    }
    EXPECT_TRUE(exitSeen);
}
