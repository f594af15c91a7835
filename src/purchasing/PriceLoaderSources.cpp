// The loader's sources beyond the plain file readers: the open-file question, the interactive
// import (file wizard, then the field-mapping dialog), a stored variant, the header's own import
// setting, and a loading script.
#include "p2PriceLoaderUnit.h"

#include "AppIniFile.h"
#include "CopyTab2Tab.h"
#include "DMQueries.h"
#include "CustomIniFile.h"
#include "Field.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "ReadTableUnit.h"
#include "StringList.h"
#include "Tab2TabVariants.h"
#include "UiPort.h"
#include "fsObjects.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QFileInfo>

namespace {

// The target list of the field-mapping dialog: key=caption, in this order.
const char *const kTargetLines[] = {
    "code=Уникальный код прайс-листа",
    "code_goods=Код товара",
    "name_goods=Наименование товара",
    "code_producer=Код производителя",
    "name_producer=Наименование производителя",
    "code_country=Код страны",
    "name_country=Наименование страны",
    "id_goods_qt=Ссылка на код товара в общем справочнике",
    "id_producers_qt=Ссылка на код производителя в общем справочнике",
    "id_countries_qt=Ссылка на код страны в общем справочнике",
    "price=Цена с НДС в т.ч.",
    "price_without_nds=Цена без НДС (альт.)",
    "price_first=Цена производителя без НДС",
    "price_first_with_nds=Цена производителя c НДС (альт.)", // a Latin "c" before "НДС"
    "nds=Ставка НДС",
    "shelf_life=Срок годности",
    "ex_rate=Курс валюты",
    "price_rtl=Рекоменд.розн.цена",
    "quantity=Количество",
    "quantity_dnmr=Количество-делитель",
    "id_valuta=Валюта",
    "min_amount=Мин.упаковка",
    "units=Ед.измерения",
    "place_cap=Емкость места",
    "isliveneed=ЖНВЛС",
    "ismarking=МАРКИРОВКА",
    "GTIN=GTIN",
    "COMMENTS=Комментарии",
    "price_registry=Цена реестра",
    "barcode=Штрихкод",
    "seria=Серия",
    "mnn=МНН",
};

// The two section names differ by a single letter and are not interchangeable: this one holds the
// folder remembered for each price list, the next one the name of its mapping variant. Changing
// either string cuts users off from the settings already stored under it.
const QString kIniSection = QStringLiteral("priceloader");
const QString kVariantSection = QStringLiteral("pricesloader");
const QString kNoImportName = QStringLiteral("Файл автоматического импорта не указан в заголовке прайс-листа");

// Takes everything after the first '=', so index 2 gives "Наименование товара". The index is not
// checked and must lie within kTargetLines.
QString lineCaption(int i) { return QString::fromUtf8(kTargetLines[i]).section(QLatin1Char('='), 1); }

// Stops a load before anything is read from the source. Only source files pass through here; the
// names of mapping files and scripts do not.
void requireFile(const QString &name)
{
    if (!QFileInfo::exists(name))
        throw EPriceLoadError(QStringLiteral("Файл ") + name + QStringLiteral(" не найден"));
}

} // namespace

// The lines come back in table order, so a position in this list is also the index that
// lineCaption expects.
QStringList PriceLoaderTargetLines()
{
    QStringList l;
    for (const char *line : kTargetLines)
        l << QString::fromUtf8(line);
    return l;
}

// Returns an empty string when the user cancels or leaves the name blank, which callers must take
// as a quiet end and not as an error.
QString TPriceLoader::QuerySourceFileName()
{
    CustomIniFile *ini = GetAppIniFile();
    // The folder is remembered per price list: for ID 42 the key is "initialdir42".
    const QString key = QStringLiteral("initialdir") + QString::number(ID_Price());
    QuerySpec q;
    q.Kind = TQueryKind::OpenFile;
    q.Caption = QStringLiteral("Укажите файл прайс-листа");
    q.Text = ini->ReadString(kIniSection, key, QString());
    if (!UiPort().Query(q) || q.Text.isEmpty())
        return QString();
    // Only the folder is stored, and only after an accepted answer, so a cancelled question leaves
    // the earlier folder in place.
    ini->WriteString(kIniSection, key, QFileInfo(q.Text).absolutePath());
    return q.Text;
}

// With both names empty nothing is loaded from parameters, so ReadTable supplies the data and the
// mapping dialog supplies the columns.
void TPriceLoader::LoadFromDialog() { LoadFromMapFile(QString(), QString()); }

