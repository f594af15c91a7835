// Script-built windows offscreen: forms, controls, events, layout, the data grid, file dialogs
// and the Qt message box, found and driven by the names the scripts gave them.
#include "../ScriptRun.h"
#include "../../foundation/TempProfile.h"
#include "AppIniFile.h"
#include "EngineForms.h"
#include "ExecuteCommand.h"
#include "MyFastScript.h"
#include "QtUiPort.h"
#include "ScriptModules.h"
#include "../ScriptNames.h"
#include "ScriptRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs Pascal scripts in a TMyFastScript host and then examines the real Qt widgets those scripts
// built, finding them by objectName, which carries the Name the script assigned. A modal window
// blocks the script run, so its handler has to be armed through whenModal before the run starts. A
// form opened with Show outlives the run, so the test looks it up among the top-level widgets,
// drives it and deletes it itself. Results come back through script variables, read with
// GetVariable or refreshed first by calling a script procedure. The fixture rebuilds the module
// list for each test, because that list is shared by the whole process.
class EngineFormsFixture : public TempProfile
{
protected:
    // The base set-up comes first and the base tear-down last, so the module list is reset and
    // filled while the temporary profile is in place. Registration has to follow the reset and
    // precede the first script, since the scripts name the registered classes.
    void SetUp() override
    {
        TempProfile::SetUp();
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        ScriptModuleList::instance().ResetForTests();
        RegisterEngineFormsLibrary();
        RegisterScriptModules();
    }
    void TearDown() override
    {
        ScriptModuleList::instance().ResetForTests();
        TempProfile::TearDown();
    }

    static void run(TMyFastScript &host, const QString &text) { RunScriptText(host, text); }
    static QString failure(TMyFastScript &host, const QString &text) { return ScriptFailure(host, text); }

    // Runs the action on the modal window once it is up.
    static void whenModal(std::function<void(QWidget *)> action)
    {
        // ShowModal and the Execute calls spin their own event loop inside the script run, so
        // nothing after the run can reach the window. A timer still fires inside that loop. It
        // lives on the heap because whenModal has returned long before the timeout that finds the
        // window.
        auto *timer = new QTimer;
        timer->setInterval(10);
        // Timer and action are captured by value, since the parameters of whenModal are gone when
        // the lambda runs. A tick without a modal window does nothing and the polling goes on.
        QObject::connect(timer, &QTimer::timeout, [timer, action] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                // Stopped before the action runs: the action may process events, and another tick
                // would then run it a second time on the same window.
                timer->stop();
                // The lambda runs inside the timer's own timeout signal, so the timer can't be
                // deleted directly here; the deletion waits for the event loop.
                timer->deleteLater();
                action(w);
            }
        });
        timer->start();
    }

    // Sends one key press for each character straight to the widget, with key code 0 and the
    // character as the event's text, which is what a line edit inserts. sendEvent is synchronous,
    // so every change handler has run when this returns: "ab" makes two separate changes.
    static void type(QWidget *w, const QString &text)
    {
        w->setFocus();
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
        }
    }

    // The counterpart of type for keys without text, such as Escape: the event carries the key
    // code and no characters.
    static void key(QWidget *w, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
};

using scripting_ui = EngineFormsFixture;

// The label dialog of the examples: built by the script, shown modally, read back.
const char *const LabelDialog = R"(
var f: TForm; l: TLabel; e: TEdit; c: TComboBox; k: TCheckBox; ok, cancel: TButton; sl: TStringList;
    r, idx: Integer; txt, item: string;
begin
  f := TForm.Create(nil); f.Caption := 'Печать ценников'; f.Width := 360; f.Height := 200; f.Position := poScreenCenter;
  l := TLabel.Create(f); l.Parent := f; l.Left := 8; l.Top := 12; l.Caption := 'Количество:';
  e := TEdit.Create(f); e.Parent := f; e.Name := 'EditCount'; e.Left := 120; e.Top := 8;
  sl := TStringList.Create; sl.Add('Малый ценник'); sl.Add('Большой ценник'); sl.Add('Полка');
  c := TComboBox.Create(f); c.Parent := f; c.Name := 'ComboVariant'; c.Style := csDropDownList;
  c.Left := 120; c.Top := 40; c.Items.AddStrings(sl); sl.Free;
  k := TCheckBox.Create(f); k.Parent := f; k.Name := 'CheckPrice'; k.Caption := 'С ценой'; k.Left := 120; k.Top := 72;
  ok := TButton.Create(f); ok.Parent := f; ok.Name := 'BtnOk'; ok.Caption := 'ОК'; ok.ModalResult := mrOk; ok.Default := True;
  ok.Left := 180; ok.Top := 160;
  cancel := TButton.Create(f); cancel.Parent := f; cancel.Name := 'BtnCancel'; cancel.Caption := 'Отмена';
  cancel.ModalResult := mrCancel; cancel.Cancel := True; cancel.Left := 264; cancel.Top := 160;
  r := f.ShowModal;
  txt := e.Text; idx := c.ItemIndex; item := c.Text;
  f.Free;
