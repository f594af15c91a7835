#include "TableExportWriters.h"

#include "DbfTable.h"
#include "ParadoxTable.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "zvDB.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDate>
#include <QFileInfo>
#include <QSet>

TExportWriter ChooseExportWriter(const QString &fileName, const TExportFlags &flags, TExportTableType *tableType)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    const QString EXT = ext.toUpper();
    TExportTableType type = TExportTableType::None;
    TExportWriter w = TExportWriter::None;
    if (ext.isEmpty() || ext == QLatin1String(".") || (EXT == QLatin1String(".DBF") && flags.UseNativeDBF)) {
        w = TExportWriter::NativeDbf;
    } else if (EXT == QLatin1String(".DB") || EXT == QLatin1String(".DBF")
               || (EXT == QLatin1String(".TXT") && flags.UseTXTBDE)) {
        w = TExportWriter::BdeTable;
        type = EXT == QLatin1String(".DB")    ? TExportTableType::Paradox
               : EXT == QLatin1String(".TXT") ? TExportTableType::Ascii
               : flags.UseFoxPro              ? TExportTableType::FoxPro
                                              : TExportTableType::DBase;
    } else if (EXT == QLatin1String(".TXT")) {
        w = TExportWriter::TabText;
    } else if (EXT == QLatin1String(".CSV")) {
        w = TExportWriter::CsvText;
    } else if (EXT == QLatin1String(".XLS")) {
        w = TExportWriter::Excel;
    } else if (EXT == QLatin1String(".DOC")) {
        w = TExportWriter::Word;
    } else if (EXT == QLatin1String(".XML") || EXT == QLatin1String(".CDS")) {
        w = TExportWriter::ClientDataSet;
    }
    if (tableType)
        *tableType = type;
    return w;
}

StringList GetCheckedFieldList(const std::vector<TExportRow> &rows)
{
    StringList out;
    for (const TExportRow &r : rows) {
        if (!r.Checked)
            continue;
        if (!r.FieldName.isEmpty() && !r.Title.isEmpty())
            out.Add(r.FieldName + QLatin1Char('=') + r.Title);
        else if (!r.Title.isEmpty())
            out.Add(r.Title);
        else if (!r.FieldName.isEmpty())
            out.Add(r.FieldName);
    }
    return out;
}

::DataType ExportFieldType(TExportWriter writer, TExportTableType tableType, ::DataType source)
{
    const bool bde = writer == TExportWriter::BdeTable;
    switch (source) {
    case ftAutoInc:
        return ftInteger;
    case ftLargeint:
        return bde ? ftFloat : ftLargeint;
    case ftBCD:
    case ftFMTBcd:
        return writer == TExportWriter::ClientDataSet ? source : ftFloat;
    case ftCurrency:
        return writer == TExportWriter::NativeDbf || (bde && tableType != TExportTableType::Paradox) ? ftFloat
                                                                                                     : ftCurrency;
    case ftTime:
        return writer == TExportWriter::ClientDataSet ? ftTime : ftDateTime;
    default:
        return source;
    }
}

namespace {

// The DBF form of the output names: cut to 10 characters and made unique.
QStringList dbfNames(const QStringList &titles)
{
    QStringList out;
    QSet<QString> used;
    for (const QString &t : titles) {
        QString base = t.trimmed();
        if (base.isEmpty())
            base = QStringLiteral("FIELD");
        QString name = base.left(10);
        for (int k = 1; used.contains(name.toUpper()); ++k) {
            const QString suffix = QString::number(k);
            name = base.left(10 - int(suffix.size())) + suffix;
        }
        used.insert(name.toUpper());
        out << name;
    }
    return out;
}

// The XML packet form keeps field names as attribute names: other characters become "_",
// a name that does not start with a letter gets "_" in front, and names are made unique.
QStringList xmlNames(const QStringList &titles)
{
    QStringList out;
    QSet<QString> used;
    for (const QString &t : titles) {
        QString base = t.trimmed();
        for (QChar &c : base)
            if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
                c = u'_';
        if (base.isEmpty() || !(base[0].isLetter() || base[0] == u'_'))
            base.prepend(u'_');
        QString name = base;
        for (int k = 1; used.contains(name.toUpper()); ++k)
            name = base + QString::number(k);
        used.insert(name.toUpper());
        out << name;
    }
    return out;
}

void setProgress(TMyWait *wf, int pos)
{
    if (wf)
        wf->SetProgressBarPos(pos);
}

// The shared table scheme: output fields from the rows in row form, titles replaced by the
// created names, rows copied by their text forms.
void fillTable(MemDataSet &out, std::vector<TExportRow> &rows, DataSet *data, TExportWriter writer,
               TExportTableType type, TMyWait *wf, QStringList &warnings, bool xml = false)
{
    std::vector<TExportRow *> taking;
    QStringList titles;
    for (TExportRow &r : rows)
        if (r.Checked && r.FieldRef) {
            taking.push_back(&r);
            titles << r.Title;
        }
    const bool dbf = writer == TExportWriter::NativeDbf
                     || (writer == TExportWriter::BdeTable && type != TExportTableType::Paradox);
    const QStringList names = dbf ? dbfNames(titles) : xml ? xmlNames(titles) : titles;
    // the desktop tables hold texts of at most 254 characters here
    const bool narrow = dbf || (writer == TExportWriter::BdeTable && type == TExportTableType::Paradox);
    out.Close();
    out.GetFieldDefs().Clear();
    QSet<QString> seen;
    for (size_t i = 0; i < taking.size(); ++i) {
        const Field *src = taking[i]->FieldRef;
        const ::DataType t = ExportFieldType(writer, type, src->DataType());
        int size = DataTypeHasSize(t) ? src->Size() : 0;
        if ((t == ftFloat && src->DataType() != ftFloat) || (t == ftCurrency && writer != TExportWriter::ClientDataSet))
            size = 0;
        // A memo becomes a 254-character text in a DBF or Paradox file.
        ::DataType outType = t;
        if (narrow && (t == ftMemo || t == ftWideMemo || t == ftBlob)) {
            outType = ftString;
            size = 254;
        } else if (narrow && (t == ftString || t == ftWideString)) {
            outType = ftString;
            size = qBound(1, size, 254);
        }
        if (seen.contains(names[qsizetype(i)].toUpper()))
            throw Exception(QStringLiteral("Повторяется имя поля ") + names[qsizetype(i)]);
        seen.insert(names[qsizetype(i)].toUpper());
        out.GetFieldDefs().Add(names[qsizetype(i)], outType, size);
        taking[i]->Title = names[qsizetype(i)];
    }
    out.SetLogChanges(false);
    out.CreateDataSet();
    OpenScope open(data);
    std::vector<Field *> dst;
    for (TExportRow *r : taking)
        dst.push_back(out.FieldByName(r->Title));
    std::vector<int> cut(taking.size(), 0);
    const int count = data->RecordCount();
    setProgress(wf, 0);
    int n = 0;
    for (data->First(); !data->Eof(); data->Next()) {
        ++n;
        if (count > 0)
            setProgress(wf, int(qint64(n) * 100 / count));
        out.Append();
        for (size_t i = 0; i < taking.size(); ++i) {
            const Field *src = taking[i]->FieldRef;
            if (src->IsNull())
                continue;
            QString text = src->AsString();
            if (dst[i]->DataType() == ftString && dst[i]->Size() > 0 && text.size() > dst[i]->Size()) {
                ++cut[i];
                text = text.left(dst[i]->Size());
            }
            dst[i]->SetAsString(text);
        }
        out.Post();
    }
    for (size_t i = 0; i < taking.size(); ++i)
        if (cut[i] > 0)
            warnings << QStringLiteral("В поле ") + taking[i]->Title
                            + QStringLiteral(" обрезаны тексты длиннее 254 символов: ") + QString::number(cut[i]);
}

} // namespace