// Works in three steps: fill a local dataset, obtain a mapping of target key to source column,
// then copy that mapping into the Field_ members that must be set before LoadFromDataset runs. A
// missing price list ID only warns and returns, while a missing file, an unreadable mapping or a
// missing required column throws.
void TPriceLoader::LoadFromMapFile(const QString &Filename, const QString &MappingsFile)
{
    ClearResults();
    const qint64 id = ID_Price();
    if (id == 0) {
        zvMessageWarning(QStringLiteral("Необходимо указать ID прайс-листа"), QStringLiteral("!"));
        return;
    }
    const QString idText = QString::number(id);
    QString varName = MappingsFile;
    MemDataSet data;
    if (!Filename.isEmpty()) {
        requireFile(Filename);
        if (!MappingsFile.isEmpty()
            && !ReadTableFromParams(&data, Filename, MappingsFile, QString(), QString(), 0, 1))
            throw EPriceLoadError(QStringLiteral("Не могу загрузить прайс из файла настроек: ") + MappingsFile);
    }
    // Still closed here means the stored parameters did not fill the dataset. If ReadTable fails
    // or leaves it closed, the load ends without an error.
    if (!data.Active()) {
        if (!ReadTable(&data, QString(), QString(), QString(), QStringLiteral("priceloader_") + idText, varName) || !data.Active())
            return;
    }

    StringList targets;
    for (const char *line : kTargetLines)
        targets.Add(QString::fromUtf8(line));
    CustomIniFile *ini = GetAppIniFile();
    if (varName.isEmpty())
        varName = ini->ReadString(kVariantSection, QStringLiteral("VarName_") + idText, QString());

    StringList mapping;
    QString filterName, filterValue;
    if (!MappingsFile.isEmpty()) {
        StringList stored;
        if (!ReadTab2TabVariant(&stored, MappingsFile))
            throw EPriceLoadError(QStringLiteral("Не могу скопировать набор параметров из файла: ") + MappingsFile);
        // The stored variant is keyed by caption while the code below looks columns up by key, so
        // each entry is translated: "Код товара=KOD" becomes "code_goods=KOD". Index i serves both
        // targets and kTargetLines, which works because targets was filled in table order.
        // Rewording a caption would stop older variants from matching.
        for (int i = 0; i < targets.Count(); ++i) {
            const QString source = stored.Values(lineCaption(i));
            if (!source.isEmpty())
                mapping.Add(targets.Names(i) + QLatin1Char('=') + source);
        }
    } else if (!SelectTab2TabMapping(&data, &targets, mapping, filterName, filterValue, varName)) {
        return;
    }
    if (!varName.isEmpty())
        ini->WriteString(kVariantSection, QStringLiteral("varname_") + idText, varName);
    // Only the mapping dialog can set these two, so a load from a stored mapping is never filtered
    // here. A column chosen without a value applies no filter either.
    if (!filterName.isEmpty() && !filterValue.isEmpty()) {
        // An equality of the column's value, never a filter expression.
        data.SetFilter({FilterCondition{filterName, Variant(filterValue), false}});
        data.SetFiltered(true);
    }

    // Trimming makes a column name of blanks count as not chosen in the checks below.
    auto m = [&](const char *key) { return mapping.Values(QLatin1String(key)).trimmed(); };
    Field_Code = m("code");
    // The goods name is mandatory. The numbers given to lineCaption here and in the price check
    // are positions in kTargetLines, so inserting or moving a line there means updating them, or
    // the messages will name the wrong field.
    if (m("name_goods").isEmpty())
        throw EPriceLoadError(QStringLiteral("Не указано поле '") + lineCaption(2) + QLatin1Char('\''));
    Field_Name_Goods = m("name_goods");
    Field_Form_Goods = m("form_goods");
    Field_Code_Goods = m("code_goods");
    Field_Name_producer = m("name_producer");
    Field_Code_Producer = m("code_producer");
    Field_Name_country = m("name_country");
    Field_Code_country = m("code_country");
    SetField_Quantity(m("quantity"));
    SetField_Quantity_NMR(m("quantity_nmr"));
    SetField_Quantity_DNMR(m("quantity_dnmr"));
    field_id_goods_qt = m("id_goods_qt");
    Field_id_producers_qt = m("id_producers_qt");
    field_id_countries_qt = m("id_countries_qt");
    // Either the price with VAT is mapped, or the price without VAT together with the VAT rate; a
    // price without VAT alone is refused.
    if (m("price").isEmpty() && (m("price_without_nds").isEmpty() || m("nds").isEmpty()))
        throw EPriceLoadError(QStringLiteral("Не указано поле '") + lineCaption(10) + QStringLiteral("' или '") + lineCaption(11)
                              + QStringLiteral("' и '") + lineCaption(14) + QLatin1Char('\''));
    // The price with VAT wins: when both columns are mapped, the one without VAT is not assigned.
    if (!m("price").isEmpty())
        SetField_Price(m("price"));
    else
        Field_price_without_nds = m("price_without_nds");
    // Here the preference is reversed, the producer's price without VAT coming first. Neither is
    // required, so both may be unmapped.
    if (!m("price_first").isEmpty())
        Field_Price_first = m("price_first");
    else
        Field_price_first_with_nds = m("price_first_with_nds");
    SetField_Price_RTL(m("price_rtl"));
    Field_NDS = m("nds");
    Field_Units = m("units");
    Field_PLACE_CAP = m("place_cap");
    Field_IsLiveneed = m("isliveneed");
    Field_IsMarking = m("ismarking");
    Field_GTIN = m("GTIN");
    Field_COMMENTS = m("COMMENTS");
    Field_Price_Registry = m("price_registry");
    Field_Barcode = m("barcode");
    Field_Seria = m("seria");
    Field_MNN = m("mnn");
    Field_SHELF_LIFE = m("shelf_life");
    Field_Ex_Rate = m("ex_rate");
    Field_MIN_AMOUNT = m("min_amount");

    LoadFromDataset(&data);
    CreateHint(QStringLiteral("Процедура приема файла прошла успешно."));
}

