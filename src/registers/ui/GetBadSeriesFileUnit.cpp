/*
 * Reads lists of rejected drug series from a chosen source into one in-memory table, shows the
 * rows in a grid and carries them over into the register. The source picked in a dialog goes to
 * ReadSource, which fills the table and then enables the import button. The import either adds to
 * the register or replaces its contents, and when rows fail it leads to a dialog that can mail a
 * report on them. The grid and the loaders share the table, so the data source is detached while a
 * load or an import runs. The window exists once at a time, and its two settings are kept in the
 * ini file.
 */
#include "GetBadSeriesFileUnit.h"

#include "AppIniFile.h"
#include "BadSeriesImport.h"
#include "BadSeriesReaders.h"
#include "CheckMailParams.h"
#include "ConfirmBadImportBrakReportUnit.h"
#include "CopyTab2Tab.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "ImportBadSeriesTypesUnit.h"
#include "ReadTableUnit.h"
#include "WinColors.h"
#include "badseriesForm.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString FileSection = QStringLiteral("TGetBadSeriesFileForm");

// Holds the window without owning it. As a QPointer it turns null by itself when the window is
// destroyed, so a stale address is not handed out.
QPointer<TGetBadSeriesFileForm> &FileFormInstance()
{
    static QPointer<TGetBadSeriesFileForm> f;
    return f;
}

// Pairs of field name and column title. The order here is the order of the grid columns, since the
// constructor numbers them from 0 while walking the list.
const std::pair<const char *, const char *> FileColumns[] = {
    {"CODE", "CODE"}, {"NAME", "Name"}, {"FORM", "Форма выпуска"}, {"PRODUCERNAME", "producername"},
    {"COUNTRYNAME", "countryname"}, {"SERIA", "seria"}, {"SERIA_ORIGINAL", "Серия в оригинале"}, {"MESS", "mess"},
    {"BREAKDATE", "breakdate"}, {"DATELETTER", "Дата письма"}, {"PARAMNAME", "paramname"}, {"NAMETHIS", "namethis"},
    {"NN", "NN"}, {"PRODUCER", "Producer"}, {"PRODUCERNAMETHIS", "producernamethis"}, {"AGENTNAME", "упаковщик"},
    {"POSTNAME", "Поставщик"}, {"COUNTRYNAMETHIS", "countrynamethis"}, {"EXCEPTMESSAGE", "Текст ошибки импорта"}};

} // namespace

// The fields of the preliminary table a file's columns are mapped to, by their Russian captions
// (the others are the import's own).
const std::pair<const char *, const char *> kBadSeriesMappedFields[] = {
    {"NAME", "Наименование"},
    {"SERIA", "Серия"},
    {"PRODUCERNAME", "Производитель"},
    {"COUNTRYNAME", "Страна"},
    {"MESS", "Письмо (номер)"},
    {"DATELETTER", "Дата письма"},
    {"PARAMNAME", "Причина забраковки"},
    {"FORM", "Форма выпуска"},
    {"CODE", "Код в источнике"},
    {"NAMETHIS", "Наименование в нашем справочнике"},
    {"PRODUCERNAMETHIS", "Производитель в нашем справочнике"},
    {"COUNTRYNAMETHIS", "Страна в нашем справочнике"},
    {"AGENTNAME", "Упаковщик"},
    {"POSTNAME", "Поставщик"},
    {"BREAKDATE", "Дата внесения в источник"},
    {"SERIA_ORIGINAL", "Серия в оригинале"},
    {"BARCODE", "Штрихкод"},
    {"ID_GROUP_BS", "Группа"},
};

// Offers the mapping step the listed fields that Table really has. A name that is not found is
// skipped, so the result may be shorter than the list, or empty. The entries point to fields of
// Table and do not own them.
std::vector<Tab2TabDestColumn> BadSeriesMappingColumns(DataSet *Table)
{
    std::vector<Tab2TabDestColumn> columns;
    for (const auto &[name, caption] : kBadSeriesMappedFields)
        if (::Field *f = Table->FindField(QString::fromLatin1(name)))
            columns.push_back({f, QString::fromUtf8(caption)});
    return columns;
}

