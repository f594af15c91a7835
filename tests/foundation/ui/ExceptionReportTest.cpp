/*
 * Checks what happens to an exception that escapes an event handler. NotifyGuarded catches it,
 * calls the installed hook, writes a log into the Errors folder and opens the report window, from
 * which a details window can be reached. Further tests cover a failing hook and log, a second
 * error during a report, silent cancellation, leaving the program, and script errors, which enter
 * through a call of their own. The program path, the hook and the main form are global, so they
 * are set for a test and reset after it. Window callbacks must be registered before the error is
 * raised, because the report blocks.
 */
#include "TestFiles.h"
#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "ExceptForm.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "GlobalExceptUnit.h"
#include "GlobalExceptionDetailsForm.h"
#include "zvControls.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "ModalHelper.h"

namespace {

class foundation_ExceptionReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetProcessFormatSettings(RussianFormatSettings());
        // The program path and the portable mark both point into the temporary folder, so that
        // logs land in the Errors folder below it, where errorFiles() looks.
        SetProgramFilePath(tmp.path() + QStringLiteral("/vexlager"));
        vex::test::MarkPortableFolder(tmp.path());
    }
    void TearDown() override
    {
        // The hooks capture local variables of a test by reference, so none may outlive its test.
        SetExceptionHook({});
        SetProgramFilePath(QString());
    }
    QStringList errorFiles() const
    {
        // A missing Errors folder simply gives an empty list.
        return QDir(tmp.path() + QStringLiteral("/Errors")).entryList(QDir::Files);
    }
    // A click on the button through the application's event delivery, guarded as the
    // program's application object guards it.
    static void clickThroughNotify(QPushButton *b)
    {
        const QPointF p(b->width() / 2.0, b->height() / 2.0);
        const QPointF g = b->mapToGlobal(p);
        QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        NotifyGuarded(b, [&] { return QApplication::instance()->notify(b, &press); });
        // Qt emits clicked on the release, so an exception from the slot arrives here. The guard
        // wraps the direct notify call to catch it before it leaves the event delivery.
        NotifyGuarded(b, [&] { return QApplication::instance()->notify(b, &release); });
    }
    QTemporaryDir tmp;
};