end.
)";

} // namespace

// Runs the same dialog twice, once accepted with the button and once dismissed with Escape. The
// script reads its controls after ShowModal returns and before f.Free, so the text and the
// selection must survive both ways of closing.
TEST_F(scripting_ui, ModalFormGivesTheButtonsResultAndTheValuesChosen)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        // Armed before run, which doesn't return until the dialog has closed.
        whenModal([accept](QWidget *w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Печать ценников"));
            auto *edit = w->findChild<QLineEdit *>(QStringLiteral("EditCount"));
            auto *combo = w->findChild<QComboBox *>(QStringLiteral("ComboVariant"));
            ASSERT_TRUE(edit && combo);
            // A plain QComboBox selects its first item as soon as items are added. The script's
            // combo must start with nothing selected, hence -1.
            EXPECT_EQ(combo->currentIndex(), -1);
            type(edit, QStringLiteral("12"));
            combo->setCurrentIndex(1);
            if (accept)
                w->findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
            else
                key(w, Qt::Key_Escape);
        });
        TMyFastScript host;
        run(host, QString::fromUtf8(LabelDialog));
        // BtnOk carries mrOk, which is 1. Escape goes through the button marked Cancel, whose
        // ModalResult is mrCancel, which is 2.
        EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toInt(), accept ? 1 : 2);
        EXPECT_EQ(host.GetVariable(QStringLiteral("txt")).toString(), QStringLiteral("12"));
        // Index 1 is the second string the script added, as ItemIndex counts from zero; the next
        // check reads that same string through Text.
        EXPECT_EQ(host.GetVariable(QStringLiteral("idx")).toInt(), 1);
        EXPECT_EQ(host.GetVariable(QStringLiteral("item")).toString(), QStringLiteral("Большой ценник"));
    }
}

TEST_F(scripting_ui, EventsCallTheScriptWithTheControlAsSender)
{
    TMyFastScript host;
    run(host, QStringLiteral(R"(
var f: TForm; b: TButton; l: TLabel; e: TEdit; clicks: Integer; changes: string; closeAction: Integer;
procedure BtnClick(Sender: TObject);
begin
  clicks := clicks + 1; l.Caption := 'Нажато ' + IntToStr(clicks) + ' ' + TButton(Sender).Name;
end;
procedure EditChange(Sender: TObject);
begin
  changes := changes + TEdit(Sender).Text + ';';
end;
procedure ReadCaption;
begin
  changes := f.Caption;
end;
procedure FormClose(Sender: TObject; var Action: TCloseAction);
begin
  Action := closeAction;
end;
begin
  f := TForm.Create(nil); f.Name := 'EventForm'; f.Caption := 'События';
  b := TButton.Create(f); b.Parent := f; b.Name := 'BtnCount'; b.OnClick := @BtnClick;
  l := TLabel.Create(f); l.Parent := f; l.Name := 'LabelCount'; l.Top := 40;
  e := TEdit.Create(f); e.Parent := f; e.Name := 'EditText'; e.Top := 70; e.OnChange := @EditChange;
  f.OnClose := @FormClose;
  f.Show;
end.
)"));
    // f.Show isn't modal, so the script has ended by now and its form is still open. The form has
    // no parent widget, so it is found among the top-level windows.
    QWidget *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("EventForm"))
            form = w;
    ASSERT_TRUE(form);
    form->findChild<QPushButton *>(QStringLiteral("BtnCount"))->click();
    form->findChild<QPushButton *>(QStringLiteral("BtnCount"))->click();
    EXPECT_EQ(host.GetVariable(QStringLiteral("clicks")).toInt(), 2);
    // The caption is built from the counter and from the Name of Sender, so this also shows that
    // the handler got the clicked button and not some other object.
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LabelCount"))->text(), QStringLiteral("Нажато 2 BtnCount"));
    type(form->findChild<QLineEdit *>(QStringLiteral("EditText")), QStringLiteral("ab"));
    // OnChange runs once per character and appends the whole text each time: typing a gives "a;",
    // then b makes the text ab and appends "ab;".
    EXPECT_EQ(host.GetVariable(QStringLiteral("changes")).toString(), QStringLiteral("a;ab;"));

    // caNone keeps the form open, caFree frees it and the next call through a reference fails
    QPointer<QWidget> guard(form);
    // FormClose copies this variable into its var parameter Action, so setting it from here picks
    // the close action without changing the script. 0 is caNone and 2 is caFree.
    host.SetVariable(QStringLiteral("closeAction"), Variant(0));
    form->close();
    EXPECT_TRUE(form->isVisible());
    host.SetVariable(QStringLiteral("closeAction"), Variant(2));
    form->close();
    // No event loop is running in the test, so a deletion postponed with deleteLater would stay
    // queued. Sending the deferred deletes by hand carries it out before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    QString error;
    try {
        // The script variable f still refers to the freed form, and ReadCaption reads a property
        // through it. The call must end in an exception with the invalid reference message, not in
        // an access to freed memory.
        host.CallFunction(QStringLiteral("ReadCaption"), Variant());
    } catch (const Exception &e) {
        error = e.message();
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("Неверная ссылка на объект"))) << error.toStdString();
}

