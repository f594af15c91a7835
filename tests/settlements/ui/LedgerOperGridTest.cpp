// The operation window's grid offscreen: the accounts list opened from the account columns
// (edit button and a typed letter), the colours of blank rows and of a price that differs from
// the sum's price, and printing with the operation's variables.
#include "LedgerFixture.h"

#include "AccOperUnit.h"
#include "GetValStringForm.h"
#include "PrivateProgramFolder.h"
#include "AppIniFile.h"
#include "RefCardForm.h"
#include "RefFormRegistry.h"
#include "RegisterLedgerUnit.h"
#include "RepoManager.h"
#include "ShippedLayoutFields.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvControls.h"
#include "zvVariants.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QTimer>

namespace {

// Runs act on the next modal dialog once it is up.
void OnModal(std::function<void(QDialog *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

// The program's dialog host, except that showing the accounts list records its filter string
// and chooses the account Pick (none when 0, or when the list does not show it) instead of
// waiting for the user.
class PickingHost : public IRefDialogHost
{
public:
    std::shared_ptr<IRefDialogHost> Real = std::make_shared<TRefDialogHostQt>();
    TRefListForm Last;
    QStringList Filters;
    qint64 Pick = 0;

    QObject *CreateEditForm(const QString &c, QObject *o) override { return Real->CreateEditForm(c, o); }
    TRefListForm CreateListForm(const QString &c, TzvRefElement *o) override { return Last = Real->CreateListForm(c, o); }
    void SetCaption(QObject *f, const QString &c) override { Real->SetCaption(f, c); }
    bool ShowModal(QObject *) override
    {
        Filters << Last.Control->GetFilterString();
        Last.Control->Open();
        // Only an account the list shows can be chosen.
        if (Pick == 0 || !Last.Control->FindRec(QString::number(Pick)))
            return false;
        Last.Control->SetIDInt(Pick);
        return true;
    }
    void FreeForm(QObject *f) override { Real->FreeForm(f); }
    void UpdateAllForms() override {}
    void ProcessMessages() override {}
};

// A print dialog that keeps the group and the variables it was shown with and cancels.
struct SeenPrint
{
    QString Group;
    QMap<QString, Variant> Vars;
    ::DataSet *Data = nullptr;
    int Shown = 0;
};

class CancellingPrintDialog : public IPrintManagerDialog
{
public:
    CancellingPrintDialog(TRepoManager &m, SeenPrint &seen) : M(m), Seen(seen) {}
    int ShowModal(TPrintManagerState &) override
    {
        ++Seen.Shown;
        Seen.Group = M.GroupName;
        Seen.Data = M.DataSet();
        const StringList &vars = M.VarList();
        for (int i = 0; i < vars.Count(); ++i)
            if (auto v = std::dynamic_pointer_cast<TVarListObject>(vars.Objects(i)))
                Seen.Vars.insert(vars.Names(i), v->Value);
        return rmCancel;
    }
    TRepoManager &M;
    SeenPrint &Seen;
};

int ColumnOf(TzvDBGrid *g, const QString &field)
{
    for (int i = 0; i < g->Columns().Count(); ++i)
        if (g->Columns().Items(i)->FieldName() == field)
            return i;
    return -1;
}

} // namespace

class settlements_ui_LedgerGrid : public LedgerTest
{
protected:
    std::shared_ptr<PickingHost> host = std::make_shared<PickingHost>();
    std::shared_ptr<IRefDialogHost> previousHost;

    void SetUp() override
    {
        UsePrivateProgramFolder();
        LedgerTest::SetUp();
        RegisterLedgerUnit();
        previousHost = SetRefDialogHost(host);
    }
    void TearDown() override
    {
        SetRefDialogHost(previousHost);
        SetPrintManagerDialogFactory(nullptr);
        LedgerTest::TearDown();
    }

    // A new operation of one template row 50 / 60.1.
    std::unique_ptr<TAccOperForm> OneRowOperation()
    {
        const qint64 type = OperType(1);
        TemplateRow(type, 1, A50, QString(), A601, QString(), Currency());
        auto f = std::make_unique<TAccOperForm>();
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        SetBoundID(f->EditOperType, type);
        EXPECT_EQ(f->Doc.TaThis.RecordCount(), 1);
        return f;
    }
    void SelectColumn(TAccOperForm &f, const QString &field)
    {
        const int i = ColumnOf(f.Grid, field);
        ASSERT_GE(i, 0) << field.toStdString();
        f.Grid->SetSelectedIndex(i);
        ASSERT_EQ(f.Grid->SelectedField()->FieldName(), field);
    }
    QString Field(TAccOperForm &f, const char *name) { return f.Doc.TaThis.FieldByName(QLatin1String(name))->AsString(); }
};

TEST_F(settlements_ui_LedgerGrid, TheAccountColumnsChooseFromTheAccountsList)
{
    // A template debit given by the synthetic code 60 only, the credit 50.
    const qint64 a501 = Account(QStringLiteral("50.1"), QStringLiteral("Касса аптеки 2"), 1);
    const qint64 type = OperType(1);
    TemplateRow(type, 1, 0, QStringLiteral("60"), A50, QString(), Currency());
    auto f = std::make_unique<TAccOperForm>();
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    SetBoundID(f->EditOperType, type);
    ASSERT_EQ(f->Doc.TaThis.RecordCount(), 1);
    struct Case
    {
        const char *column;
        qint64 pick;
        QString filter; // the list's filter string when it opens
        const char *idField, *codeField, *code;
    };
    const Case cases[] = {
        // From a code column the current code filters the list; the search text stays empty.
        {"CODE_ACCOUNTS_DEBET", A602, QStringLiteral("\r\n60\r\n"), "ID_ACCOUNTS_DEBET", "CODE_ACCOUNTS_DEBET", "60.2"},
        // From a name column the current name is the search text.
        {"NAME_ACCOUNTS_KREDIT", a501, QStringLiteral("Касса\r\n\r\n"), "ID_ACCOUNTS_KREDIT", "CODE_ACCOUNTS_KREDIT", "50.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        SelectColumn(*f, QLatin1String(c.column));
        host->Pick = c.pick;
        f->Grid->OnEditButtonClick(f->Grid);
        ASSERT_FALSE(host->Filters.isEmpty());
        EXPECT_EQ(host->Filters.last(), c.filter);
        EXPECT_EQ(f->Doc.TaThis.State(), dsEdit);
        EXPECT_EQ(f->Doc.TaThis.FieldByName(QLatin1String(c.idField))->AsLargeInt(), c.pick);
        EXPECT_EQ(Field(*f, c.codeField), QLatin1String(c.code));
        f->Doc.TaThis.Post();
    }
    // Cancelling the list leaves the row alone; other columns open nothing.
    host->Pick = 0;
    f->Grid->OnEditButtonClick(f->Grid);
    EXPECT_EQ(f->Doc.TaThis.State(), dsBrowse);
    EXPECT_EQ(Field(*f, "CODE_ACCOUNTS_KREDIT"), QStringLiteral("50.1"));
    const int opened = host->Filters.size();
    SelectColumn(*f, QStringLiteral("COMMENTS"));
    f->Grid->OnEditButtonClick(f->Grid);
    EXPECT_EQ(host->Filters.size(), opened);
}

TEST_F(settlements_ui_LedgerGrid, ATypedLetterOpensTheStringDialogThenTheListAndPostsTheChoice)
{
    auto f = OneRowOperation();
    f->Grid->setFocus();
    struct Case
    {
        const char *column;
        int key;
        QString typed;   // the key's text
        QString seeded;  // the string dialog's text when it opens
        QString entered; // the text accepted
        QString filter;
        qint64 pick;
        const char *code;
    };
    const Case cases[] = {
        {"CODE_ACCOUNTS_KREDIT", Qt::Key_6, QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("60"), QStringLiteral("\r\n60\r\n"), A602, "60.2"},
        {"NAME_ACCOUNTS_DEBET", 0x41f, QStringLiteral("П"), QStringLiteral("П"), QStringLiteral("Поставщик 3"),
         QStringLiteral("Поставщик 3\r\n\r\n"), A6011, "601"},
        {"CODE_ACCOUNTS_DEBET", Qt::Key_Backspace, QStringLiteral("\b"), QString(), QStringLiteral("5"), QStringLiteral("\r\n5\r\n"), A50, "50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        SelectColumn(*f, QLatin1String(c.column));
        host->Pick = c.pick;
        QString seen;
        bool isStringDialog = false;
        OnModal([&](QDialog *d) {
            isStringDialog = qobject_cast<TGetValStringForm *>(d) != nullptr;
            auto *edit = d->findChild<QLineEdit *>();
            seen = edit ? edit->text() : QStringLiteral("<no edit>");
            if (edit)
                edit->setText(c.entered);
            d->accept();
        });
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier, c.typed);
        QApplication::sendEvent(f->Grid, &key);
        EXPECT_TRUE(isStringDialog);
        EXPECT_EQ(seen, c.seeded);
        ASSERT_FALSE(host->Filters.isEmpty());
        EXPECT_EQ(host->Filters.last(), c.filter);
        EXPECT_EQ(f->Doc.TaThis.State(), dsBrowse);
        const bool debet = QLatin1String(c.column).endsWith(QLatin1String("DEBET"));
        EXPECT_EQ(Field(*f, debet ? "CODE_ACCOUNTS_DEBET" : "CODE_ACCOUNTS_KREDIT"), QLatin1String(c.code));
        EXPECT_TRUE(f->Doc.DocIsChanged);
    }
}

TEST_F(settlements_ui_LedgerGrid, BlankRowsAndDifferingPricesTakeTheirColours)
{
    auto f = OneRowOperation();
    MemDataSet &t = f->Doc.TaThis;
    // Row 1: the template's row without a sum. Row 2: price 1 × 1/3 gives 0,3333, whose price is
    // 0,9999. Row 3: 2 × 5 = 10 on both accounts. Row 4: a sum without a credit account.
    // The credit account brings its own price, so the price is typed after the accounts.
    auto row = [&](qint64 debet, qint64 kredit, Currency price, const QString &quantity, Currency sum) {
        t.Append();
        f->Doc.SetRowAccount(true, debet);
        if (kredit)
            f->Doc.SetRowAccount(false, kredit);
        if (!price.isZero()) {
            t.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(price);
            t.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(quantity);
        } else {
            t.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(sum);
        }
        t.Post();
    };
    row(A50, A601, Money(1), QStringLiteral("1/3"), Currency());
    row(A50, A602, Money(2), QStringLiteral("5"), Currency());
    row(A50, 0, Currency(), QString(), Money(7));
    ASSERT_EQ(t.RecordCount(), 4);

    const TColor blank = TColor(GetAppIniFile()->ColorBlankStr());
    const TColor normal = clWindowText;
    struct Case
    {
        int row;
        const char *field;
        TColor color;
        bool bold;
    };
    const Case cases[] = {
        {1, "SUMMARY", blank, false},      {1, "PRICE", blank, false},
        {2, "SUMMARY", normal, false},     {2, "PRICE", TColor(255), true}, {2, "PRICE_CURRENT", TColor(255), true},
        {3, "PRICE", normal, false},       {3, "PRICE_CURRENT", normal, false},
        {4, "NAME_ACCOUNTS_DEBET", blank, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("row %1 %2").arg(c.row).arg(QLatin1String(c.field)).toStdString());
        t.SetRecNo(c.row);
        CellFont font;
        font.Font = f->Grid->font();
        font.Color = clWindowText;
        TColor bg = clWindow;
        f->Grid->OnGetCellParams(f->Grid, t.FieldByName(QLatin1String(c.field)), font, bg, false);
        EXPECT_EQ(font.Color, c.color);
        EXPECT_EQ(font.Font.bold(), c.bold);
        // A selected cell keeps the selection's colours.
        CellFont selected;
        selected.Color = clWindowText;
        f->Grid->OnGetCellParams(f->Grid, t.FieldByName(QLatin1String(c.field)), selected, bg, true);
        EXPECT_EQ(selected.Color, clWindowText);
    }
    t.SetRecNo(2);
    EXPECT_EQ(t.FieldByName(QStringLiteral("PRICE_CURRENT"))->AsCurrency(), M("0.9999"));

    // A picture with the cursor on the last row, so the other rows show their colours.
    f->resize(1200, 360);
    t.Last();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->grab().save(QDir::temp().filePath(QStringLiteral("vex_accoper_colours.png"))));
}

TEST_F(settlements_ui_LedgerGrid, PrintingNeedsASavedOperationAndHandsOverItsVariables)
{
    SeenPrint seen;
    SetPrintManagerDialogFactory([&seen](TRepoManager &m) { return std::make_unique<CancellingPrintDialog>(m, seen); });
    auto f = OneRowOperation();
    f->Doc.TaThis.Edit();
    f->Doc.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Money(420));
    f->Doc.TaThis.Post();
    f->ActionPrintExecute();
    EXPECT_TRUE(Alerts(mtWarning).contains(QStringLiteral("Документ необходимо сначала сохранить")));
    EXPECT_EQ(seen.Shown, 0);

    f->EditComment->setText(QStringLiteral("Касса"));
    ASSERT_TRUE(f->ActionSaveDocExecute()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f->ActionPrint->isEnabled());
    f->ActionPrint->trigger();
    ASSERT_EQ(seen.Shown, 1);
    EXPECT_EQ(seen.Group, QStringLiteral("AccOper"));
    EXPECT_EQ(seen.Data, &f->Doc.TaThis);
    EXPECT_EQ(ShippedLayoutFields::MissingFields(QStringLiteral("AccOper[Основной]"), f->Doc.TaThis).join(u", ").toStdString(), "");
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VarID")).toInt64(), f->Doc.ID);
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VarID_DETAIL")).toInt64(), f->Doc.TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    EXPECT_NE(seen.Vars.value(QStringLiteral("VarID_DETAIL")).toInt64(), 0);
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VarID_OPER_TYPE")).toInt64(), f->Doc.OperTypeID);
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VarID_STORAGE")).toInt64(), 0);
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VarCOMMENTS")).toString(), QStringLiteral("Касса"));
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VarSUMMARY")).toCurrency(), Money(420));
    EXPECT_TRUE(seen.Vars.contains(QStringLiteral("VarDATE_DOC")));
}

TEST_F(settlements_ui_LedgerGrid, TheExportMenuListsTheScriptsAndKeepsItsDefaultItem)
{
    dm()->Ini()->WriteString(QStringLiteral("export_accoper_scripts"), QStringLiteral("В бухгалтерию"), QStringLiteral("acc_out.fs // Ctrl+E"));
    dm()->Ini()->WriteString(QStringLiteral("export_accoper_scripts"), QStringLiteral("В архив"), QStringLiteral("archive.fs"));
    // Item 3 is the second script: "Автоэкспорт", the separator, then the scripts (the
    // database settings keep their keys in upper case, in order).
    GetAppIniFile()->WriteInteger(QStringLiteral("TAccOperForm"), QStringLiteral("defaultExportPopupIndex"), 3);
    auto f = std::make_unique<TAccOperForm>();
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    QMenu *menu = f->ButtonExport->menu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Автоэкспорт"), QStringLiteral("-"), QStringLiteral("В АРХИВ"), QStringLiteral("В БУХГАЛТЕРИЮ")}));
    EXPECT_EQ(menu->actions().at(3)->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_EQ(menu->actions().at(3)->toolTip(), QStringLiteral("acc_out.fs"));
    EXPECT_EQ(GetDefaultMenuItemIndex(menu, false), 3);
    // Like printing, the button waits for a saved operation.
    EXPECT_FALSE(f->ButtonExport->isEnabled());

    struct Case
    {
        const char *what;
        std::function<void()> click;
        int defaultAfter;
        QString warning;
    };
    const Case cases[] = {
        // A new operation cannot be exported.
        {"new", [&] { menu->actions().at(3)->trigger(); }, 3, QStringLiteral("Документ не открыт. Продолжение процедуры невозможно.")},
        // A script entry becomes the default; unsaved changes stop it.
        {"changed", [&] {
             f->Doc.ID = Oper(2024, 3, 10, QString(), {{A50, A601, Money(1)}});
             f->Doc.SetChanged(true);
             menu->actions().at(2)->trigger();
         }, 2, QStringLiteral("Документ не сохранен. Операция требует предварительного сохранения документа.")},
        {"auto", [&] { menu->actions().at(0)->trigger(); }, 0, QStringLiteral("Функция пока не реализована!\r\nОбратитесь в техподдержку.")},
        // The button itself runs the default item.
        {"button", [&] {
             f->Doc.SetChanged(false);
             ASSERT_TRUE(f->ButtonExport->isEnabled());
             f->ButtonExport->click();
         }, 0, QStringLiteral("Функция пока не реализована!\r\nОбратитесь в техподдержку.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        port().Clear();
        c.click();
        const QList<UiRecord> hints = port().Records(UiRecord::PrepareHint);
        ASSERT_EQ(hints.size(), 1);
        EXPECT_EQ(hints[0].HintType, mtWarning);
        EXPECT_EQ(hints[0].Text, c.warning);
        EXPECT_EQ(hints[0].Header, QStringLiteral("Экспорт документа"));
        EXPECT_EQ(GetDefaultMenuItemIndex(menu, false), c.defaultAfter);
    }
    // The default item is kept in the local settings when the window goes.
    f.reset();
    EXPECT_EQ(GetAppIniFile()->ReadInteger(QStringLiteral("TAccOperForm"), QStringLiteral("defaultExportPopupIndex"), -1), 0);
}