TEST_F(foundation_ExceptionReport, ButtonErrorWritesFileAndShowsDetails)
{
    QWidget form;
    form.setObjectName(QStringLiteral("DemoForm"));
    form.setWindowTitle(QStringLiteral("Демонстрация"));
    auto *button = new QPushButton(QStringLiteral("Пуск"), &form);
    button->setObjectName(QStringLiteral("Button1"));
    QObject::connect(button, &QPushButton::clicked, [] { throw EConvertError(QStringLiteral("x")); });
    form.show();

    bool hookRan = false, hookBeforeWindow = false;
    // The hook must be given the button, the object whose event was being delivered, as the
    // sender.
    SetExceptionHook([&](QObject *sender, const std::exception &) { hookRan = sender == button; });
    QString memo, labClass, labParent, labForm, labType, details;
    OnModal([&](QDialog *d) {
        // Copies the flag at the moment the window is up, so it is true only if the hook ran
        // before the window opened.
        hookBeforeWindow = hookRan;
        memo = d->findChild<QTextEdit *>(QStringLiteral("MemoMessage"))->toPlainText();
        // The inner callback is registered before BtnDetails is clicked, because that click opens
        // a second modal window and does not return until it is closed. The names tell the two
        // windows apart.
        OnModal(
            [&](QDialog *det) {
                labClass = det->findChild<QLabel *>(QStringLiteral("LabClass"))->text();
                labParent = det->findChild<QLabel *>(QStringLiteral("LabParent"))->text();
                labForm = det->findChild<QLabel *>(QStringLiteral("LabNameForm"))->text();
                labType = det->findChild<QLabel *>(QStringLiteral("LabTypExcept"))->text();
                details = det->findChild<QPlainTextEdit *>(QStringLiteral("MemoComment"))->toPlainText();
                det->reject();
            },
            QStringLiteral("GlobalExceptionDetailsForm"));
        Click(d, "BtnDetails");
        Click(d, "BtnContinue");
    }, QStringLiteral("ExceptForm"));
    clickThroughNotify(button);

    EXPECT_TRUE(hookBeforeWindow);
    EXPECT_EQ(memo, QStringLiteral("x"));
    // The sender appears as its class and object name, its parent's name in brackets, and the form
    // by its window title.
    EXPECT_EQ(labClass, QStringLiteral("QPushButton-объект: Button1"));
    EXPECT_EQ(labParent, QStringLiteral("(DemoForm)"));
    EXPECT_EQ(labForm, QStringLiteral("Демонстрация"));
    EXPECT_EQ(labType, QStringLiteral("EConvertError"));
    EXPECT_EQ(details.split(QLatin1Char('\n')).size(), 3); // moment, (no stack: a comment was made), empty

    const QStringList files = errorFiles();
    ASSERT_EQ(files.size(), 1);
    // The name has six zero-padded parts for date and time, then a last number of one to three
    // digits, as in err_2026_03_01_13_45_10_7.log.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^err_\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{1,3}\\.log$"))
                    .match(files[0])
                    .hasMatch())
        << files[0].toStdString();
    QFile f(tmp.path() + QStringLiteral("/Errors/") + files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read as raw bytes so that the Windows line ends stay visible. The text is in the ANSI code
    // page and is decoded before the comparison.
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\r\n"));
    const QStringList lines = Codepage::fromAnsi(bytes).split(QStringLiteral("\r\n"));
    // Stops before lines[3] is read if the log is too short: message, class, an empty line, then
    // the stack.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Ошибка: x"));
    EXPECT_EQ(lines[1], QStringLiteral("Класс ошибки: EConvertError"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_FALSE(lines[3].isEmpty());
    // Frames name their routines (the program exports its symbols).
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("NotifyGuarded("))) << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(foundation_ExceptionReport, WindowShownWhenFileCannotBeWrittenAndHookThrows)
{
    // A plain file takes the name Errors, so no folder can be created there and the log cannot be
    // written. The window must still appear.
    QFile blocker(tmp.path() + QStringLiteral("/Errors"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    int hookCalls = 0, windows = 0;
    SetExceptionHook([&](QObject *, const std::exception &) {
        ++hookCalls;
        // The hook counts its call and then fails, which must not keep the report from the user.
        throw EDatabaseError(QStringLiteral("hook"));
    });
    OnModal([&](QDialog *d) {
        ++windows;
        EXPECT_EQ(d->findChild<QTextEdit *>(QStringLiteral("MemoMessage"))->toPlainText(), QStringLiteral("y"));
        // An error raised while the report is up does not open a second report.
        NotifyGuarded(d, [] () -> bool { throw EConvertError(QStringLiteral("inner")); });
        Click(d, "BtnContinue");
    }, QStringLiteral("ExceptForm"));
    // The lambda only throws, so its return type has to be spelled out for the guard. There is no
    // receiver here, which the guard must accept.
    NotifyGuarded(nullptr, [] () -> bool { throw EConvertError(QStringLiteral("y")); });
    // The "inner" error went through the same guard, yet the hook count stays at 1: during a
    // report an error skips the hook as well as the window.
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(QFileInfo(tmp.path() + QStringLiteral("/Errors")).isFile());

    // The user's cancellation is silent.
    NotifyGuarded(nullptr, [] () -> bool { throw EAbort(QStringLiteral("stop")); });
    // No callback is waiting for a window at this point, and the unchanged count shows that the
    // hook was not called for EAbort.
    EXPECT_EQ(hookCalls, 1);
}

TEST_F(foundation_ExceptionReport, ExitClosesDocumentWindowsThenQuits)
{
    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    for (int i = 0; i < 3; ++i)
        area->addSubWindow(new QWidget)->show();
    SetMainForm(&main);
    main.show();
    ASSERT_EQ(area->subWindowList().size(), 3);
    // The -1 would remain if aboutToQuit were never sent, so it cannot be confused with the
    // expected 0.
    int childrenAtQuit = -1;
    // The application object outlives this test and the lambda refers to its locals, so the
    // connection is kept and cut after the loop ends.
    QMetaObject::Connection c = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
        childrenAtQuit = area->subWindowList().size();
    });
    OnModal([&](QDialog *d) { Click(d, "BtnExit"); }, QStringLiteral("ExceptForm"));
    // Quitting affects only a running event loop, so the error is raised from a timer that fires
    // once exec() has started.
    QTimer::singleShot(0, [] { NotifyGuarded(nullptr, [] () -> bool { throw EConvertError(QStringLiteral("z")); }); });
    QApplication::exec();
    QObject::disconnect(c);
    // The main window is a local object, so the global pointer to it is cleared before it is
    // destroyed.
    SetMainForm(nullptr);
    EXPECT_EQ(childrenAtQuit, 0);
}

TEST_F(foundation_ExceptionReport, ScriptErrorMode)
{
    TScriptErrorRec rec;
    rec.Message = QStringLiteral("Ожидалось выражение");
    // Line and column count from zero in the record and from one in the report: 2 and 6 appear as
    // 3 and 7.
    rec.Line = 2;
    rec.Column = 6;
    rec.UnitName = QStringLiteral("Отчёт.pas");
    rec.SourceLine = QStringLiteral("x := ;");
    QString caption, memo, comment, type, cls;
    bool exitEnabled = true;
    OnModal([&](QDialog *d) {
        auto *f = static_cast<TExceptForm *>(d);
        caption = f->windowTitle();
        memo = f->MemoMessage->toPlainText();
        comment = f->comment;
        // A script error must not offer to end the program, so the exit button is expected to be
        // disabled.
        exitEnabled = f->BtnExit->isEnabled();
        OnModal(
            [&](QDialog *det) {
                type = det->findChild<QLabel *>(QStringLiteral("LabTypExcept"))->text();
                cls = det->findChild<QLabel *>(QStringLiteral("LabClass"))->text();
                det->reject();
            },
            QStringLiteral("GlobalExceptionDetailsForm"));
        Click(d, "BtnDetails");
        d->reject();
    }, QStringLiteral("ExceptForm"));
    ShowScriptErrorReport(rec);
    EXPECT_EQ(caption, QStringLiteral("Ошибка в скрипте!"));
    EXPECT_TRUE(memo.startsWith(QStringLiteral("При выполнении скрипта произошла следующая ошибка:")));
    EXPECT_TRUE(memo.endsWith(rec.Message));
    EXPECT_EQ(comment, QStringLiteral("Строка: 3\r\nПозиция: 7\r\nx := ;"));
    EXPECT_FALSE(exitEnabled);
    // There is no exception class or sender here: the type label carries a fixed text and the
    // class label names the script's unit.
    EXPECT_EQ(type, QStringLiteral("Ошибка в скрипте"));
    EXPECT_EQ(cls, QStringLiteral("Отчёт.pas"));
}

TEST(foundation_ui, ExceptionCommentsByExactClass)
{
    const QString conv = ExceptionComment(QStringLiteral("EConvertError"), QStringLiteral("x"));
    EXPECT_TRUE(conv.startsWith(QStringLiteral("Ошибки типа EConvertError возникают")));
    const QString db = QStringLiteral("Ошибки типа EDatabaseError возникают при ошибках работы с базами данных. ");
    EXPECT_EQ(ExceptionComment(QStringLiteral("EDatabaseError"), QStringLiteral("table")), db);
    // The extra sentence depends on the message and ignores case: "Field Not Found" brings it,
    // "table" does not.
    EXPECT_EQ(ExceptionComment(QStringLiteral("EDatabaseError"), QStringLiteral("Field Not Found")),
              db + QStringLiteral("Данная ошибка указывает, что не найден необходимый объект (поле, таблица и т.д.). "));
    // The comment is chosen by the exact class name, so EFbError gets none even though its message
    // says "not found".
    EXPECT_TRUE(ExceptionComment(QStringLiteral("EFbError"), QStringLiteral("not found")).isEmpty());
    // A frame with a routine name keeps what stands in the round brackets. The second has only an
    // offset, +0x3c, and falls back to its address, [0x55bb].
    EXPECT_EQ(FormatStackFrames({QStringLiteral("bin/app(Foo::bar(int)+0x1a) [0x55aa]"),
                                 QStringLiteral("bin/app(+0x3c) [0x55bb]")}),
              (QStringList{QStringLiteral("Foo::bar(int)+0x1a"), QStringLiteral("[0x55bb]")}));
}

} // namespace