// Checks the geometry of docked panels at two form sizes, then a button whose parent was changed
// and two labels with different visibility.
TEST_F(scripting_ui, AlignDocksPanelsAsThePlatformDoesAndFollowsResizes)
{
    TMyFastScript host;
    run(host, QStringLiteral(R"(
var f: TForm; top, bottom, client: TPanel; b: TButton; l: TLabel;
begin
  f := TForm.Create(nil); f.Name := 'LayoutForm'; f.Width := 400; f.Height := 300;
  top := TPanel.Create(f); top.Name := 'PanelTop'; top.Height := 50; top.Align := alTop; top.Parent := f;
  bottom := TPanel.Create(f); bottom.Name := 'PanelBottom'; bottom.Height := 40; bottom.Align := alBottom; bottom.Parent := f;
  client := TPanel.Create(f); client.Name := 'PanelClient'; client.Align := alClient; client.Parent := f;
  b := TButton.Create(f); b.Name := 'BtnMoved'; b.Parent := f; b.Parent := bottom; b.Left := 5; b.Top := 6;
  l := TLabel.Create(f); l.Name := 'LabelHidden'; l.Parent := client; l.Visible := False;
  l := TLabel.Create(f); l.Name := 'LabelShown'; l.Parent := client;
  f.Show;
end.
)"));
    QWidget *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("LayoutForm"))
            form = w;
    ASSERT_TRUE(form);
    struct Case
    {
        // The form is resized to formSize before the panel is measured; rect is in the form's own
        // coordinates, as the panels are its direct children.
        QSize formSize;
        const char *panel;
        QRect rect;
    };
    // The client panel gets what the other two leave. At 400 x 300 that is 300 - 50 - 40 = 210
    // high, starting at 50, with the bottom panel at 300 - 40 = 260. At 500 x 400 it is 310 high
    // and the bottom panel moves to 360. The top and bottom panels keep their heights and take the
    // new width.
    const Case cases[] = {
        {{400, 300}, "PanelTop", {0, 0, 400, 50}},
        {{400, 300}, "PanelBottom", {0, 260, 400, 40}},
        {{400, 300}, "PanelClient", {0, 50, 400, 210}},
        {{500, 400}, "PanelTop", {0, 0, 500, 50}},
        {{500, 400}, "PanelBottom", {0, 360, 500, 40}},
        {{500, 400}, "PanelClient", {0, 50, 500, 310}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.panel);
        // The geometry is read right after the resize with no events processed in between, so the
        // docking has to happen within the resize itself.
        form->resize(c.formSize);
        QWidget *p = form->findChild<QWidget *>(QString::fromLatin1(c.panel));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->geometry(), c.rect);
    }
    QWidget *b = form->findChild<QWidget *>(QStringLiteral("BtnMoved"));
    // The script set Parent first to the form and then to the bottom panel; the later one must
    // win. findChild searches the whole tree, so the button is found under either parent.
    EXPECT_EQ(b->parentWidget()->objectName(), QStringLiteral("PanelBottom"));
    EXPECT_EQ(b->geometry().topLeft(), QPoint(5, 6));
    // Qt hides a widget when its parent changes, so a moved control has to be made visible again.
    EXPECT_TRUE(b->isVisible());
    // Visible was set to False before the form was shown, and showing the form must not bring the
    // label back.
    EXPECT_FALSE(form->findChild<QWidget *>(QStringLiteral("LabelHidden"))->isVisible());
    EXPECT_TRUE(form->findChild<QWidget *>(QStringLiteral("LabelShown"))->isVisible());
    // The script never frees this form, so the test does, while the host that ran the script is
    // still alive.
    delete form;
}