// Reads the file into a temporary set first, so a read that returns false leaves Table as it was.
// After a successful read Table is prepared for the import and the columns are copied over by the
// user's mapping.
void LoadBadSeriesFileWizard(MemDataSet *Table)
{
    MemDataSet read;
    QString variant;
    if (!ReadTable(&read, QString(), QString(), QString(), QString(), variant))
        return;
    Table->DisableControls();
    PrepareBadSeriesImportTable(Table);
    Table->EnableControls();
    // Built after the table has been prepared, because the list holds pointers to the fields Table
    // has at this moment.
    const std::vector<Tab2TabDestColumn> columns = BadSeriesMappingColumns(Table);
    QString mapping;
    CopyTab2Tab(&read, Table, nullptr, true, mapping, &columns);
}

// Builds the toolbar, the data page and the settings page, restores the settings and registers the
// window as the current instance. The window deletes itself on closing, so callers must not delete
// it or keep a plain pointer past that.
TGetBadSeriesFileForm::TGetBadSeriesFileForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("GetBadSeriesFileForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Обновление данных для списка забракованных серий"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    SpButtonReadFile = bar->addAction(QStringLiteral("Читать"));
    SpButtonReadFile->setObjectName(QStringLiteral("SpButtonReadFile"));
    SpButtonReadFile->setToolTip(QStringLiteral("Читать новый файл"));
    SpButtonImportRegister = bar->addAction(QStringLiteral("В справочник"));
    SpButtonImportRegister->setObjectName(QStringLiteral("SpButtonImportRegister"));
    SpButtonImportRegister->setToolTip(QStringLiteral("Читать в справочник забракованных серий"));
    SpButtonImportRegister->setEnabled(false);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages, 1);
    Grid = new TzvDBGrid(Pages);
    Grid->setObjectName(QStringLiteral("Grid"));
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    int pos = 0;
    for (const auto &[f, t] : FileColumns)
        AddGridColumn(Grid, QString::fromLatin1(f), QString::fromUtf8(t), 100, pos++);
    Pages->addTab(Grid, QStringLiteral("Данные"));
    auto *settings = new QWidget(Pages);
    auto *form = new QFormLayout(settings);
    EditInputMethod = new QComboBox(settings);
    EditInputMethod->setObjectName(QStringLiteral("EditInputMethod"));
    EditInputMethod->addItems({QStringLiteral("Дополнять старые данные новыми"), QStringLiteral("Закачивать, удалив старые данные")});
    CheckDateFromSeria = new QCheckBox(QStringLiteral("Расшифровать серию типа \"СЕРИЯ от 01.01.01\"\r\nили \"СЕРИЯ(01.01.01)\" с "
                                                      "переносом в поле \"дата выдачи\":"),
                                       settings);
    CheckDateFromSeria->setObjectName(QStringLiteral("CheckDateFromSeria"));
    form->addRow(QStringLiteral("Метод закачки"), EditInputMethod);
    form->addRow(CheckDateFromSeria);
    Pages->addTab(settings, QStringLiteral("Настройки"));
    CustomIniFile *ini = GetAppIniFile();
    // The bounds keep a damaged setting usable: a stored 7 becomes 1 and a stored -1 becomes 0.
    // Index 1 means replacing the old data, so the order of the items in the combo box must not
    // change.
    EditInputMethod->setCurrentIndex(qBound(0, ini->ReadInteger(FileSection, QStringLiteral("InputMethod"), 0), 1));
    CheckDateFromSeria->setChecked(ini->ReadBool(FileSection, QStringLiteral("checkdatefromseria"), true));
    // The first argument is the key under which the cell handler below asks for the style, so the
    // keys must agree in both places.
    Grid->SetShowColumnProperty(QStringLiteral("SERIA"), QStringLiteral("SERIA;SERIA_ORIGINAL"), clRed, clNone, true);
    Grid->SetShowColumnProperty(QStringLiteral("NOTOK"), QStringLiteral("NOTOK"), clRed, clNone, false);
    Grid->SetShowColumnProperty(QStringLiteral("DUBLICATE"), QStringLiteral("DUBlICATE"), clNone, TColor(0xF0FBFF), false);
    // Colours cells by the state of the row. Highlighted cells keep their own look, and nothing is
    // read until the table is open, has rows and has the SERIA_ORIGINAL field. The three checks
    // are independent, so one row can get several styles.
    Grid->OnGetCellParams = [this](QObject *, ::Field *f, CellFont &font, TColor &bg, bool highlight) {
        if (highlight || !Table.Active() || Table.IsEmpty() || !Table.FindField(QStringLiteral("SERIA_ORIGINAL")))
            return;
        auto text = [this](const char *n) { return Table.FieldByName(QString::fromLatin1(n))->AsString(); };
        // Marks a series that differs from its source text: "A12" against an original "A12 от
        // 01.01.01" is marked, while an empty original is not.
        if (!text("SERIA_ORIGINAL").isEmpty() && text("SERIA_ORIGINAL") != text("SERIA"))
            Grid->GetShowColumnProperty(QStringLiteral("SERIA"), f, font, bg);
        // A row counts as failed by its flag or by an error text alone. An empty flag converts to
        // 0 and so does not mark the row.
        if (text("NOTOK").toInt() != 0 || !text("EXCEPTMESSAGE").isEmpty())
            Grid->GetShowColumnProperty(QStringLiteral("NOTOK"), f, font, bg);
        if (text("DUBLICATE").toInt() != 0)
            Grid->GetShowColumnProperty(QStringLiteral("DUBLICATE"), f, font, bg);
    };
    connect(SpButtonReadFile, &QAction::triggered, this, &TGetBadSeriesFileForm::SpButtonReadFileClick);
    connect(SpButtonImportRegister, &QAction::triggered, this, &TGetBadSeriesFileForm::SpButtonImportRegisterClick);
    FileFormInstance() = this;
    resize(900, 500);
}

