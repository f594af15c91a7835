#pragma once
// Script lists of an ini section edited in a grid: each key is an entry name, its value the
// script, hot key, barcode and hint joined by " // ".
#include <QObject>
#include <QString>

class CustomIniFile;
class DataSet;
class TzvDBGrid;

class TMyParamsDatasetHelper : public QObject
{
    Q_OBJECT
public:
    static TMyParamsDatasetHelper &Instance();
    // The edit button of the "value" column: a file dialog starting at the row's script;
    // the chosen file becomes the row's "value".
    void EditButtonClick(QObject *Sender);
    // Refuses a row without a script ("Не указан скрипт"); an empty name becomes "Без имени".
    void ParamsDatasetBeforePost(DataSet &DataSet);
    TMyParamsDatasetHelper *GetSelf() { return this; }
};

void ReadParamsSectionToGrid(CustomIniFile *ini, const QString &section, TzvDBGrid *grid);
void WriteParamsGridToSection(CustomIniFile *ini, const QString &section, TzvDBGrid *grid);