TEST_F(scripting_ui, QtMessageBoxShowsExactlyTheButtonsOfTheSet)
{
    auto port = std::make_shared<TQtUiPort>();
    // SetUiPort hands back the port that was in place; it is put back right after the run, before
    // the checks.
    auto saved = SetUiPort(port);
    QStringList captions;
    whenModal([&captions](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_TRUE(box);
        for (QAbstractButton *b : box->buttons())
            captions << b->text();
        // A second pass, so that all captions are collected before a click closes the box.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QStringLiteral("Нет"))
                b->click();
    });
    TMyFastScript host;
    run(host, QStringLiteral("var r: Integer; begin r := MessageDlg('Удалить?', mtConfirmation, [mbYes, mbNo], 0); end."));
    SetUiPort(saved);
    // The order of buttons in a QMessageBox depends on the platform style, so the captions are
    // sorted before they are compared.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
    // 7 is mrNo, the result of the clicked button.
    EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toInt(), 7);
}

TEST_F(scripting_ui, OpenDialogGivesThePickedFileOrKeepsTheName)
{
    // The picked file has to exist on disk, so an empty one is made in a folder of the temporary
    // profile.
    const QString dir = path(QStringLiteral("pick"));
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/цены.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        whenModal([accept](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->objectName(), QStringLiteral("OpenDialog"));
            // The script's filter has the form "name|mask"; Qt expects the mask in brackets after
            // the name, so 'Текст|*.txt' must arrive as "Текст (*.txt)".
            EXPECT_EQ(dlg->nameFilters(), QStringList{QStringLiteral("Текст (*.txt)")});
            if (accept) {
                // A bare name is enough, as the dialog already stands in the folder given by
                // InitialDir.
                dlg->selectFile(QStringLiteral("цены.txt"));
                // accept is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dlg, "accept");
            } else {
                dlg->reject();
            }
        });
        TMyFastScript host;
        run(host, QStringLiteral("var d: TOpenDialog; ok: Boolean; name: string; begin d := TOpenDialog.Create(nil);"
                                 " d.Filter := 'Текст|*.txt'; d.InitialDir := '%1'; d.FileName := 'было.txt';"
                                 " ok := d.Execute; name := d.FileName; d.Free; end.").arg(dir));
        EXPECT_EQ(host.GetVariable(QStringLiteral("ok")).toBool(), accept);
        // Accepting gives the full path of the picked file. Rejecting must leave FileName at the
        // value the script set before Execute.
        EXPECT_EQ(host.GetVariable(QStringLiteral("name")).toString(),
                  accept ? dir + QStringLiteral("/цены.txt") : QStringLiteral("было.txt"));
    }
}

TEST_F(scripting_ui, RegisteredNamesMatchTheirList)
{
    const QStringList share = ScriptModuleShare(QStringLiteral("EngineForms"));
    // An empty share would mean that the module registered nothing under this name, so it fails
    // here before the comparison.
    ASSERT_FALSE(share.isEmpty());
    const QString diff = CompareWithNamesFixture(share, QStringLiteral("EngineForms"));
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
}

