#include "OrgsSpecGoodsUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DBThread.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "EditOrgsSpecUnit.h"
#include "Exceptions.h"
#include "MyWaitOpening.h"
#include "Rational.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TOrgsSpecGOODSForm *gSpecForm = nullptr;

const char *const kSpecColumns[][2] = {
    {"ID", "ID"},
    {"ID_GOODS", "ID товара"},
    {"NAME", "Наименование товара"},
    {"PRICE", "Цена"},
    {"ID_PRODUCERS", "Код произв."},
    {"NAME_PRODUCER", "Производитель"},
    {"BARCODE", "Штрихкод"},
    {"QUANTITY_STRING", "Количество"},
};

const char *const kNotOpen = "Таблица не открыта";

qint64 idOf(Field *f) { return f && !f->IsNull() ? f->AsLargeInt() : 0; }

} // namespace

TOrgsSpecGOODSForm::TOrgsSpecGOODSForm(QWidget *parent) : QWidget(parent)
{
    gSpecForm = this;
    setObjectName(QStringLiteral("OrgsSpecGOODSForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Товарная спецификация"));
    ExecDialog = [](TEditOrgsSpecForm &d) { return d.exec() == QDialog::Accepted; };
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    SpeedButtonRefresh = new QToolButton(bar);
    SpeedButtonRefresh->setObjectName(QStringLiteral("SpeedButtonRefresh"));
    SpeedButtonRefresh->setText(QStringLiteral("Открыть / Обновить"));
    connect(SpeedButtonRefresh, &QToolButton::clicked, this, [this] { SpeedButtonRefreshClick(); });
    bar->addWidget(SpeedButtonRefresh);
    auto action = [&](QAction *&a, const char *name, const char *caption, const QKeySequence &key) {
        a = bar->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    };
    action(ActionInsert, "ActionInsert", "Создать запись", QKeySequence(Qt::Key_Insert));
    action(ActionEdit, "ActionEdit", "Изменить запись", QKeySequence(Qt::Key_F2));
    action(ActionDelete, "ActionDelete", "Удалить запись", QKeySequence(Qt::Key_Delete));
    connect(ActionInsert, &QAction::triggered, this, [this] { ActionEditExecute(true); });
    connect(ActionEdit, &QAction::triggered, this, [this] { ActionEditExecute(false); });
    connect(ActionDelete, &QAction::triggered, this, [this] { ActionDeleteExecute(); });
    bar->addWidget(new QLabel(QStringLiteral("  cортировка "), bar));
    EditOrder = new QComboBox(bar);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems({QStringLiteral("Порядок ввода"), QStringLiteral("Код товара, код производителя"),
                         QStringLiteral("Наименование товара, наименование производителя"), QStringLiteral("Штрихкод")});
    bar->addWidget(EditOrder);
    layout->addWidget(bar);
    FSource = new DataSource(this, &Data);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    for (const auto &c : kSpecColumns) {
        TzvColumn *col = Grid->Columns().Add();
        col->SetFieldName(QLatin1String(c[0]));
        col->SetTitleCaption(QString::fromUtf8(c[1]));
        if (qstrcmp(c[0], "NAME") == 0)
            col->SetWidth(280);
    }
    Grid->SetReadOnly(true);
    Grid->SetDataSource(FSource);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { ActionEdit->trigger(); });
    layout->addWidget(Grid, 1);
    new TzvFormSaver(this);
    ReadComponent(*GetAppIniFile(), EditOrder, Variant(qint32(0)));
    resize(820, 460);
}

TOrgsSpecGOODSForm::~TOrgsSpecGOODSForm()
{
    if (TDBThread *t = FThread.data()) {
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
        t->OnTerminate = nullptr;
    }
    FSource->SetDataSet(nullptr);
    try {
        WriteComponent(*GetAppIniFile(), EditOrder);
    } catch (const Exception &) {
    }
    if (gSpecForm == this)
        gSpecForm = nullptr;
}

TOrgsSpecGOODSForm *TOrgsSpecGOODSForm::Instance() { return gSpecForm; }

void TOrgsSpecGOODSForm::SetIsIn(bool Value)
{
    FIsIn = Value;
    setCaption();
}

void TOrgsSpecGOODSForm::SetID(qint64 Value)
{
    FID = Value;
    setCaption();
}

void TOrgsSpecGOODSForm::setCaption() { setWindowTitle(OrgsSpecCaption(DMDB(), FIsIn, FID)); }

qint64 TOrgsSpecGOODSForm::currentID() const
{
    return Data.Active() && !Data.IsEmpty() ? idOf(Data.FindField(QStringLiteral("ID"))) : 0;
}

