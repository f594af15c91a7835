// The dialog module through the program's script host over the recording user-interface port:
// the alerts' defaults by kind and their handles, a refresh that reuses the open alert, the
// confirm's results, prompts that write their var parameters back, and the folder choosers.
#include "FsFuncUnit.h"
#include "MyFastScript.h"
#include "RecordingUiPort.h"
#include "ScriptNames.h"
#include "ScriptRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives the dialog functions from script text and checks both ends of each call. A test queues
// the user's answers on port, runs one script through run, then compares the script's result
// string with the records the port kept. Answers must be queued before the script starts, in the
// order its dialogs will ask for them.
class scripting_MyDialogs : public RecordingScriptFixture
{
protected:
    // The script assigns r without declaring it, so r has to be set on the host before the text
    // runs. Each call builds its own host, so no script variable carries over to the next.
    QString run(const QString &body)
    {
        TMyFastScript host;
        host.SetVariable(QStringLiteral("r"), QStringLiteral("String"), Variant(QString()));
        RunScriptText(host, body);
        return host.GetVariable(QStringLiteral("r")).toString();
    }
};

} // namespace

TEST_F(scripting_MyDialogs, AlertsTakeTheirKindsDefaultsAndReturnHandles)
{
    // r is built before PrepareHintI, so HintsCount covers the two created alerts: "11" is a > 0
    // and b <> a, "1" is the refresh returning a's handle, "2" is the count, which the refresh did
    // not raise.
    const QString r = run(QStringLiteral(
        "var a, b, c: Variant;\n"
        "begin\n"
        "  a := CreateHintW('w');\n"
        "  b := CreateHintE('e', '', -1, 'cmd');\n"
        "  c := RefreshHint('again', 'Новое', 5);\n"
        "  r := IntToStr(Ord(a > 0)) + IntToStr(Ord(b <> a)) + ' ' + IntToStr(Ord(c = a)) + ' ' + IntToStr(HintsCount);\n"
        "  PrepareHintI('prepared');\n"
        "end."));
    EXPECT_EQ(r, QStringLiteral("11 1 2"));
    // Three records come from the two creates and the prepare; the refresh adds none. The size is
    // asserted because the loop below indexes the list.
    const QList<UiRecord> prepared = port->Records(UiRecord::PrepareHint);
    ASSERT_EQ(prepared.size(), 3);
    struct Case { TMsgDlgType type; const char *header; int sec; const char *command; };
    // Rows follow the order of the calls. The error alert passes '' and -1 yet is expected with
    // its kind's header and 600 seconds, so both stand for "use the default". The information kind
    // defaults to an empty header.
    const Case cases[] = {{mtWarning, "Внимание", 60, ""}, {mtError, "Ошибка", 600, "cmd"}, {mtInformation, "", 10, ""}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prepared[i].HintType, cases[i].type);
        EXPECT_EQ(prepared[i].Header, QString::fromUtf8(cases[i].header));
        EXPECT_EQ(prepared[i].Sec, cases[i].sec);
        EXPECT_EQ(prepared[i].CommandLine, QString::fromUtf8(cases[i].command));
    }
    // two shown, the prepared one not; the refresh changed the first alert
    EXPECT_EQ(port->Records(UiRecord::ShowHint).size(), 2);
    // The refreshed alert keeps its place ahead of the one opened after it.
    const QList<HintSpec> open = port->OpenHints();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0].Msg, QStringLiteral("again"));
    EXPECT_EQ(open[0].Header, QStringLiteral("Новое"));
}