// Throws when no price list is set, but hands back a blank setting as an empty string; both
// callers turn that into kNoImportName.
QString TPriceLoader::headerImportName()
{
    const qint64 id = ID_Price();
    if (id == 0)
        throw EPriceLoadError(QStringLiteral("Не найден прайс под кодом ") + QString::number(id));
    return DMQueryValue(QStringLiteral("select import_filename from prices_headers where id = :id"), {id}).toString().trimmed();
}

void TPriceLoader::LoadFromPriceSettings(const QString &SourceFileName)
{
    ClearResults();
    // Resolved before the user is asked for a file, so a price list without an import setting
    // fails at once.
    const QString importName = headerImportName();
    if (importName.isEmpty())
        throw EPriceLoadError(kNoImportName);
    QString file = SourceFileName;
    if (file.isEmpty()) {
        file = QuerySourceFileName();
        if (file.isEmpty())
            return;
    }
    requireFile(file);
    // The extension of the header's setting picks the route, in any letter case: "load.Pas" runs
    // as a script, any other name is used as a mapping file.
    if (QFileInfo(importName).suffix().compare(QLatin1String("PAS"), Qt::CaseInsensitive) == 0)
        LoadFromScript(importName, file);
    else
        LoadFromMapFile(file, importName);
}

// An empty script name falls back on the header's setting. The price list ID is required both
// ways: headerImportName checks it in the first case, the else branch in the second.
void TPriceLoader::LoadFromScript(const QString &ScriptName, const QString &SourceFileName)
{
    ClearResults();
    QString script = ScriptName;
    if (script.isEmpty()) {
        script = headerImportName();
        if (script.isEmpty())
            throw EPriceLoadError(kNoImportName);
    } else if (ID_Price() == 0) {
        throw EPriceLoadError(QStringLiteral("Не найден прайс под кодом 0"));
    }
    if (!SourceFileName.isEmpty())
        requireFile(SourceFileName);
    {
        // The block ends the host's life before the dataset is loaded below.
        TMyFastScript host;
        host.LoadFromFile(script);
        // The script's variables are known to the compiler before it compiles.
        host.SetVariable(QStringLiteral("SelfLoader"), QStringLiteral("TPriceLoader"), fs::objectToVariant(this, QStringLiteral("TPriceLoader")));
        // The source file is optional; without one the script sees an empty Filename.
        host.SetVariable(QStringLiteral("Filename"), QStringLiteral("string"), Variant(SourceFileName));
        if (!host.Compile())
            host.RaiseErrorStr();
        host.Execute();
    }
    // A script can hand over rows by leaving ImportCDS open, and they then take the same path as a
    // mapped file. If it is absent or closed, nothing more is loaded here.
    if (ImportCDS() && ImportCDS()->Active())
        LoadFromDataset(ImportCDS());
}
