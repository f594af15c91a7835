/*
 * Loads an ini section into a memory data set shown in a grid, and writes the edited rows back to
 * the section. ReadParamsSectionToGrid builds the data set and hooks the shared helper to its
 * BeforePost event and to the grid's edit button; WriteParamsGridToSection walks the rows and then
 * removes keys that no row names. Both sides must keep the same separator and order of parts.
 */
#include "MyParamsDatasetHelper.h"

#include "CustomIniFile.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "StringList.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
const QString kSep = QStringLiteral(" // ");
}

TMyParamsDatasetHelper &TMyParamsDatasetHelper::Instance()
{
    static TMyParamsDatasetHelper helper;
    return helper;
}

void TMyParamsDatasetHelper::EditButtonClick(QObject *Sender)
{
    auto *grid = qobject_cast<TzvDBGrid *>(Sender);
    if (!grid)
        return;
    Field *selected = grid->SelectedField();
    DataSet *ds = grid->ActiveDataSet();
    // Acts in the value column alone, whatever the letter case of its field name.
    if (!selected || !ds || selected->FieldName().compare(QStringLiteral("VALUE"), Qt::CaseInsensitive) != 0)
        return;
    QString start;
    try {
        start = ds->FieldByName(QStringLiteral("value"))->AsString();
    } catch (const Exception &e) {
        // A failed read is reported, but the dialog still opens, without a starting path.
        CreateHintE(e.message(), QStringLiteral("Диалог выбора файла"));
    }
    const QString fileName = QFileDialog::getOpenFileName(grid, QStringLiteral("Выберите файл:"),
                                                          start.isEmpty() ? QString() : QFileInfo(start).absoluteFilePath());
    if (fileName.isEmpty())
        return;
    // With no current row the chosen file starts a new one; otherwise the row under the cursor is
    // changed.
    if (ds->IsEmpty() || ds->Eof())
        ds->Append();
    else
        ds->Edit();
    ds->FieldByName(QStringLiteral("value"))->SetAsString(fileName);
    ds->Post();
}

void TMyParamsDatasetHelper::ParamsDatasetBeforePost(DataSet &ds)
{
    if (Field *value = ds.FindField(QStringLiteral("value")); value && value->AsString().trimmed().isEmpty()) {
        CreateHintE(QStringLiteral("Не указан скрипт"));
        // The exception leaves BeforePost and so stops the post; its text is empty because the
        // hint has already told the user the reason.
        throw EAbort(QString());
    }
    if (Field *name = ds.FindField(QStringLiteral("name")); name && name->AsString().trimmed().isEmpty())
        name->SetAsString(QStringLiteral("Без имени"));
}

void ReadParamsSectionToGrid(CustomIniFile *ini, const QString &section, TzvDBGrid *grid)
{
    StringList pairs;
    ini->ReadSectionValues(section, pairs);
    // A handler the form has set itself is kept.
    if (!grid->OnEditButtonClick)
        grid->OnEditButtonClick = [](QObject *sender) { TMyParamsDatasetHelper::Instance().EditButtonClick(sender); };
    auto *source = new DataSource(grid);
    auto *ds = new MemDataSet();
    // The data set has no owner of its own, so it is deleted when the source goes.
    QObject::connect(source, &QObject::destroyed, [ds] { delete ds; });
    ds->GetFieldDefs().Add(QStringLiteral("name"), ftString, 100);
    ds->GetFieldDefs().Add(QStringLiteral("value"), ftString, 200);
    ds->GetFieldDefs().Add(QStringLiteral("hotkey"), ftString, 50);
    ds->GetFieldDefs().Add(QStringLiteral("BARCODE"), ftString, 50);
    ds->GetFieldDefs().Add(QStringLiteral("HINT"), ftString, 200);
    ds->SetLogChanges(false);
    ds->CreateDataSet();
    ds->BeforePost = [](DataSet &d) { TMyParamsDatasetHelper::Instance().ParamsDatasetBeforePost(d); };
    source->SetDataSet(ds);
    const char *parts[] = {"value", "hotkey", "BARCODE", "HINT"};
    for (int i = 0; i < pairs.Count(); ++i) {
        ds->Append();
        ds->FieldByName(QStringLiteral("name"))->SetAsString(pairs.Names(i));
        // A value "a.txt // F5" fills value and hotkey; BARCODE and HINT stay unset, as the loop
        // ends with the last part found.
        const QStringList values = pairs.ValueFromIndex(i).split(kSep);
        for (int p = 0; p < 4 && p < values.size(); ++p)
            ds->FieldByName(QLatin1String(parts[p]))->SetAsString(values[p]);
        ds->Post();
    }
    ds->First();
    grid->SetDataSource(source);
}

void WriteParamsGridToSection(CustomIniFile *ini, const QString &section, TzvDBGrid *grid)
{
    // Taken before the rows are written, so the list holds just the earlier keys, which may need
    // deleting.
    StringList keys;
    ini->ReadSection(section, keys);
    keys.SetSorted(true);
    DataSet *ds = grid->DataSetOf();
    QStringList written;
    if (ds && ds->Active()) {
        ControlsDisabler off(ds);
        ds->First();
        while (!ds->Eof()) {
            const QString name = ds->FieldByName(QStringLiteral("name"))->AsString();
            // Empty fields are joined too, which keeps each part at its position for the next
            // reading.
            ini->WriteString(section, name,
                             ds->FieldByName(QStringLiteral("value"))->AsString() + kSep
                                 + ds->FieldByName(QStringLiteral("hotkey"))->AsString() + kSep
                                 + ds->FieldByName(QStringLiteral("BARCODE"))->AsString() + kSep
                                 + ds->FieldByName(QStringLiteral("HINT"))->AsString());
            written << name;
            ds->Next();
        }
    }
    // Drops the keys of rows deleted or renamed in the grid: with old keys A and B and rows a and
    // C, A stays because case is ignored, and B goes.
    for (int i = 0; i < keys.Count(); ++i) {
        bool named = false;
        for (const QString &w : written)
            if (w.compare(keys[i], Qt::CaseInsensitive) == 0)
                named = true;
        if (!named)
            ini->DeleteKey(section, keys[i]);
    }
}