TEST_F(scripting_MyDialogs, ConfirmMessagesAndPromptsWriteBack)
{
    port->PushAnswer(5);
    port->PushAnswer(2);
    // The first number is the dialog's result, 1 for accepted; the next two are the dates handed
    // back. 45000 ends up in d, and the pair below in d1 and d2.
    port->PushAnswer(UiAnswer{1, 45000, 0, {}});
    port->PushAnswer(UiAnswer{1, 45001, 45031, {}});
    // A declined prompt that still carries text: s must stay 'before', and the accepted prompt
    // after it then sets 'typed'.
    port->PushAnswer(UiAnswer{0, 0, 0, QStringLiteral("ignored")});
    port->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("typed")});
    const QString r = run(QStringLiteral(
        "var d, d1, d2: TDateTime; s: string; a, b, c, e: Boolean; k1, k2: Integer;\n"
        "begin\n"
        "  k1 := GetConfirm('Удалить?', 'Пропустить');\n"
        "  k2 := GetConfirm('Удалить?');\n"
        "  d := 0; a := QueryDate(d);\n"
        "  b := QueryDateInterval(d1, d2, 'Период', 'Даты');\n"
        "  s := 'before'; c := QueryString(s, 'Имя');\n"
        "  e := QueryString(s, 'Имя', True);\n"
        "  zvMessage('Текст', 'Заголовок');\n"
        "  zvMessageError('Плохо');\n"
        "  r := Format('%d %d %d%d%d%d ', [k1, k2, Ord(a), Ord(b), Ord(c), Ord(e)]) + FloatToStr(d) + ' ' + FloatToStr(d1)\n"
        "       + ' ' + FloatToStr(d2) + ' ' + s;\n"
        "end."));
    // 5 and 2 are the confirm answers passed through unchanged; 1101 shows only the third prompt
    // as False.
    EXPECT_EQ(r, QStringLiteral("5 2 1101 45000 45001 45031 typed"));
    const QList<UiRecord> confirms = port->Records(UiRecord::Confirm);
    ASSERT_EQ(confirms.size(), 2);
    EXPECT_EQ(confirms[0].Confirm_.IgnoreText, QStringLiteral("Пропустить"));
    EXPECT_TRUE(confirms[1].Confirm_.IgnoreText.isEmpty());
    const QList<UiRecord> queries = port->Records(UiRecord::Query);
    ASSERT_EQ(queries.size(), 4);
    EXPECT_EQ(queries[0].Query_.Kind, TQueryKind::Date);
    EXPECT_EQ(queries[1].Caption, QStringLiteral("Период"));
    // The prompt opens with the value the var parameter held before the call.
    EXPECT_EQ(queries[2].Query_.Text, QStringLiteral("before"));
    EXPECT_TRUE(queries[3].Query_.CheckNotEmpty);
    const QList<UiRecord> messages = port->Records(UiRecord::Message);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].Caption, QStringLiteral("Заголовок"));
    EXPECT_EQ(messages[1].MessageKind, TMessageKind::Error);
    // The script gave zvMessageError no caption, so this one is its default.
    EXPECT_EQ(messages[1].Caption, QStringLiteral("Ошибка"));
}

TEST_F(scripting_MyDialogs, FolderChoosers)
{
    QTemporaryDir dir;
    // Neither level exists yet, so creating this folder means creating its parent too.
    const QString made = dir.filePath(QStringLiteral("new/deeper"));
    port->PushAnswer(UiAnswer{1, 0, 0, dir.path()});
    // The second chooser is cancelled, so d2 must keep '/kept'.
    port->PushAnswer(UiAnswer{0, 0, 0, {}});
    port->PushAnswer(UiAnswer{1, 0, 0, made});
    // This folder is missing as well, but here the chooser asks before creating it, which takes
    // the extra answer queued next.
    port->PushAnswer(UiAnswer{1, 0, 0, dir.filePath(QStringLiteral("asked"))});
    port->PushAnswer(2); // the confirm of the last one: no
    const QString r = run(QStringLiteral(
        "var a, b, c, e: Boolean; d1, d2, d3: string;\n"
        "begin\n"
        "  d1 := '/start'; a := SelectDirectory('Выберите', '/root', d1);\n"
        "  d2 := '/kept'; b := SelectDirectory('Выберите', '', d2);\n"
        "  d3 := ''; c := SelectDirectory1(d3, False, True, False);\n"
        "  e := SelectDirectory1(d3, True, True, True);\n"
        "  r := Format('%d%d%d%d|%s|%s|%s', [Ord(a), Ord(b), Ord(c), Ord(e), d1, d2, d3]);\n"
        "end."));
    // In 1010 the second and fourth choosers fail, yet d3 still receives the path of the refused
    // folder. Both paths are filled in by one arg call, so a percent sign in the first cannot be
    // taken for a marker.
    EXPECT_EQ(r, QStringLiteral("1010|%1|/kept|%2").arg(dir.path(), dir.filePath(QStringLiteral("asked"))));
    EXPECT_TRUE(QDir(made).exists());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("asked"))).exists());
    const QList<UiRecord> queries = port->Records(UiRecord::Query);
    ASSERT_EQ(queries.size(), 4);
    EXPECT_EQ(queries[0].Query_.Kind, TQueryKind::Directory);
    EXPECT_EQ(queries[0].Query_.Text, QStringLiteral("/start"));
    EXPECT_EQ(queries[0].Query_.Root, QStringLiteral("/root"));
    EXPECT_FALSE(queries[2].Query_.AllowCreate);
    EXPECT_TRUE(queries[3].Query_.AllowCreate);
}

TEST_F(scripting_MyDialogs, RegisteredInOrderWithTheirTexts)
{
    // Only lines with a tab count as functions; the tabs part the declaration, the category and
    // the description.
    QStringList functions;
    for (const QString &l : ScriptModuleShare(QStringLiteral("TcallmethodclassMyDialogs")))
        if (l.contains(QLatin1Char('\t')))
            functions << l;
    // Adding or moving a function changes this count or the positions checked below.
    ASSERT_EQ(functions.size(), 22);
    EXPECT_EQ(functions[15], QStringLiteral("function SelectDirectory(const Caption: string; const Root: String; var Directory: string): Boolean;"
                                            "\tDialogs(Drontex)\tПредоставляет пользователю выбор каталога"));
    EXPECT_EQ(functions.last(), QStringLiteral("function QueryString(var pValue :string; const pCaption :string = ''; pCheckNotEmptyValue :boolean = false) :boolean;"
                                               "\tDialogs(Drontex)\tВызвать диалоговое окно с запросом строки"));
}