TGetBadSeriesFileForm::~TGetBadSeriesFileForm()
{
    // Table is a member and is destroyed before the child objects, which the base class deletes
    // later. Without the detaching, the data source would still point to a destroyed table in
    // between.
    DS->SetDataSet(nullptr);
    CustomIniFile *ini = GetAppIniFile();
    ini->WriteInteger(FileSection, QStringLiteral("InputMethod"), EditInputMethod->currentIndex());
    ini->WriteBool(FileSection, QStringLiteral("checkdatefromseria"), CheckDateFromSeria->isChecked());
}

// Deletion on close is deferred to the event loop. Forgetting the instance here keeps Create from
// returning a window that is about to go; the comparison leaves a different registered window
// alone.
void TGetBadSeriesFileForm::closeEvent(QCloseEvent *e)
{
    if (FileFormInstance() == this)
        FileFormInstance() = nullptr;
    QWidget::closeEvent(e);
}

// The result of new is not stored here because the constructor registers the window itself. The
// window is returned without being shown.
TGetBadSeriesFileForm *TGetBadSeriesFileForm::Create()
{
    if (!FileFormInstance())
        new TGetBadSeriesFileForm(nullptr);
    return FileFormInstance();
}

void TGetBadSeriesFileForm::SpButtonReadFileClick()
{
    // The inner block destroys the dialog before the reading starts, so it does not stay around
    // during a long load.
    int source = -1;
    {
        TImportBadSeriesTypesForm dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        source = dialog.Selected();
    }
    ReadSource(source);
}

// Loads the table from the source with the given number, 0 to 3; other values raise an exception
// that ends in the error hint below.
void TGetBadSeriesFileForm::ReadSource(int Source)
{
    try {
        DS->SetDataSet(nullptr);
        // Reattaches the table on leaving the try block, whether normally or by an exception.
        // Unwinding comes before the handlers, so the grid has its data back when the error hint
        // appears.
        struct Reattach
        {
            TGetBadSeriesFileForm *F;
            ~Reattach() { F->DS->SetDataSet(&F->Table); }
        } reattach{this};
        switch (Source) {
        case 0:
            LoadBadSeriesFileWizard(&Table);
            break;
        case 1: {
            TMyWait wait(QStringLiteral("Идет загрузка данных из Фармнет"), this, this, true);
            LoadBadSeriesFileFromFN(&Table, &wait);
            break;
        }
        case 2: {
            TMyWait wait(QStringLiteral("Идет загрузка данных из системы МедЗаказ"), this, this, true);
            LoadBadSeriesFileFromMZ(&Table, &wait);
            break;
        }
        case 3:
            LoadBadSeriesFileFromRZNDEx(&Table, true, {});
            break;
        default:
            throw Exception(QStringLiteral("Не выбрано ни одного варианта..."));
        }
        // Catches a load that ended without an exception but left no open table, such as a first
        // file read that returned false. If an earlier load is still open, the same case passes
        // and the old rows stay.
        if (!Table.Active())
            throw Exception(QStringLiteral("Данные не прочитаны"));
        SpButtonImportRegister->setEnabled(true);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        // EAbort is caught separately above and ends the load without a message; other exceptions
        // are reported here.
        CreateHintE(e.message(), QStringLiteral("Ошибка при загрузке реестра забракованных серий"));
    }
}

