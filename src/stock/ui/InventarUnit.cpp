#include "InventarUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DataSource.h"
#include "EditInventoryParamsUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "MyWaitOpening.h"
#include "SelectInventoryUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("TInventarForm");

// The grid's columns: field, caption, width.
struct GridColumn { const char *field; const char *caption; int width; };
const GridColumn kColumns[] = {
    {"NAME", "Наименование", 260},
    {"BALANCE_REAL_STRING", "Остаток по факту", 90},
    {"BALANCE_STRING", "Остаток", 80},
    {"PRICE_OUT", "Цена", 80},
    {"SERIA", "Серия", 90},
    {"ID_CARDS", "Карточка", 70},
    {"DATE_DOC", "Дата прихода", 80},
    {"NUMBER_DOC", "Номер накл.", 70},
    {"BARCODE", "Штрих-код", 110},
    {"SHELF_LIFE", "Срок годности", 80},
    {"NAME_PRODUCER", "Производитель", 160},
    {"NAME_COUNTRY", "Страна", 90},
};

} // namespace

std::function<int(QDialog *)> &TInventarForm::ExecDialog()
{
    static std::function<int(QDialog *)> exec = [](QDialog *d) { return d->exec(); };
    return exec;
}

TInventarForm::TInventarForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InventarForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Инвентарная ведомость"));
    FDefaultCaption = windowTitle();
    FSheet = std::make_unique<TInventorySheet>(::DM(), this);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    ActionOpen = bar->addAction(QStringLiteral("Открыть"), this, [this] { LoadInventory(0); });
    ActionOpen->setObjectName(QStringLiteral("ActionOpen"));
    ActionOpen->setToolTip(QStringLiteral("Открыть ранее созданную инвентарную ведомость"));
    ActionOpen->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("OPER:INVENTAR")));
    layout->addWidget(bar);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabData = new QWidget(PageControl);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *dataLayout = new QVBoxLayout(TabData);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    int pos = 0;
    for (const GridColumn &c : kColumns) {
        TzvColumn *col = AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width, pos++);
        if (qstrcmp(c.field, "BALANCE_REAL_STRING") == 0) {
            QFont f = Grid->font();
            f.setBold(true);
            col->SetFont(f);
        }
    }
    dataLayout->addWidget(Grid);
    TabGeneral = new QWidget(PageControl);
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    auto *general = new QFormLayout(TabGeneral);
    ComboStatus = new QComboBox(TabGeneral);
    ComboStatus->setObjectName(QStringLiteral("ComboStatus"));
    ComboStatus->addItems(TInventorySheet::StatusItems());
    general->addRow(QStringLiteral("- статус инвентаризации"), ComboStatus);
    connect(ComboStatus, &QComboBox::activated, this, &TInventarForm::StatusBoxChosen);
    PageControl->addTab(TabData, QStringLiteral("Данные"));
    PageControl->addTab(TabGeneral, QStringLiteral("Общие"));
    PageControl->setCurrentWidget(TabGeneral);
    layout->addWidget(PageControl, 1);
    resize(1000, 600);
    AdjustFormStyleToInterface(this);

    const qint64 remembered = GetAppIniFile()->ReadInt64(kSection, QStringLiteral("ID"), 0);
    if (remembered != 0)
        LoadInventory(remembered);
    else
        showStatus(0);
}

TInventarForm::~TInventarForm()
{
    try {
        GetAppIniFile()->WriteInt64(kSection, QStringLiteral("ID"), FSheet->ID());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    FDS->SetDataSet(nullptr);
}

void TInventarForm::showStatus(int item)
{
    const QSignalBlocker block(ComboStatus);
    ComboStatus->setCurrentIndex(item);
}

void TInventarForm::StatusBoxChosen(int item)
{
    if (FSheet->ID() == 0) {
        showStatus(0);
        return;
    }
    showStatus(FSheet->ChooseStatusItem(item));
}

bool TInventarForm::SelectInventory(qint64 &ID)
{
    TSelectInventoryForm dlg(FSheet.get(), ID, this);
    ExecDialog()(&dlg);
    if (!dlg.Chosen)
        return false;
    ID = dlg.ChosenID;
    return true;
}

bool TInventarForm::createSheet(qint64 &ID)
{
    if (!UserProgram()->CheckPolicy(QStringLiteral("OPER:INVENTAR:NEW"))) {
        CreateHintW(QStringLiteral("Пользователю запрещено создавать новые инвентарные ведомости"));
        return false;
    }
    TEditInventoryParamsForm dlg(FSheet->Today(), this);
    if (ExecDialog()(&dlg) != QDialog::Accepted)
        return false;
    ID = FSheet->Create(dlg.Params());
    return true;
}

void TInventarForm::LoadInventory(qint64 ID)
{
    if (ID == 0) {
        // The list opens on the sheet shown now.
        ID = FSheet->ID();
        if (!SelectInventory(ID))
            return;
        if (ID == 0 && !createSheet(ID))
            return;
    }
    load(ID);
}

void TInventarForm::load(qint64 ID)
{
    FDS->SetDataSet(nullptr);
    {
        TMyWaitOpening wait(QStringLiteral("Открытие инвентарной ведомости"), this, this, false, true);
        FSheet->Load(ID);
    }
    if (FSheet->IsOpened())
        FDS->SetDataSet(&FSheet->Table);
    showStatus(FSheet->IsOpened() ? FSheet->StatusItem() : 0);
}
