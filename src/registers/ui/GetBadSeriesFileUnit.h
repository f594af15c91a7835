#pragma once
#include <vector>
// The window "Обновление данных для списка забракованных серий": reads a source into the
// preliminary table (the source dialog, then the reader), shows it with the three colour rules
// and moves it into the register (ImportBadSeries), with the error dialog, report and mail.
#include "MemDataSet.h"

#include <QWidget>

class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
class QTabWidget;
class TzvDBGrid;

class TGetBadSeriesFileForm : public QWidget
{
    Q_OBJECT
public:
    explicit TGetBadSeriesFileForm(QWidget *parent = nullptr);
    ~TGetBadSeriesFileForm() override;
    // The window (one, owned by the application).
    static TGetBadSeriesFileForm *Create();

    // "Читать новый файл": the source dialog and its reader.
    void SpButtonReadFileClick();
    // "Читать в справочник забракованных серий": the transfer.
    void SpButtonImportRegisterClick();
    // The source of the read command (0 file, 1 Farmnet, 2 MedZakaz, 3 regulator).
    void ReadSource(int Source);

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QTabWidget *Pages = nullptr;
    QAction *SpButtonReadFile, *SpButtonImportRegister;
    QComboBox *EditInputMethod;
    QCheckBox *CheckDateFromSeria;

protected:
    // A closed window is on its way out: the next Create makes a new one.
    void closeEvent(QCloseEvent *e) override;
};

// The file reader: the table wizard reads a file, the user maps its columns onto the
// preliminary table (which is rebuilt first).
void LoadBadSeriesFileWizard(MemDataSet *Table);
// The preliminary table's fields a file is mapped to, with their Russian captions.
struct Tab2TabDestColumn;
class DataSet;
std::vector<Tab2TabDestColumn> BadSeriesMappingColumns(DataSet *Table);