// Imports the table after a confirmation. With no errors the window reports the counts and closes;
// otherwise it hides, and the result dialog decides what follows.
void TGetBadSeriesFileForm::SpButtonImportRegisterClick()
{
    const bool replace = EditInputMethod->currentIndex() == 1;
    const QString question = QStringLiteral("Перенести данные в  справочник забракованных серий?\r") +
                             (replace ? QStringLiteral("Данные, которых нет в новой таблице, будут удалены")
                                      : QStringLiteral("Предыдущая таблица будет дополнена данными из новой таблицы"));
    if (!Table.Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (GetConfirm(question) != mrConfirmOk)
        return;
    int added = 0, deleted = 0, errors = 0;
    {
        // The grid must not follow the table while the import works on it. Both the normal path
        // and the catch block attach it again.
        DS->SetDataSet(nullptr);
        TMyWait wait(QStringLiteral("Идет перенос данных"), this, this, true, true);
        try {
            ImportBadSeries(&Table, replace, CheckDateFromSeria->isChecked(), added, deleted, errors, &wait);
        } catch (...) {
            DS->SetDataSet(&Table);
            throw;
        }
        DS->SetDataSet(&Table);
    }
    if (errors == 0) {
        CreateHint(QStringLiteral("Операция прошла успешно.\rДобавлено строк: ") + QString::number(added) +
                        QStringLiteral("\rУдалено строк: ") + QString::number(deleted),
                    QStringLiteral("Импорт забракованных серий"), 300, mtCustom);
        ReloadBadSeriesWindows();
        close();
        return;
    }
    // Hidden and not closed, because closing would schedule deletion while the table is still
    // needed for the report and perhaps for showing the errors.
    hide();
    TConfirmBadIMportBrakReportForm dialog;
    // The record count is taken before the filter below is set in this run.
    dialog.SetCounts(errors, Table.RecordCount(), added, deleted);
    // A continue or a caught exception brings the dialog back, so the user can correct the address
    // or the choices and accept again.
    while (dialog.exec() == QDialog::Accepted) {
        try {
            // Passes rows whose NOTOK is exactly 1; null and empty values are dropped before the
            // conversion. This is narrower than the grid colouring, which takes any nonzero value.
            Table.OnFilterRecord = [](const DataSet &ds, const DataRow &r) {
                const Variant v = ds.RowValue(r, QStringLiteral("NOTOK"));
                return !v.isNullOrEmpty() && v.toInt() == 1;
            };
            Table.SetFiltered(true);
            if (dialog.CheckSendMail->isChecked()) {
                if (dialog.EditAddress->text().trimmed().isEmpty()) {
                    CreateHintW(QStringLiteral("Вами помечено \"послать отчет\", но пропущен адрес!"));
                    continue;
                }
                if (!CheckMailParams(GetAppIniFile(), cmpAll)) {
                    CreateHintW(QStringLiteral("Необходимо сначала указать параметры почты"));
                    continue;
                }
                TMyWait wait(QStringLiteral("формирование отчета"), this);
                // The report is written once, outside the sending loop, so a repeated attempt
                // mails the same archive.
                const TBadSeriesReportFiles files = WriteBadSeriesReport(&Table, &wait);
                wait.SetText(QStringLiteral("Отправка письма"));
                bool cancelled = false;
                for (;;) {
                    try {
                        dialog.SendMail(files.ZipFile);
                        wait.HIDE();
                        CreateHint(QStringLiteral("Письмо отправлено."), QString(), -1, mtCustom);
                        break;
                    } catch (const Exception &e) {
                        // A failed sending is repeated as long as the user agrees. The flag is
                        // needed because break leaves just the inner loop, after success as well
                        // as after a refusal.
                        if (GetConfirm(QStringLiteral("Ошибка почты: ") + e.message(), QString(),
                                       QStringLiteral("Повторить")) != mrConfirmOk) {
                            cancelled = true;
                            break;
                        }
                    }
                }
                if (cancelled)
                    return;
            }
            // The filter is still on here, so the window shown again lists just the failed rows.
            if (dialog.CheckShowErrors->isChecked())
                show();
            else
                close();
            return;
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
}
