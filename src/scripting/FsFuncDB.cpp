// TcallmethodclassDB (category "DB(Drontex)"): table import and export for scripts — reading
// table files into client datasets with or without the import dialog, the copy through the
// field-mapping dialog, appending datasets, and writing datasets to workbooks, text and arrays.
// Each function forwards to the library routine of its name.
#include "CopyTab2Tab.h"
#include "DataSetLoading.h"
#include "Exceptions.h"
#include "FsFuncUnit.h"
#include "ReadTableUnit.h"
#include "ScriptDataSets.h"
#include "ScriptStrings.h"
#include "SpreadsheetLoading.h"
#include "zvDB.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

#include <iterator>

using fsfunc::Entry;
using fsfunc::Named;

namespace {
// Category of the function entries below; the enum entry uses this slot for its list of values
// instead.
const char *const Cat = "DB(Drontex)";

// The handlers below read arguments by their position in these declarations, counting from zero,
// so adding, removing or moving a parameter means renumbering the matching handler. In ReadTable,
// for example, pCDS is argument 0 and SessionVarName is argument 4. Handlers read optional
// arguments without testing whether the script gave them, so default values are stated here and
// not in the C++ code. The order of names in the enum matters too, because the chosen value is
// cast to the C++ enum by its number.
const Entry kDBEntries[] = {
    {Entry::Function, R"~(function ReadTable(pCDS :TClientDataset; const pFileName: string = ''; const pIDFieldName: string = ''; const pDopFieldName :string = '';const SessionVarName :string=''; const StoredVariantName :string = ''): boolean)~", Cat, R"~(Читать таблицу из другого датасета)~"},
    {Entry::Function, R"~(function ReadTable1(pCDS :TClientDataset; const pFileName: string; const pIDFieldName: string; const pDopFieldName :string;const SessionVarName :string; var StoredVariantName :string): boolean)~", Cat, R"~(Читать таблицу из другого датасета (с указанием предустановки))~"},
    {Entry::Enum, "TXLSFormatCells", "xfcDefault,xfcNoFormat,xfcFormat", nullptr},
    {Entry::Function, R"~(function ReadTableFromParams(pCDS :TclientDataset; pFilename :string; StoredVariantName :string; pIDFieldName :string = ''; pDopFieldName :string = ''; pDriver :integer = 0; pDecode :integer = 0; pDecodeDBF : integer = 0; pNoHeader :boolean = false; pMissRows :integer = 0; pMissRowsToString :string = ''; pCheckTab :boolean = false; pDelimiter :string = '';  pNoCSVAlgoritm :boolean = false; pNullF :boolean = false; pNullFNum :integer = 0; pNoString :string = ''; pStopField :string = ''; UseFormatCells :TXLSFormatCells = xfcDefault) :boolean)~", Cat, R"~(Читать таблицу из другого датасета без диалога с указанием предустановки, либо параметров. Если предустановка указана, то параметры инициализируются из нее)~"},
    {Entry::Function, R"~(function CopyTab2Tab(pSource: TDataSet; pDestination: TComponent;Mappings :TStrings; ClearBefore :Boolean;  var StoredVariant :string): boolean)~", Cat, R"~(Copy table with mapping dialog )~"},
    {Entry::Function, R"~(procedure SaveDatasetToExcel(FileName: string; Dataset: TDataSet; Fields :TStrings = nil; WF: TMyWait = nil; ShowResult :boolean = false; p0asNULL :boolean = False; UseOle :Boolean = false; UseOldNativeMethod :boolean = false))~", Cat, R"~(SaveDatasetToExcel)~"},
    {Entry::Function, R"~(procedure SaveDatasetToExcel1(FileName: string; Dataset: TDataSet; Fields :string; WF: TMyWait = nil; ShowResult :boolean = false; p0asNULL :boolean = False; UseOle :Boolean = false; UseOldNativeMethod :boolean = false))~", Cat, R"~(SaveDatasetToExcel1)~"},
    {Entry::Function, R"~(procedure SaveDatasetToTxt(FileName: string; Dataset: TDataSet; Fields :TStrings = nil; p0AsNull: Boolean = false; Delimiter :string=''; ShowDialog :Boolean = False; WF :TMyWait = nil))~", Cat, R"~(Функция сохраняет любой TDataset в текстовый файл.)~"},
    {Entry::Function, R"~(procedure SaveDatasetToTxt1(FileName: string; Dataset: TDataSet; Fields :string; p0AsNull: Boolean = false; Delimiter :string=''; ShowDialog :Boolean = False; WF :TMyWait = nil))~", Cat, R"~(SaveDatasetToTxt1)~"},
    {Entry::Function, R"~(function SaveDatasetToString(Dataset: TDataSet; Fields :TStrings = nil; p0AsNull: Boolean = true; Delimiter :string=''; ShowDialog :Boolean = False; WF :TMyWait = nil) :string)~", Cat, R"~(Функция сохраняет любой TDataset в строку (строки разделены разделителями, поля-  табуляцией).)~"},
    {Entry::Function, R"~(function SaveDatasetToString1(Dataset: TDataSet; Fields :string; p0AsNull: Boolean = true; Delimiter :string=''; ShowDialog :Boolean = False; WF :TMyWait = nil) :string)~", Cat, R"~(SaveDatasetToString1)~"},
    {Entry::Function, R"~(function ReadDataSetToArray(SourceDataset :TDataSet;ColumnsFirst :Boolean=true;  const Fields :string = '') :Variant)~", Cat, R"~(Функция считывает любой TDataset в вариантный массив данных.)~"},
    {Entry::Function, R"~(procedure ReadDataSet(DestinationCDS :TClientDataSet; SourceDataSet :TDataSet; UseGetRecords :boolean = false))~", Cat, R"~(Читаем таблицу из Excel)~"},
    {Entry::Function, R"~(procedure TableAppend(ResultTable: Tdataset; Source: TDataSet; p0asNULL: boolean = False; Fields: string=''; UseProgress :Boolean =false; KeyFields: string=''))~", Cat, R"~(Функция сохраняет любой TDataset в другой, используя добавление.)~"},
    {Entry::Function, R"~(function ReadTXT(const DestinationCDS :TClientDataset;const SourceFileName: string;const Delimiter: string = #09; const FieldNames: boolean = True;const MissStrings: string = '';const Conversion: ConversionTypes = ctNone;const NullF: Boolean = false;const NullFNum: Integer = 1;const NoCSVAlgoritm: boolean = false;const MissRows: integer = 0;const MissRowsToString :string = '';const StopField :string = ''): boolean)~", Cat, R"~(Читаем таблицу из текста)~"},
    {Entry::Function, R"~(function ReadTXTList(const DestinationCDS :TClientDataset;const SourceData: TStrings;const Delimiter: string = #09;const FieldNames: boolean = True;const MissStrings: string = '';const Conversion: ConversionTypes = ctNone;const NullF: Boolean = false;const NullFNum: Integer = 1;const NoCSVAlgoritm: boolean = false;const MissRows: integer = 0;const MissRowsToString :string = '';const StopField :string = ''): boolean)~", Cat, R"~(Читаем таблицу из списка строк)~"},
    {Entry::Function, R"~(function ReadXML(DestinationCDS :TClientDataset; SourceFileName: string): Boolean)~", Cat, R"~(Читаем таблицу из XML)~"},
    {Entry::Function, R"~(function ReadXLS(const DestinationCDS :TClientDataset;const SourceFileName: string; UseOLE :Boolean = false; UseFirstRowAsFieldNames :Boolean = true; MissRows :integer = 0;UseOLDMethodForOLE :boolean = false; const MissRowsToString :string = '';const StopField :string = ''; ShowWait :boolean = true; WaitForm :TmyWait = nil; CanStop :boolean = false; UseFormatCells :TXLSFormatCells = xfcDefault; SheetName :string = ''): boolean)~", Cat, R"~(Читаем таблицу из Excel)~"},
};

// Gives null both for a missing object and for an object that is not a dataset wrapper, so the
// caller decides whether that is an error and with what message. The result points into the
// wrapper and must not be deleted.
DataSet *dataSetArg(CallContext &c, int i)
{
    auto *w = dynamic_cast<ScriptDataSet *>(c.ArgObject(i));
    return w ? &w->Data() : nullptr;
}

// For arguments that may be any kind of dataset but must be present. The exception leaves the
// handler before the library routine is entered, so a missing dataset never leads to a half-done
// export.
DataSet *requiredDataSet(CallContext &c, int i)
{
    DataSet *ds = dataSetArg(c, i);
    if (!ds)
        throw Exception(QStringLiteral("Не задан набор данных"));
    return ds;
}

// For destinations that a reader fills: the argument must wrap an in-memory dataset, and that
// dataset must be open to writing. A missing object, a foreign object and a dataset of another
// kind all end in the same message.
MemDataSet *memArg(CallContext &c, int i)
{
    auto *w = dynamic_cast<ScriptDataSet *>(c.ArgObject(i));
    MemDataSet *m = w ? w->Mem() : nullptr;
    if (!m)
        throw Exception(QStringLiteral("Набор данных должен быть TClientDataSet"));
    // A non-null m proves that w is non-null as well, so this call has to stay below the test.
    w->CheckWritable();
    return m;
}

// Null when the argument is not a string list, which is how a script's nil for Fields or Mappings
// reaches the library. The list stays owned by its script wrapper.
StringList *listArg(CallContext &c, int i)
{
    ScriptStrings *l = ScriptStringsOf(c.Arg(i));
    return l ? &l->List() : nullptr;
}

// The wait window is optional: nil and an object of another class both come out as null, without
// an error.
TMyWait *waitArg(CallContext &c, int i) { return qobject_cast<TMyWait *>(c.ArgObject(i)); }

// The name the dialog leaves in the local string is dropped on return. A script that wants it back
// calls ReadTable1, where the same parameter is a var one.
Variant readTable(CallContext &c)
{
    QString variant; // the dialog starts without a stored variant whatever the script gives
    return Variant(ReadTable(memArg(c, 0), c.ArgString(1), c.ArgString(2), c.ArgString(3), c.ArgString(4), variant));
}

// Argument 5 goes both ways: its text is the starting value, and whatever ReadTable leaves in the
// string is written back to the script variable.
Variant readTable1(CallContext &c)
{
    QString variant = c.ArgString(5);
    // The result is kept in a local so that the write-back can happen between the call and the
    // return. The write-back does not depend on ok; only an exception skips it.
    const bool ok = ReadTable(memArg(c, 0), c.ArgString(1), c.ArgString(2), c.ArgString(3), c.ArgString(4), variant);
    c.SetArg(5, Variant(variant));
    return Variant(ok);
}

// Nineteen arguments, 0 to 18, are passed in the order of the declaration. Neighbours often share
// a type, such as the three integers 5 to 7, so the compiler would not notice two of them being
// swapped.
Variant readTableFromParams(CallContext &c)
{
    return Variant(ReadTableFromParams(memArg(c, 0), c.ArgString(1), c.ArgString(2), c.ArgString(3), c.ArgString(4),
                                       c.ArgInteger(5), c.ArgInteger(6), c.ArgInteger(7), c.ArgBoolean(8),
                                       c.ArgInteger(9), c.ArgString(10), c.ArgBoolean(11), c.ArgString(12),
                                       c.ArgBoolean(13), c.ArgBoolean(14), c.ArgInteger(15), c.ArgString(16),
                                       c.ArgString(17), TXLSFormatCells(c.ArgEnum(18))));
}

// Uses dataSetArg and not requiredDataSet, because source and destination have messages of their
// own. When both are unsuitable, the source is the one reported.
Variant copyTab2Tab(CallContext &c)
{
    DataSet *source = dataSetArg(c, 0);
    DataSet *destination = dataSetArg(c, 1);
    if (!source)
        throw Exception(QStringLiteral("Неподходящий источник данных"));
    if (!destination)
        throw Exception(QStringLiteral("Неподходящий приемник данных"));
    QString variant = c.ArgString(4);
    // The mapping list may be null here. As in readTable1, the stored variant name is read before
    // the call and handed back after it, whether or not the copy succeeded.
    const bool ok = CopyTab2Tab(source, destination, listArg(c, 2), c.ArgBoolean(3), variant);
    c.SetArg(4, Variant(variant));
    return Variant(ok);
}

// The field list may be null. The library call is made for its effect only, so the script gets an
// empty Variant, as in the other procedures of this table.
Variant saveDatasetToExcel(CallContext &c)
{
    SaveDatasetToExcel(c.ArgString(0), requiredDataSet(c, 1), listArg(c, 2), waitArg(c, 3), c.ArgBoolean(4),
                       c.ArgBoolean(5), c.ArgBoolean(6), c.ArgBoolean(7));
    return Variant();
}

// Differs from saveDatasetToExcel in argument 2 only: the field names come as one string, which is
// passed on unsplit.
Variant saveDatasetToExcel1(CallContext &c)
{
    SaveDatasetToExcel1(c.ArgString(0), requiredDataSet(c, 1), c.ArgString(2), waitArg(c, 3), c.ArgBoolean(4),
                        c.ArgBoolean(5), c.ArgBoolean(6), c.ArgBoolean(7));
    return Variant();
}

// The wait window is the last argument here, number 6, while in the workbook export it is number
// 3.
Variant saveDatasetToTxt(CallContext &c)
{
    SaveDatasetToTxt(c.ArgString(0), requiredDataSet(c, 1), listArg(c, 2), c.ArgBoolean(3), c.ArgString(4),
                     c.ArgBoolean(5), waitArg(c, 6));
    return Variant();
}

// The string form of the text export; argument 2 is passed on as it is and the remaining positions
// match saveDatasetToTxt.
Variant saveDatasetToTxt1(CallContext &c)
{
    SaveDatasetToTxt1(c.ArgString(0), requiredDataSet(c, 1), c.ArgString(2), c.ArgBoolean(3), c.ArgString(4),
                      c.ArgBoolean(5), waitArg(c, 6));
    return Variant();
}

// With no file name in front, each argument sits one place lower than in saveDatasetToTxt: the
// dataset is 0 and the wait window is 5.
Variant saveDatasetToString(CallContext &c)
{
    return Variant(SaveDatasetToString(requiredDataSet(c, 0), listArg(c, 1), c.ArgBoolean(2), c.ArgString(3),
                                       c.ArgBoolean(4), waitArg(c, 5)));
}

// Unlike the other two string forms, this one splits the field names itself and then calls the
// same routine as saveDatasetToString.
Variant saveDatasetToString1(CallContext &c)
{
    const QString fields = c.ArgString(1);
    StringList list;
    // An empty string must become a null list further down, the same as nil in
    // SaveDatasetToString, and not an empty list. The local list lives until the call has
    // returned.
    if (!fields.isEmpty())
        StringToList(fields, list, QStringLiteral(";,"));
    return Variant(SaveDatasetToString(requiredDataSet(c, 0), fields.isEmpty() ? nullptr : &list, c.ArgBoolean(2),
                                       c.ArgString(3), c.ArgBoolean(4), waitArg(c, 5)));
}

// The library routine already returns a Variant, so it is passed through without wrapping.
Variant readDataSetToArray(CallContext &c)
{
    return ReadDataSetToArray(requiredDataSet(c, 0), c.ArgBoolean(1), c.ArgString(2));
}

// The destination must be a writable in-memory dataset, while the source may be of any kind. The
// four empty braces stand for parameters that scripts cannot set, which leaves UseGetRecords as
// the only option.
Variant readDataSet(CallContext &c)
{
    ReadDataSet(memArg(c, 0), requiredDataSet(c, 1), {}, {}, {}, {}, c.ArgAsBoolean(2));
    return Variant();
}

// Both sides may be any dataset, so a destination that is not a TClientDataSet is accepted here,
// in contrast to the reading functions.
Variant tableAppend(CallContext &c)
{
    TableAppend(requiredDataSet(c, 0), requiredDataSet(c, 1), c.ArgBoolean(2), c.ArgString(3), c.ArgBoolean(4),
                c.ArgString(5));
    return Variant();
}

// Conversion arrives as an enum number and is cast without a range test, so the script's
// ConversionTypes must list its values in the C++ order.
Variant readTXT(CallContext &c)
{
    return Variant(ReadTXT(memArg(c, 0), c.ArgString(1), c.ArgString(2), c.ArgBoolean(3), c.ArgString(4),
                           ConversionTypes(c.ArgEnum(5)), c.ArgBoolean(6), c.ArgInteger(7), c.ArgBoolean(8),
                           c.ArgInteger(9), c.ArgString(10), c.ArgString(11)));
}

Variant readTXTList(CallContext &c)
{
    StringList *lines = listArg(c, 1);
    // Stands in for a missing list, so nil reads as no lines at all. Being a named object, it also
    // lets the conditional below yield a reference and spares a copy of a long list.
    const StringList none;
    return Variant(ReadTXTList(memArg(c, 0), lines ? *lines : none, c.ArgString(2), c.ArgBoolean(3), c.ArgString(4),
                               ConversionTypes(c.ArgEnum(5)), c.ArgBoolean(6), c.ArgInteger(7), c.ArgBoolean(8),
                               c.ArgInteger(9), c.ArgString(10), c.ArgString(11)));
}

Variant readXML(CallContext &c) { return Variant(ReadXML(memArg(c, 0), c.ArgString(1))); }

// Thirteen arguments, 0 to 12. The wait window at 9 may be null, and the sheet name comes last.
Variant readXLS(CallContext &c)
{
    return Variant(ReadXLS(memArg(c, 0), c.ArgString(1), c.ArgBoolean(2), c.ArgBoolean(3), c.ArgInteger(4),
                           c.ArgBoolean(5), c.ArgString(6), c.ArgString(7), c.ArgBoolean(8), waitArg(c, 9),
                           c.ArgBoolean(10), TXLSFormatCells(c.ArgEnum(11)), c.ArgString(12)));
}

// Pairs each declared function with its handler under the upper-case form of its name. A function
// added to the declarations needs a line here too; the enum entry has none.
const Named kDBHandlers[] = {
    {"READTABLE", readTable},
    {"READTABLE1", readTable1},
    {"READTABLEFROMPARAMS", readTableFromParams},
    {"COPYTAB2TAB", copyTab2Tab},
    {"SAVEDATASETTOEXCEL", saveDatasetToExcel},
    {"SAVEDATASETTOEXCEL1", saveDatasetToExcel1},
    {"SAVEDATASETTOTXT", saveDatasetToTxt},
    {"SAVEDATASETTOTXT1", saveDatasetToTxt1},
    {"SAVEDATASETTOSTRING", saveDatasetToString},
    {"SAVEDATASETTOSTRING1", saveDatasetToString1},
    {"READDATASETTOARRAY", readDataSetToArray},
    {"READDATASET", readDataSet},
    {"TABLEAPPEND", tableAppend},
    {"READTXT", readTXT},
    {"READTXTLIST", readTXTList},
    {"READXML", readXML},
    {"READXLS", readXLS},
};
} // namespace

// Both tables go in with their element counts, taken from the arrays themselves, so adding a line
// to either needs no change here.
void RegisterTcallmethodclassDB(ScriptScope &scope)
{
    fsfunc::RegisterTable(scope, kDBEntries, std::size(kDBEntries), kDBHandlers, std::size(kDBHandlers));
}
