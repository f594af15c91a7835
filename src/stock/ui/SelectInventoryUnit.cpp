#include "SelectInventoryUnit.h"

#include "AppDataFolderUnit.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "InventorySheet.h"
#include "MyWaitOpening.h"
#include "FBUserProgram.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Выберите инвентарную ведомость");

// The columns of the list: field, caption, width. Together they fit the dialog's width, so that
// no title band (the two-column "Источник финансирования" last of all) runs out of sight.
struct InventoryColumn { const char *field; const char *caption; int width; };
const InventoryColumn kInventoryColumns[] = {
    {"DATE_DOC", "Дата", 75},
    {"NAME", "Номер", 120},
    {"NAME_STORAGE", "Склад/торговая точка|Наименование", 160},
    {"CODE_STORAGE", "Склад/торговая точка|Код", 50},
    {"DOC_STATUS_NAME", "Статус", 95},
    {"COMMENTS", "Комментарий", 140},
    {"NAME_SOURCE_OF_FINANCE", "Источник финансирования|Наименование", 160},
    {"CODE_SOURCE_OF_FINANCE", "Источник финансирования|Код", 50},
};

} // namespace

TSelectInventoryForm::TSelectInventoryForm(TInventorySheet *sheet, qint64 currentID, QWidget *parent)
    : QDialog(parent), FSheet(sheet), FLocateID(currentID)
{
    setObjectName(QStringLiteral("SelectInventoryForm"));
    setWindowTitle(kTitle);
    resize(960, 420);
    auto *layout = new QVBoxLayout(this);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar"));
    ActionOpen = tools->addAction(QStringLiteral("Открыть"), this, &TSelectInventoryForm::Open);
    ActionOpen->setObjectName(QStringLiteral("ActionOpen"));
    ActionOpen->setShortcut(QKeySequence(Qt::Key_F3));
    ActionOpen->setToolTip(QStringLiteral("Открыть список инвентарных ведомостей заново (F3)"));
    // The toolbar's choice does what the default button does and is named alike.
    ActionEdit = tools->addAction(QStringLiteral("Выбрать"), this, &TSelectInventoryForm::Select);
    ActionEdit->setObjectName(QStringLiteral("ActionEdit"));
    ActionEdit->setToolTip(QStringLiteral("Выбрать отмеченную инвентарную ведомость"));
    ActionDelete = tools->addAction(QStringLiteral("Удалить"), this, &TSelectInventoryForm::DeleteCurrent);
    ActionDelete->setObjectName(QStringLiteral("ActionDelete"));
    ActionDelete->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("OPER:INVENTAR:DELETE")));
    layout->addWidget(tools);

    auto *storageRow = new QHBoxLayout;
    storageRow->addWidget(new QLabel(QStringLiteral("- склад/торговая точка"), this));
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    storageRow->addWidget(EditStorage, 1);
    layout->addLayout(storageRow);

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    int pos = 0;
    for (const InventoryColumn &c : kInventoryColumns)
        AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width, pos++);
    layout->addWidget(Grid, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BtnSelect = new QPushButton(QStringLiteral("Выбрать"), this);
    BtnSelect->setObjectName(QStringLiteral("BtnSelect"));
    BtnSelect->setDefault(true);
    BtnNew = new QPushButton(QStringLiteral("Создать новую"), this);
    BtnNew->setObjectName(QStringLiteral("BtnNew"));
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton *b : {BtnSelect, BtnNew, BtnCancel})
        bottom->addWidget(b);
    layout->addLayout(bottom);
    connect(BtnSelect, &QPushButton::clicked, this, &TSelectInventoryForm::Select);
    connect(BtnNew, &QPushButton::clicked, this, [this] {
        Chosen = true;
        ChosenID = 0;
        ChosenStorage = Storage();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                                      [this](QObject *) {
                                          if (List.Active())
                                              Open();
                                      });
}

TSelectInventoryForm::~TSelectInventoryForm()
{
    if (TDBThread *t = FThread.data()) {
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
        t->OnTerminate = nullptr;
    }
    FDS->SetDataSet(nullptr);
}

void TSelectInventoryForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FOpenedOnce) {
        FOpenedOnce = true;
        Open();
    }
}

qint64 TSelectInventoryForm::Storage() const { return FStorage ? FStorage->IDInt() : 0; }

void TSelectInventoryForm::SetStorage(qint64 id)
{
    if (FStorage)
        FStorage->SetIDInt(id);
}

bool TSelectInventoryForm::listUsable() const { return List.Active() && !List.IsEmpty() && !IsRunning(); }

qint64 TSelectInventoryForm::currentID() const
{
    Field *f = List.Active() ? List.FindField(QStringLiteral("ID")) : nullptr;
    return f && !f->IsNull() ? f->Value().toInt64() : 0;
}

void TSelectInventoryForm::Open()
{
    if (IsRunning())
        return;
    if (const qint64 id = currentID())
        FLocateID = id;
    TDBThread *th = nullptr;
    QPointer<TMyWait> wait;
    try {
        th = new TDBThread(true, enUIB);
        th->DisconnectAfterExecute = true;
        FDS->SetDataSet(nullptr);
        List.Close();
        th->SetReturnData(&List);
        wait = new TMyWaitOpening(QStringLiteral("Сбор данных"), this, this, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        const qint64 storage = Storage();
        th->SQLText = TInventorySheet::ListSQL(storage);
        if (storage)
            th->SetParam(QStringLiteral("ID_STORAGE"), Variant(storage));
        QPointer<TSelectInventoryForm> self(this);
        th->OnTerminate = [self](TDBThread *t) {
            if (self)
                self->openTerminate(t);
        };
        if (FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(QString::fromLatin1(metaObject()->className()));
        FThread = th;
        th->start();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса: ") + windowTitle());
        FThread = nullptr;
        delete th;
        delete wait.data();
    }
}

void TSelectInventoryForm::openTerminate(TDBThread *Sender)
{
    FThread = nullptr;
    try {
        if (!Sender->Terminated() && Sender->ExceptionMessage().isEmpty() && List.Active()) {
            FDS->SetDataSet(&List);
            if (FLocateID == 0 || !List.Locate(QStringLiteral("ID"), Variant(FLocateID)))
                List.First();
        } else {
            List.Close();
            if (!Sender->ExceptionMessage().isEmpty())
                CreateHintE(Sender->ExceptionMessage(), QStringLiteral("Ошибка при завершении запроса для отчетной формы: ") + windowTitle());
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса для отчетной формы: ") + windowTitle());
    }
}

void TSelectInventoryForm::Select()
{
    if (!listUsable()) {
        CreateHintW(QStringLiteral("Список инвентарных ведомостей не открыт или пуст, нет возможности выбирать"));
        return;
    }
    Chosen = true;
    ChosenID = currentID();
    accept();
}

void TSelectInventoryForm::DeleteCurrent()
{
    if (!ActionDelete->isEnabled())
        return;
    if (!listUsable()) {
        CreateHintW(QStringLiteral("Список инвентарных ведомостей не открыт или пуст, нет возможности удалить"));
        return;
    }
    const qint64 id = currentID();
    {
        TMyWait wait(QStringLiteral("Идет удаление инвентарной ведомости"));
        FSheet->Delete(id);
    }
    FLocateID = 0;
    List.Close();
    Open();
}