// Binds a grid to an in-memory data set and checks both directions: selecting a row moves the
// record, and a record added by the script appears as a row.
TEST_F(scripting_ui, GridShowsTheDataSetAndMovesItsRecord)
{
    TMyFastScript host;
    run(host, QStringLiteral(R"(
var f: TForm; g: TDBGrid; ds: TDataSource; c: TClientDataSet; recNo: Integer;
procedure ReadRecNo;
begin
  recNo := c.RecNo;
end;
procedure AppendRow;
begin
  c.Append; c.FieldByName('NAME').AsString := 'Вата'; c.FieldByName('PRICE').AsFloat := 45.5; c.Post;
end;
begin
  c := TClientDataSet.Create(nil);
  c.FieldDefs.Add('NAME', ftString, 50);
  c.FieldDefs.Add('PRICE', ftFloat);
  c.CreateDataSet;
  c.Append; c.FieldByName('NAME').AsString := 'Аспирин'; c.FieldByName('PRICE').AsFloat := 12.3; c.Post;
  c.Append; c.FieldByName('NAME').AsString := 'Бинт'; c.FieldByName('PRICE').AsFloat := 30; c.Post;
  c.Append; c.FieldByName('NAME').AsString := 'Йод'; c.FieldByName('PRICE').AsFloat := 18; c.Post;
  c.First;
  f := TForm.Create(nil); f.Name := 'GridForm'; f.Width := 400; f.Height := 300;
  ds := TDataSource.Create(f); ds.DataSet := c;
  g := TDBGrid.Create(f); g.Name := 'GridGoods'; g.Parent := f; g.Align := alClient; g.DataSource := ds;
  f.Show;
end.
)"));
    QWidget *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("GridForm"))
            form = w;
    ASSERT_TRUE(form);
    auto *grid = form->findChild<QTableView *>(QStringLiteral("GridGoods"));
    ASSERT_TRUE(grid);
    QAbstractItemModel *model = grid->model();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->rowCount(), 3);
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    // Looks for the two titles without fixing their order or the number of columns.
    EXPECT_TRUE(titles.contains(QStringLiteral("NAME")) && titles.contains(QStringLiteral("PRICE"))) << titles.join(QLatin1Char(',')).toStdString();
    // Model rows count from zero and RecNo from one, so row 1 is record 2. The script left the
    // data set on its first record, so 2 can come only from this selection.
    grid->setCurrentIndex(model->index(1, 0));
    // The script variable recNo is filled by ReadRecNo alone, so the procedure has to run before
    // the value is read.
    host.CallFunction(QStringLiteral("ReadRecNo"), Variant());
    EXPECT_EQ(host.GetVariable(QStringLiteral("recNo")).toInt(), 2);
    host.CallFunction(QStringLiteral("AppendRow"), Variant());
    // The model fetched before the append must show the new record, going from 3 rows to 4 without
    // the grid being rebuilt.
    EXPECT_EQ(model->rowCount(), 4);
    delete form;
}