void TOrgsSpecGOODSForm::Open(qint64 IDDetail)
{
    if (IsRunning())
        return;
    TDBThread *th = nullptr;
    QPointer<TMyWait> wait;
    try {
        th = new TDBThread(true, enUIB);
        th->DisconnectAfterExecute = true;
        // Everything but panels and tool bars waits for the list.
        FDisabled.clear();
        for (QWidget *w : findChildren<QWidget *>()) {
            if (qobject_cast<QToolBar *>(w) || qobject_cast<QToolButton *>(w) || w->parentWidget() != this || !w->isEnabled())
                continue;
            FDisabled.append({w, w->isEnabled()});
            w->setEnabled(false);
        }
        FSource->SetDataSet(nullptr);
        Data.Close();
        th->SetReturnData(&Data);
        wait = new TMyWaitOpening(QStringLiteral("Просмотр спецификации"), this, this, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        th->SQLText = OrgsSpecListSQL(FIsIn, EditOrder->currentIndex());
        th->SetParam(QStringLiteral("ID"), Variant(FID));
        th->SetParam(QStringLiteral("IDDetail"), Variant(IDDetail));
        QPointer<TOrgsSpecGOODSForm> self(this);
        th->OnTerminate = [self, IDDetail](TDBThread *t) {
            if (self)
                self->openTerminate(t, IDDetail);
        };
        if (FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(QString::fromLatin1(metaObject()->className()));
        FThread = th;
        th->start();
    } catch (const Exception &e) {
        restoreControls();
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации спецификации"));
        FThread = nullptr;
        delete th;
        delete wait.data();
    }
}

void TOrgsSpecGOODSForm::openTerminate(TDBThread *Sender, qint64 IDDetail)
{
    FThread = nullptr;
    restoreControls();
    try {
        if (!Sender->ExceptionMessage().isEmpty())
            throw Exception(Sender->ExceptionMessage());
        if (Data.Active()) {
            if (IDDetail != 0)
                Data.Locate(QStringLiteral("ID"), Variant(IDDetail));
            if (Field *f = Data.FindField(QStringLiteral("PRICE")))
                f->DisplayFormat = QStringLiteral(",0.00##;; ;");
            FSource->SetDataSet(&Data);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по картотеке"));
    }
}

void TOrgsSpecGOODSForm::restoreControls()
{
    // A wait window among the children may be gone by now.
    for (const auto &p : FDisabled)
        if (p.first)
            p.first->setEnabled(p.second);
    FDisabled.clear();
}

bool TOrgsSpecGOODSForm::FindRecord(const QString &FName, const QString &FValue)
{
    if (!Data.Active())
        return false;
    return Data.Locate(FName, Variant(FValue), loCaseInsensitive);
}

void TOrgsSpecGOODSForm::SpeedButtonRefreshClick() { Open(Data.Active() ? currentID() : 0); }

void TOrgsSpecGOODSForm::ActionEditExecute(bool Insert)
{
    if (!Data.Active()) {
        CreateHintW(QString::fromUtf8(kNotOpen));
        return;
    }
    TEditOrgsSpecForm dialog(this);
    TOrgsSpecRow row;
    if (!Insert && !Data.IsEmpty()) {
        row.ID = idOf(Data.FieldByName(QStringLiteral("ID")));
        row.IDGoods = idOf(Data.FieldByName(QStringLiteral("ID_GOODS")));
        row.IDProducer = idOf(Data.FieldByName(QStringLiteral("ID_PRODUCERS")));
        row.Barcode = Data.FieldByName(QStringLiteral("BARCODE"))->AsString();
        row.Price = Data.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
        Field *num = Data.FieldByName(QStringLiteral("QUANTITY")), *den = Data.FieldByName(QStringLiteral("QUANTITY_DNMR"));
        if (!num->IsNull()) {
            TRational q = MakeRational(num->AsLargeInt(), den->IsNull() || den->AsInteger() <= 0 ? 1 : den->AsInteger());
            row.Quantity = RationalToString(q, false);
        }
        dialog.SetRow(row);
    }
    while (ExecDialog(dialog)) {
        TOrgsSpecRow values = dialog.Row();
        values.ID = row.ID;
        const TOrgsSpecRowCheck check = CheckOrgsSpecRow(values, FID);
        if (check == TOrgsSpecRowCheck::NoKeys) {
            CreateHintW(OrgsSpecRowCheckText(check));
            continue;
        }
        if (check == TOrgsSpecRowCheck::NoContract) {
            CreateHintE(OrgsSpecRowCheckText(check));
            return;
        }
        try {
            const qint64 id = SaveOrgsSpecRow(DMDB(), FIsIn, FID, values);
            Open(id);
            return;
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
}

void TOrgsSpecGOODSForm::ActionDeleteExecute()
{
    if (!Data.Active()) {
        CreateHintW(QString::fromUtf8(kNotOpen));
        return;
    }
    if (Data.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить запись?")) != 1)
        return;
    try {
        TWaitCursor cursor;
        DeleteOrgsSpecRow(DMDB(), FIsIn, currentID());
        Data.Delete();
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return;
    }
    CreateHintI(QStringLiteral("Позиция удалена"));
}

TOrgsSpecGOODSForm *ShowOrgsSpecGoods(bool IsIn, qint64 IDContract)
{
    TOrgsSpecGOODSForm *f = TOrgsSpecGOODSForm::Instance();
    if (!f)
        f = static_cast<TOrgsSpecGOODSForm *>(
            CreateFormWithWaitCursor([](QWidget *owner) -> QWidget * { return new TOrgsSpecGOODSForm(owner); }));
    f->SetIsIn(IsIn);
    f->SetID(IDContract);
    f->Open(0);
    return f;
}