TExportResult WriteTableExport(const QString &fileName, std::vector<TExportRow> &rows, DataSet *data,
                               const TExportFlags &flags, int version, TMyWait *wf, bool showResult)
{
    TExportTableType type = TExportTableType::None;
    const TExportWriter writer = ChooseExportWriter(fileName, flags, &type);
    TExportResult result;
    switch (writer) {
    case TExportWriter::NativeDbf:
    case TExportWriter::BdeTable: {
        if (type == TExportTableType::Ascii)
            throw Exception(QStringLiteral("Текстовые таблицы BDE недоступны в этой системе"));
        MemDataSet out;
        fillTable(out, rows, data, writer, type, wf, result.Warnings);
        WriteFileReplacing(fileName, [&](const QString &temp) {
            if (type == TExportTableType::Paradox) {
                // pxlib writes file version 7 whatever version the dialog proposes
                ParadoxTable::WriteFile(temp, out);
                return;
            }
            DbfTable::WriteOptions o;
            const QDate today = QDate::currentDate();
            o.Year = today.year();
            o.Month = today.month();
            o.Day = today.day();
            if (writer == TExportWriter::NativeDbf) {
                o.Level = version > 0 ? version : 7;
                o.LanguageDriver = 38;
            } else {
                o.Level = version > 0 ? version : 4;
                o.FoxPro = type == TExportTableType::FoxPro;
                o.LanguageDriver = 87;
            }
            DbfTable::WriteFile(temp, out, o);
        });
        result.Show = showResult ? TExportShow::Table : TExportShow::None;
        break;
    }
    case TExportWriter::TabText:
    case TExportWriter::CsvText: {
        const StringList fields = GetCheckedFieldList(rows);
        const bool tab = writer == TExportWriter::TabText;
        WriteFileReplacing(fileName, [&](const QString &temp) {
            SaveDatasetToTxt(temp, data, &fields, false, tab ? QStringLiteral("\t") : QStringLiteral(";"), tab,
                             tab ? wf : nullptr);
        });
        result.Show = !showResult ? TExportShow::None : tab ? TExportShow::Document : TExportShow::Shell;
        break;
    }
    case TExportWriter::Excel: {
        const StringList fields = GetCheckedFieldList(rows);
        SaveDatasetToExcel(fileName, data, &fields, wf, showResult, false, flags.UseXLSOle);
        break;
    }
    case TExportWriter::Word:
        throw Exception(QStringLiteral("Сохранение в формате MS Word недоступно в этой системе"));
    case TExportWriter::ClientDataSet: {
        MemDataSet out;
        const bool xml = fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
        fillTable(out, rows, data, writer, type, wf, result.Warnings, xml);
        WriteFileReplacing(fileName, [&](const QString &temp) {
            out.SaveToFile(temp, xml ? PacketFormat::Xml : PacketFormat::Binary);
        });
        result.Show = showResult ? TExportShow::Table : TExportShow::None;
        break;
    }
    case TExportWriter::None:
        throw Exception(QStringLiteral("Не знаю способов сохранить в таблице указанного формата: ")
                        + QFileInfo(fileName).suffix());
    }
    for (const QString &w : result.Warnings)
        CreateHintW(w);
    return result;
}