// The label dialog with a grid of goods as a person sees it; with VEX_SCREENSHOT_DIR set the
// picture is saved there.
TEST_F(scripting_ui, LabelDialogWithGoodsGridIsDrawn)
{
    TMyFastScript host;
    run(host, QStringLiteral(R"(
var f: TForm; top, bottom: TPanel; l: TLabel; e: TEdit; cb: TComboBox; k: TCheckBox; ok, cancel: TButton;
    g: TDBGrid; ds: TDataSource; c: TClientDataSet; i: Integer;
begin
  c := TClientDataSet.Create(nil);
  c.FieldDefs.Add('NAME', ftString, 60); c.FieldDefs.Add('PRICE', ftFloat); c.CreateDataSet;
  for i := 1 to 10 do begin
    c.Append; c.FieldByName('NAME').AsString := 'Аскорбиновая кислота, драже №' + IntToStr(i * 10);
    c.FieldByName('PRICE').AsFloat := 25.5 + i * 3; c.Post;
  end;
  c.First;
  f := TForm.Create(nil); f.Name := 'LabelDialog'; f.Caption := 'Печать ценников'; f.Width := 520; f.Height := 420;
  top := TPanel.Create(f); top.Parent := f; top.Align := alTop; top.Height := 110;
  l := TLabel.Create(f); l.Parent := top; l.Left := 10; l.Top := 14; l.Caption := 'Количество:';
  e := TEdit.Create(f); e.Parent := top; e.Left := 120; e.Top := 10; e.Text := '12';
  cb := TComboBox.Create(f); cb.Parent := top; cb.Left := 120; cb.Top := 42; cb.Width := 200; cb.Style := csDropDownList;
  cb.Items.Add('Малый ценник'); cb.Items.Add('Большой ценник'); cb.ItemIndex := 1;
  k := TCheckBox.Create(f); k.Parent := top; k.Left := 120; k.Top := 76; k.Width := 200; k.Caption := 'Печатать цену'; k.Checked := True;
  bottom := TPanel.Create(f); bottom.Parent := f; bottom.Align := alBottom; bottom.Height := 44;
  ok := TButton.Create(f); ok.Parent := bottom; ok.Caption := 'ОК'; ok.Left := 340; ok.Top := 10; ok.Default := True;
  cancel := TButton.Create(f); cancel.Parent := bottom; cancel.Caption := 'Отмена'; cancel.Left := 425; cancel.Top := 10;
  ds := TDataSource.Create(f); ds.DataSet := c;
  g := TDBGrid.Create(f); g.Parent := f; g.Align := alClient; g.DataSource := ds;
  f.Show;
end.
)"));
    QWidget *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("LabelDialog"))
            form = w;
    ASSERT_TRUE(form);
    // The script gives this grid no Name, so it is found by its type.
    if (auto *grid = form->findChild<QTableView *>())
        grid->resizeColumnsToContents();
    const QImage img = form->grab().toImage();
    // The picture has the size the script set through Width and Height, so these measure the form
    // without its window frame.
    EXPECT_EQ(img.size(), QSize(520, 420));
    QSet<QRgb> colours;
    // Every seventh pixel in each direction is enough: 75 columns by 60 rows, or 4500 samples for
    // 520 x 420.
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            colours.insert(img.pixel(x, y));
    // A blank window would give one or two colours; more than three shows that controls and text
    // were painted.
    EXPECT_GT(colours.size(), 3);
    const QByteArray dir = qgetenv("VEX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        img.save(QString::fromLocal8Bit(dir) + QStringLiteral("/script_label_dialog.png"));
    delete form;
}

// A form a command leaves open keeps its handlers while the kept host lives; once the host is
// gone its clicks do nothing.
TEST_F(scripting_ui, FormLeftOpenByACommandWorksWhileItsHostIsKept)
{
    // ExecuteCommandEx takes the path of a script file, so the script is written to disk first.
    const QString file = path(QStringLiteral("counter.pas"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(
var f: TForm; b: TButton; l: TLabel; n: Integer;
procedure Count(Sender: TObject);
begin
  n := n + 1; l.Caption := IntToStr(n);
end;
begin
  f := TForm.Create(nil); f.Name := 'CounterForm';
  b := TButton.Create(f); b.Parent := f; b.Name := 'BtnCount'; b.OnClick := @Count;
  l := TLabel.Create(f); l.Parent := f; l.Name := 'LabelCount'; l.Top := 40; l.Caption := '0';
  f.Show;
end.
)");
    f.close();
    // Matches visible windows only, so a closed form that still exists isn't taken for the one the
    // command has just opened.
    auto counterForm = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("CounterForm") && w->isVisible())
                return w;
        return static_cast<QWidget *>(nullptr);
    };
    // The first pass keeps the host after the command, so two clicks take the label from 0 to 2.
    // The second frees the host at once, so the button's handler has nothing to call and the label
    // stays at 0.
    for (bool freeAfter : {false, true}) {
        SCOPED_TRACE(freeAfter);
        QString result;
        ExecuteCommandEx(file, 0, {}, {}, freeAfter, result);
        // A QPointer, because freeing the kept objects below may take the form with it; the later
        // steps run only if the form is still there.
        QPointer<QWidget> form = counterForm();
        ASSERT_TRUE(form);
        auto *button = form->findChild<QPushButton *>(QStringLiteral("BtnCount"));
        auto *label = form->findChild<QLabel *>(QStringLiteral("LabelCount"));
        button->click();
        button->click();
        EXPECT_EQ(label->text(), freeAfter ? QStringLiteral("0") : QStringLiteral("2"));
        EXPECT_EQ(KeptCommandObjectCount(), freeAfter ? 0 : 1);
        FreeKeptCommandObjects();
        if (form) {
            button->click(); // the host is gone: nothing happens
            EXPECT_EQ(label->text(), freeAfter ? QStringLiteral("0") : QStringLiteral("2"));
            // Deleted before the next pass, whose lookup by name would otherwise meet this form as
            // well.
            delete form.data();
        }
    }
}
