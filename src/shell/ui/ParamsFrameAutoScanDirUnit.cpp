/*
 * Builds a settings page where the user edits a table of watched folders and the action for each.
 * The rows live in a memory table that a BindSection callback fills from the device service and
 * shows in the grid. A combo above the rows mirrors the action of the current row and writes a new
 * choice back to it, and the grid's edit button opens a folder or file dialog. Edits stay in the
 * memory table until Save hands it back to the service.
 */
#include "ParamsFrameAutoScanDirUnit.h"

#include "DM.h"
#include "DeviceService.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "ExecuteCommand.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QFileDialog>


// The table is created in the initializer list because the constructor body captures its raw
// pointer in several handlers.
TParamsFrameAUTOScanDir::TParamsFrameAUTOScanDir(QWidget *Owner)
    : TParamsFrameBase(Owner), FTable(std::make_unique<MemDataSet>())
{
    setObjectName(QStringLiteral("ParamsFrameAUTOScanDir"));
    TzvDBGrid *grid = AddGrid(QStringLiteral("GridScanDir"), QStringLiteral("Сканирование каталогов:"));
    QComboBox *command = AddCombo(QStringLiteral("EditDirCommand"), QStringLiteral("Тип действия:"), CommandKindNames());
    NotStored(command); // edits the action of the grid's current row
    MemDataSet *table = FTable.get();
    auto *source = new DataSource(grid);
    // The first callback loads the rows. The second is empty because the rows are written by this
    // class's own Save.
    BindSection(
        grid, TParamsStorage::RawSection, false, QStringLiteral("AutoScanFiles.v2.xml"),
        [this, table, source, grid, command] {
            if (DM())
                DM()->Devices().GetAutoScanDirIni(*table);
            // The column stores a number, and this shows its name instead. A number outside the
            // list falls back to its own digits, so an unknown action stays visible.
            if (Field *f = table->FindField(QStringLiteral("DirCommand")))
                f->OnGetText = [](const Field &field, bool) {
                    return CommandKindNames().value(field.AsInteger(), field.AsString());
                };
            source->SetDataSet(table);
            grid->SetDataSource(source);
            // Copies the current row's action into the combo; with no rows, index -1 leaves the
            // combo blank. The list and the grid text both come from CommandKindNames, so the
            // stored number serves as the index.
            auto sync = [table, command](DataSet &) {
                Field *f = table->FindField(QStringLiteral("DirCommand"));
                command->setCurrentIndex(f && !table->IsEmpty() ? f->AsInteger() : -1);
            };
            table->AfterScroll = sync;
            // Called once by hand so that the combo is right before the first move between rows.
            sync(*table);
        },
        [] {});
    // Default columns are added only when the grid has none, so columns that already exist are not
    // doubled.
    if (grid->Columns().Count() == 0) {
        const char *captions[][2] = {{"DirName", "Каталог"},
                                     {"AliasName", "Условное обозначение"},
                                     {"DirCommand", "Тип действия"},
                                     {"DirFileName", "Командная строка"}};
        for (const auto &c : captions) {
            TzvColumn *col = grid->Columns().Add();
            col->SetFieldName(QLatin1String(c[0]));
            col->SetTitleCaption(QString::fromUtf8(c[1]));
            col->SetWidth(150);
        }
    }
    // The activated signal comes only from a choice by the user. The setCurrentIndex call in sync
    // does not raise it, so moving between rows cannot write back into the table.
    connect(command, &QComboBox::activated, this, [table](int index) {
        if (!table->Active())
            return;
        // An empty table gets a new row, and a browsed row is switched to editing. A row already
        // being edited is left as it is, which keeps its unposted changes.
        if (table->IsEmpty())
            table->Append();
        else if (table->State() == dsBrowse)
            table->Edit();
        table->FieldByName(QStringLiteral("DirCommand"))->SetAsInteger(index);
        table->Post();
    });
    grid->OnEditButtonClick = [this, grid, table](QObject *) {
        Field *f = grid->SelectedField();
        if (!f)
            return;
        QString chosen;
        if (f->FieldName().compare(QStringLiteral("DirName"), Qt::CaseInsensitive) == 0)
            chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Укажите каталог:"), f->AsString());
        else if (f->FieldName().compare(QStringLiteral("DirFileName"), Qt::CaseInsensitive) == 0)
            chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Укажите файл:"), f->AsString(),
                                                  QStringLiteral("Скрипты (VBS, JS, PAS) (*.vbs *.js *.pas);;"
                                                                 "Программы (EXE) (*.exe *.bat)"));
        // Covers a cancelled dialog as well as a column that has no dialog; in both cases the row
        // is not touched.
        if (chosen.isEmpty())
            return;
        if (table->IsEmpty())
            table->Append();
        else if (table->State() == dsBrowse)
            table->Edit();
        f->SetAsString(chosen);
        table->Post();
    };
    BindSpin(AddSpin(QStringLiteral("EditScanDirsDelay"), QStringLiteral("Задержка реакции в секундах"), 0, 100000),
             PARAMS_APP(ScanDirsDelay));
}

TParamsFrameAUTOScanDir::~TParamsFrameAUTOScanDir()
{
    // Detached first, because FTable is destroyed right after this body and must not call the
    // handler on its way out.
    FTable->AfterScroll = nullptr;
}

// Extends the base save with the folder table, then lets the service check its folders against the
// new rows. Without a data module only the base part runs.
void TParamsFrameAUTOScanDir::Save()
{
    try {
        // Runs before CheckAutoScanDir so that the bound reaction delay is dealt with first. If it
        // throws, the folder table is not written either.
        TParamsFrameBase::Save();
        if (TDM *dm = DM()) {
            dm->Devices().SaveAutoScanDirIni(*FTable);
            dm->Devices().CheckAutoScanDir();
        }
    } catch (const Exception &e) {
        // The error ends here as a hint on screen, so the caller gets no exception and cannot tell
        // that saving failed.
        CreateHintE(QStringLiteral("Ошибка при просмотре настроек параметров сканирования каталогов: \r") + e.message());
    }
}
