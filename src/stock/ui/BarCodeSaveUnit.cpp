#include "BarCodeSaveUnit.h"

#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GetParamSaveBarCodeUnit.h"
#include "GridColumnHelpers.h"
#include "InventarUnit.h"
#include "InventoryBarcodes.h"
#include "UiPort.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

TBarCodeSaveForm::TBarCodeSaveForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("BarCodeSaveForm"));
    setWindowTitle(QStringLiteral("Экспорт штрих-кодов"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    ActionBuild = bar->addAction(QStringLiteral("Пересчитать остатки в ведомости"));
    ActionBuild->setObjectName(QStringLiteral("ActionBuild"));
    ActionSave = bar->addAction(QStringLiteral("Сохранить список штрих-кодов на внешнее устройство"));
    ActionSave->setObjectName(QStringLiteral("ActionSave"));
    layout->addWidget(bar);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    AddGridColumn(Grid, QStringLiteral("BARCODE"), QStringLiteral("Штрих-код"), 120, 0);
    AddGridColumn(Grid, QStringLiteral("NAME"), QStringLiteral("Наименование"), 320, 1);
    AddGridColumn(Grid, QStringLiteral("BALANCE_STRING"), QStringLiteral("Остаток"), 80, 2);
    Grid->SetDataSource(FDS);
    layout->addWidget(Grid, 1);
    ExecParams = [](TGetParamSaveBarCodeForm *d) { return TInventarForm::ExecDialog()(d); };
    connect(ActionBuild, &QAction::triggered, this, &TBarCodeSaveForm::BuildList);
    connect(ActionSave, &QAction::triggered, this, &TBarCodeSaveForm::SaveList);
    resize(640, 420);
}

TBarCodeSaveForm::~TBarCodeSaveForm() { FDS->SetDataSet(nullptr); }

void TBarCodeSaveForm::BuildList()
{
    auto *inv = qobject_cast<TInventarForm *>(parentWidget());
    if (!inv) {
        CreateHintW(QStringLiteral("Данная форма рассчитана только на работу с инвентаризацией"));
        return;
    }
    if (!inv->Sheet().Table.Active()) {
        CreateHintW(QStringLiteral("Не открыта инвентаризация, на основе которой строятся данные"));
        return;
    }
    TMyWait wait(QStringLiteral("Идет сбор данных"), this);
    FLists = std::make_unique<TInventoryBarcodes>(::DM(), &inv->Sheet());
    FDS->SetDataSet(nullptr);
    FLists->BuildExportList(Table);
    FDS->SetDataSet(&Table);
}

void TBarCodeSaveForm::SaveList()
{
    if (!Table.Active() || Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Нет данных, которые нужно передавать!"), QStringLiteral("!"));
        return;
    }
    for (;;) {
        TGetParamSaveBarCodeForm params(this);
        if (ExecParams(&params) != QDialog::Accepted)
            return;
        const QString file = params.FileName();
        if (file.isEmpty()) {
            CreateHintW(QStringLiteral("Не указан файл, куда сохранять"), QStringLiteral("!"));
            continue;
        }
        const BarcodeListFormat f = params.Format();
        {
            TMyWait wait(QStringLiteral("Идет сохранение"), this);
            TInventoryBarcodes::WriteExportFile(file, TInventoryBarcodes::ExportText(Table, f.FieldsDelimiter, f.FloatDelimiter));
        }
        UiPort().Message(TMessageKind::Information, QStringLiteral("Файл сохранен"), QStringLiteral("!"));
        return;
    }
}
