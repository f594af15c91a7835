/*
 * Turns a supplier's file into one entry of the import register. ImportInvoice lets the
 * organisation's parameters choose the reader (script, table variant or exchange packet), and the
 * chosen one fills the import dataset and, for a script or packet, the header. The rows are then
 * totalled, the first row fills header keys still empty, and the header, rows, marks and zipped
 * source file are collected in one ImportRegisterEntry that is inserted at the end. The
 * kRowColumns table serves both the storing of rows and the matching of packet and loader names to
 * dataset fields, so a change in it affects reading as well.
 */
#include "SupplierFileImport.h"

#include "AppIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "DateTime.h"
#include "ExportInvoiceRows.h"
#include "LogFileUnit.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ImportDataset.h"
#include "ImportScript.h"
#include "MDLPMarkCodes.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "ParamsImportInvoices.h"
#include "PeloriaPackage.h"
#include "ReadTableUnit.h"
#include "StringList.h"
#include "Tab2TabVariants.h"
#include "UibHelpers.h"
#include "zvDB.h"
#include "zvZIPUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// How a row column's value is taken from the dataset and stored.
enum class Put {
    MoneyOrNull,  // money, null when 0
    NumberOrNull, // number, null when 0
    IntOrNull,    // whole number, null when 0
    Number,       // number, 0 stays 0
    NumberText,   // number, null when the field is empty
    Text,         // text, empty stays empty
    TextOrNull,   // text, null when empty
    DateOrNull,   // date, null when zero
    Flag,         // 1 or 0
};

struct RowColumn
{
    const char *column;
    const char *sources; // "a; b": the first name the dataset has
    Put put;
};

// The register row's columns and where they come from. A list "a; …; b" also names the import
// dataset's field last (b) and before it the exchange packet's fields that land in it; the
// first of them is the invoice loader's target that lands there too. It is the one table of
// those names: the packet is taken onto the dataset through it (ReadPacketIntoImportDataset).
const RowColumn kRowColumns[] = {
    // The packet reader leaves cena out: the packet's final price (equal to it) stands in.
    {"PRICE", "cena; itogcena; price", Put::MoneyOrNull},
    {"PRICE_WO_NDS", "cenanotnds; price_wo_nds", Put::MoneyOrNull},
    {"SUMMARY", "SUMMA; itogsumma; SUMMARY", Put::NumberOrNull},
    {"SUMMARY_WO_NDS", "SUMMAWITHOUTNDS; SUMMARY_WO_NDS", Put::NumberOrNull},
    {"SUMMARY_NDS", "SUMMANDS; SUMMARY_NDS", Put::NumberOrNull},
    {"PRICE_OUT", "rs_cena; PRICE_OUT", Put::NumberOrNull},
    {"NAME", "name", Put::Text},
    {"FORM", "form", Put::TextOrNull},
    {"MNN", "mnn", Put::TextOrNull},
    {"SHELF_LIFE", "srok; shelf_life", Put::DateOrNull},
    {"NAME_CERTIFICATE", "sertifname; name_certificate", Put::TextOrNull},
    {"NAME_COUNTRY", "countryname; producercountryname; name_country", Put::TextOrNull},
    {"QUANTITY", "kol; quantity", Put::Number},
    {"QUANTITY_REFUSED", "kol_refused; quantity_refused", Put::NumberText},
    {"PLACE_CAP", "em; place_cap", Put::IntOrNull},
    {"PLACE_CAP1", "em1; place_cap1", Put::IntOrNull},
    {"NDS", "nds", Put::IntOrNull},
    {"PRICE_FIRST", "firstcena; price_first", Put::NumberOrNull},
    {"PRICE_FIRST_W_NDS", "firstcenaplusnds; price_first_w_nds", Put::NumberOrNull},
    {"SERIA", "seria", Put::TextOrNull},
    {"ANALIZE", "analize", Put::TextOrNull},
    {"CERTIFICATE", "sertif; certificate", Put::TextOrNull},
    {"NAME_PRODUCER", "producername; name_producer", Put::TextOrNull},
    {"NAME_ANALIZE", "analizename; name_analize", Put::TextOrNull},
    {"DATE_CERTIFICATE", "datesertif; date_certificate", Put::DateOrNull},
    {"SHELF_LIFE_CERTIFICATE", "sroksertif; shelf_life_certificate", Put::DateOrNull},
    {"DATE_ANALIZE", "dateanalize; date_analize", Put::DateOrNull},
    // The dataset keeps the register price as PRICE_REGISTRY; the loader writes price_reg.
    {"PRICE_REGISTRY", "price_reg; price_registry", Put::NumberOrNull},
    {"CUSTOMS_DECLARATION", "tamog; customs_declaration", Put::TextOrNull},
    {"BARCODE", "barcode", Put::TextOrNull},
    {"GTIN", "gtin", Put::TextOrNull},
    {"PASSPORT", "passport", Put::TextOrNull},
    {"DATE_PASSPORT", "datepassport; date_passport", Put::DateOrNull},
    {"REG_NUMBER", "regn; reg_number", Put::TextOrNull},
    {"PERCENT_FIRST", "firstprocent; percent_first", Put::NumberText},
    {"CAPACITY", "capacity", Put::NumberOrNull},
    {"ALCVOLUME", "alcvolume", Put::NumberOrNull},
    {"VCODE", "VCODE", Put::TextOrNull},
    {"DATE_PRODUCER_OUT", "date_producer_out", Put::DateOrNull},
    {"ISMARKING", "ismarking", Put::Flag},
};
// Kept out of kRowColumns because an empty text here is replaced by a list built from ten separate
// price fields, see AdvPricesText.
const char *const kAdvPricesSources = "advpricesin; adv_prices_in";

// Header defaults from the first row: key, source, whether the value is a date.
struct HeaderDefault
{
    const char *key;
    const char *source;
    bool date;
};
// The keys must match the ones ImportInvoice reads later, as a default put under another spelling
// would not reach the register.
const HeaderDefault kHeaderDefaults[] = {
    {"ДАТА", "date_doc", true},
    {"СРОК ОПЛАТЫ", "pay_deadline", true},
    {"№", "number_doc", false},
    {"СЧЕТ-ФАКТУРА", "factura", false},
    {"Поставщик наименование", "name_org_from", false},
    {"Поставщик ДОП", "adv_org_from", false},
    {"Поставщик АЛЬТ.КОД", "code_org_from", false},
    {"ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ", "name_storage", false},
    {"ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД", "code_storage", false},
    {"КОНТРАГЕНТ ДОП", "adv_storage", false},
    {"Основание ДОП", "adv_doc_reason", false},
};

// Header columns: a key, else the second key.
struct HeaderColumn
{
    const char *column;
    const char *key;
    const char *otherKey;
};
// The second key is used only when the first has no value: ID_ORG_EXTERN is the warehouse's code
// and, without one, the supplier's.
const HeaderColumn kHeaderColumns[] = {
    {"NUMBER_DOC", "№", nullptr},
    {"ID_ORG_EXTERN", "Склад АЛЬТ.КОД", "Поставщик АЛЬТ.КОД"},
    {"NAME_ORG", "Склад наименование", "Поставщик наименование"},
    {"ORG_ADV", "Поставщик ДОП", nullptr},
    {"STORAGE_ADV", "КОНТРАГЕНТ ДОП", nullptr},
    {"DOC_REASON_ADV", "Основание ДОП", nullptr},
    {"INFO_PREQ", "Заявка", nullptr},
    {"NAME_CONSIGNEE", "ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ", "КОНТРАГЕНТ НАИМЕНОВАНИЕ"},
    {"ID_CONSIGNEE_EXTERN", "ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД", "КОНТРАГЕНТ АЛЬТ.КОД"},
    {"NAME_CONSIGNOR", "Склад наименование", nullptr},
    {"ID_CONSIGNOR_EXTERN", "Склад АЛЬТ.КОД", nullptr},
};

// The invoice loader's captions (with their further keys) and targets.
enum class Conv { Text, Number, Integer, Date };
struct LoaderColumn
{
    const char *keys; // caption, then further keys, "|"-separated is part of a key: split at "\n"
    const char *target;
    Conv conv;
};
// The keys are looked up in the variant's saved mapping, which gives the name of the source
// column; they are not column names of the file themselves. The target need not be a dataset
// field, since ImportLoaderField translates it.
const LoaderColumn kLoaderColumns[] = {
    {"Наименование\nname", "name", Conv::Text},
    {"Штрих-код\nШтрихкод\nbarcode", "barcode", Conv::Text},
    {"GTIN", "gtin", Conv::Text},
    {"Цена\ncena", "cena", Conv::Number},
    {"Количество\nkol", "kol", Conv::Number},
    {"Объем\nCapacity", "Capacity", Conv::Number},
    {"Общий объем в литрах\nVolume", "Volume", Conv::Number},
    {"Форма выпуска\nForm", "Form", Conv::Text},
    {"Производитель\nProducerName", "Producername", Conv::Text},
    {"Страна - наименование\ncountryname", "countryname", Conv::Text},
    {"Сертифицирующий орган\nsertifname", "sertifname", Conv::Text},
    {"Анализирующий орган\nanalizename", "analizename", Conv::Text},
    {"Поставщик\npostname", "postname", Conv::Text},
    {"Акция поставщика\naction_lab", "action_lab", Conv::Text},
    {"МНН\nmnn", "mnn", Conv::Text},
    {"Цена с налогами\nitogCena", "ItogCena", Conv::Number},
    {"Цена без налогов\nCenaNotNDS", "CenaNotNDS", Conv::Number},
    {"Сумма итоговая\nSumma", "Summa", Conv::Number},
    {"Цена производителя\nFirstCena", "FirstCena", Conv::Number},
    {"% нац. от производителя\nFirstProcent", "FirstProcent", Conv::Number},
    {"Цена розницы\nrs_cena", "rs_cena", Conv::Number},
    {"Сумма НДС\nsumma_nds", "summa_nds", Conv::Number},
    {"Цена произв-ля с НДС\nFirstCenaPlusNDS", "FirstCenaPlusNDS", Conv::Number},
    {"Сумма за товар\nSummarWithoutNDS", "SummaWithoutNDS", Conv::Number},
    {"Цена реестра\nprice_reg", "price_reg", Conv::Number},
    {"Емкость\nem", "em", Conv::Number},
    {"Емкость доп.\nem1", "em1", Conv::Integer},
    {"Крепость %\nalcvolume", "alcvolume", Conv::Number},
    {"Срок годности\nsrok", "srok", Conv::Date},
    {"Срок действия сертификата\nsrokSertif", "srokSertif", Conv::Date},
    {"Дата выдачи сертификата\ndateSertif", "dateSertif", Conv::Date},
    {"Дата выдачи анализа\ndateAnalize", "dateAnalize", Conv::Date},
    {"Дата выдачи паспорта\ndatepassport", "datepassport", Conv::Date},
    {"НДС по факту\nNDS", "NDS", Conv::Integer},
    {"НДС (группа)\nNDSout", "NDSout", Conv::Integer},
    {"Серия\nSeria", "Seria", Conv::Text},
    {"Сертификат\nSertif", "Sertif", Conv::Text},
    {"№ анализа\nAnalize", "Analize", Conv::Text},
    {"Идент. номер\nregn", "regn", Conv::Text},
    {"Номер таможенной декларации\ntamog", "tamog", Conv::Text},
    {"Паспорт\npassport", "passport", Conv::Text},
    {"Код вида продукции\nvcode", "vcode", Conv::Text},
    {"Дополнительные цены поставщиков\nAdvPricesIn", "AdvPricesIn", Conv::Text},
    {"Маркируется\nМарки|маркируется\nIsMarking", "IsMarking", Conv::Integer},
};

// Makes spellings comparable: "summa_nds" and "SUMMANDS" both become "summands".
QString Norm(QString s)
{
    return s.remove(QLatin1Char('_')).trimmed().toLower();
}

Variant OrNull(const QString &s)
{
    // The text is not trimmed, so a value of spaces is stored as it is and not as null.
    return s.isEmpty() ? Variant::null() : Variant(s);
}

// The additional prices text: the trimmed text field, else the non-zero prices 1 to 10.
QString AdvPricesText(MemDataSet &ds)
{
    const QString text = FieldValueAsString(&ds, QLatin1String(kAdvPricesSources)).trimmed();
    if (!text.isEmpty())
        return text;
    QStringList parts;
    for (int n = 1; n <= 10; ++n) {
        // A zero price is skipped without holding its place, so with only prices 1 and 3 filled
        // the result has two parts and the second one is price 3.
        const double v = FieldValueAsFloat(&ds, QStringLiteral("advpricein%1;adv_price_in%1").arg(n));
        if (v != 0)
            parts << FormatFloat(QStringLiteral("#.00##"), v);
    }
    return parts.join(QLatin1Char(';'));
}

Variant RowValue(MemDataSet &ds, const RowColumn &c)
{
    const QString sources = QLatin1String(c.sources);
    // The search is for a field that exists, not for one with a value: an empty field found first
    // is not replaced by a later name. With none found f is null, and each case below supplies its
    // own default.
    Field *f = FindFirstField(&ds, sources);
    switch (c.put) {
    case Put::MoneyOrNull: {
        // A missing field, an empty one and a real 0 are treated alike and give null.
        const double v = f ? f->AsFloat() : 0;
        return v == 0 ? Variant::null() : Variant(Currency::fromDouble(v));
    }
    case Put::NumberOrNull: {
        const double v = f ? f->AsFloat() : 0;
        return v == 0 ? Variant::null() : Variant(v);
    }
    case Put::IntOrNull: {
        const int v = f ? f->AsInteger() : 0;
        return v == 0 ? Variant::null() : Variant(v);
    }
    case Put::Number:
        return Variant(f ? f->AsFloat() : 0.0);
    case Put::NumberText:
        // Here 0 and "not given" stay different: a field holding 0 is stored as 0 and only an
        // empty one becomes null.
        return !f || f->IsNull() || f->AsString().isEmpty() ? Variant::null() : Variant(f->AsFloat());
    case Put::Text:
        return Variant(f ? f->AsString() : QString());
    case Put::TextOrNull:
        return OrNull(f ? f->AsString() : QString());
    case Put::DateOrNull: {
        const DateTime d = f && !f->IsNull() ? f->AsDateTime() : 0;
        // The time of day is cut off, so these columns hold whole dates.
        return d == 0 ? Variant::null() : Variant::fromDateTime(dt::DateOf(d));
    }
    case Put::Flag: {
        if (!f || f->IsNull())
            return Variant(0);
        bool b = false;
        // The strict conversion is tried first and StrToBoolProtected takes over only for a text
        // it does not accept.
        const QString t = f->AsString().trimmed();
        if (!TryStrToBool(t, b))
            b = StrToBoolProtected(t);
        return Variant(b ? 1 : 0);
    }
    }
    return Variant::null();
}

// Money total of the rows, rounded to four decimals at each addition.
Currency Total(MemDataSet &ds)
{
    Currency total;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Each row is judged on its own and adds its first non-zero source: sum, price by
        // quantity, sum without VAT, price without VAT by quantity. With no sum, price 12.5 and
        // quantity 4 the row adds 50; a row with none of the four adds nothing.
        const double quantity = FieldValueAsFloat(&ds, QStringLiteral("kol;quantity"));
        if (const double s = FieldValueAsFloat(&ds, QStringLiteral("summary")); s != 0)
            total += Currency::fromDouble(s);
        else if (const double p = FieldValueAsFloat(&ds, QStringLiteral("price")); p != 0)
            total += Currency::fromDouble(p * quantity);
        else if (const double w = FieldValueAsFloat(&ds, QStringLiteral("summary_wo_nds")); w != 0)
            total += Currency::fromDouble(w);
        else if (const double pw = FieldValueAsFloat(&ds, QStringLiteral("price_wo_nds")); pw != 0)
            total += Currency::fromDouble(pw * quantity);
    }
    return total;
}

void HeaderDefaults(MemDataSet &ds, StringList &header)
{
    // Total leaves the cursor behind the last row, so it has to be brought back before the first
    // row's values are read.
    ds.First();
    for (const HeaderDefault &d : kHeaderDefaults) {
        const QString key = QString::fromUtf8(d.key);
        // What the file's own header says wins; the row only fills gaps.
        if (!header.Values(key).isEmpty())
            continue;
        QString value;
        if (d.date) {
            const DateTime v = FieldValueAsDateTime(&ds, QLatin1String(d.source));
            // A zero date is left out, so the key stays empty and ImportInvoice falls back to
            // today.
            if (v != 0)
                value = DateToStr(v);
        } else {
            value = FieldValueAsString(&ds, QLatin1String(d.source));
        }
        if (!value.isEmpty())
            header.SetValue(key, value);
    }
}

QString KeyValue(const StringList &header, const char *key, const char *otherKey)
{
    // The second key is tried only when the first is completely empty; a null otherKey means there
    // is no second choice.
    const QString v = header.Values(QString::fromUtf8(key));
    return v.isEmpty() && otherKey ? header.Values(QString::fromUtf8(otherKey)) : v;
}

// The organisation of the header: its number key, else the one the supplier means by the code
// (or the name when the code is empty); null when none.
Variant OrgOf(TDM *dm, qint64 idOrg, const QString &number, const QString &code, const QString &name)
{
    // A number key that is present settles the matter: if it is not a number or is 0 the result is
    // null, and the code and name are not tried.
    if (!number.trimmed().isEmpty()) {
        const qint64 id = StrToInt64Def(number.trimmed(), 0);
        return id ? Variant(id) : Variant::null();
    }
    const QString key = code.isEmpty() ? name : code;
    // The code is looked up together with idOrg because it is the supplier's own code and not
    // ours.
    const qint64 id = key.isEmpty() ? 0 : dm->RefLookups().Orgs.GetIDInternalFromExternalORGCode(idOrg, key, QString());
    return id ? Variant(id) : Variant::null();
}

void ReadByMethod(TDM *dm, qint64 idOrg, const QString &fileName, MemDataSet &ds, StringList &header)
{
    // When several ways are set, the order decides: a script goes before a table variant, and a
    // variant before the packet format. Without any of them the import is refused.
    const TImportInvoicesParams p = ReadImportInvoicesParams(dm, idOrg);
    if (!p.Script.isEmpty())
        RunInvoiceImportScript(ds, header, p.Script, QString::number(idOrg), fileName);
    else if (!p.Variant.isEmpty())
        LoadInvoiceByVariant(ds, p.Variant, idOrg, fileName);
    else if (p.PeloriaPeloria)
        ReadPacketIntoImportDataset(ds, header, fileName);
    else
        throw Exception(QStringLiteral("Не определен способ импорта файла для контрагента: ") + QString::number(idOrg));
}

} // namespace

ImportRegisterMark ParseImportMarkLine(const QString &Line)
{
    ImportRegisterMark m;
    // The parts may come in any order. A tagged part goes to its own field and a part without a
    // tag becomes the barcode, kept with its spaces.
    for (const QString &part : Line.split(importds::Delim)) {
        const QString t = part.trimmed();
        // Upper case serves only to find the tag; the value is cut from the original text, because
        // the letter case of a serial number matters.
        const QString upper = t.toUpper();
        if (upper.startsWith(importds::SgtinTag))
            m.Sgtin = t.mid(importds::SgtinTag.size()).trimmed();
        else if (upper.startsWith(importds::SsccTag))
            m.BoxNumber = t.mid(importds::SsccTag.size()).trimmed();
        else
            m.Barcode = part;
    }
    // The barcode is decoded only when no tag supplied a code, so explicit values are not
    // overridden.
    if (!m.Barcode.isEmpty() && m.Sgtin.isEmpty() && m.BoxNumber.isEmpty()) {
        // A box code is tried before a package mark. For a mark, the GTIN and the serial joined
        // without a separator make the SGTIN, and both must be present.
        const QString sscc = MDLPExtractSSCC(m.Barcode);
        QString gtin, serial, batch, expiry;
        if (!sscc.isEmpty())
            m.BoxNumber = sscc;
        else if (MDLPDecodeMarkMed(m.Barcode, gtin, serial, batch, expiry) && !gtin.isEmpty() && !serial.isEmpty())
            m.Sgtin = gtin + serial;
    }
    return m;
}

// Finds the dataset field for a loader target: first by the same name, then through kRowColumns,
// then by the additional price names. An empty result tells the loader to skip the column.
QString ImportLoaderField(const MemDataSet &Dataset, const QString &Target)
{
    auto usable = [&](const QString &name) {
        const Field *f = Dataset.FindField(name);
        // Only stored fields qualify, since a calculated or lookup field cannot take a loaded
        // value.
        return f && f->Kind() == fkData ? f->FieldName() : QString();
    };
    if (QString direct = usable(Target); !direct.isEmpty())
        return direct;
    const QString target = Norm(Target);
    for (const RowColumn &c : kRowColumns) {
        const QStringList names = QString::fromLatin1(c.sources).split(QLatin1Char(';'));
        // Only the first name of a list is compared, and the last one is the answer: target
        // "summa_nds" matches "SUMMANDS; SUMMARY_NDS" and lands in SUMMARY_NDS. A new loader
        // target must therefore stand first in its list.
        if (names.size() >= 2 && Norm(names[0]) == target)
            return usable(names.last().trimmed());
    }
    // Covers the numbered prices: "AdvPriceIn3" is normalised to "advpricein3" and gives the field
    // "adv_price_in3".
    static const QRegularExpression advPrice(QStringLiteral("^advpricein(\\d+)$"));
    if (const auto m = advPrice.match(target); m.hasMatch())
        return usable(QStringLiteral("adv_price_in") + m.captured(1));
    if (target == QLatin1String("advpricesin"))
        return usable(QStringLiteral("adv_prices_in"));
    return QString();
}

// Reads the packet into a temporary row set that has a field for every accepted name, then copies
// each row into the dataset by taking the first filled name of each target field. The dataset's
// old rows are replaced; they are also gone when the reading fails.
void ReadPacketIntoImportDataset(MemDataSet &Dataset, StringList &Header, const QString &FileName)
{
    if (!Dataset.Active())
        CreateImportDataset(Dataset);
    // The row set the reader copies into: the dataset's own stored fields, then every packet
    // name of the mapping (and its DBF short name) typed as the field it lands in.
    struct Target
    {
        Field *to;
        QStringList names; // the packet's names first, the field's own name last
    };
    std::vector<Target> targets;
    MemDataSet packet;
    FieldDefs &defs = packet.GetFieldDefs();
    QSet<QString> known;
    auto define = [&](const QString &name, const Field *like) {
        // A name can be defined once only, regardless of case; false tells the caller that another
        // field already owns it.
        if (known.contains(name.toLower()))
            return false;
        known.insert(name.toLower());
        defs.Add(name, like->DataType(), like->Size());
        return true;
    };
    // The auto-increment field is left out, so a packet cannot supply its values.
    for (Field *f : Dataset.FieldList())
        if (f->Kind() == fkData && f->DataType() != ftAutoInc && define(f->FieldName(), f))
            targets.push_back({f, {f->FieldName()}});
    for (const RowColumn &c : kRowColumns) {
        const QStringList names = QString::fromLatin1(c.sources).split(QLatin1Char(';'));
        Field *to = names.size() >= 2 ? Dataset.FindField(names.last().trimmed()) : nullptr;
        auto it = std::find_if(targets.begin(), targets.end(), [&](const Target &t) { return t.to == to; });
        // Lists with a single name, and lists whose last name is not a stored field of this
        // dataset, add nothing.
        if (!to || it == targets.end())
            continue;
        QStringList outside;
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            const QString name = names[i].trimmed();
            // For a name without a short form both entries are equal, and define turns down the
            // repeat.
            for (const QString &n : {name, GetDBFFieldName(name)})
                if (define(n, to))
                    outside << n;
        }
        // The packet's names go before the field's own. For "kol; quantity" the order is kol, its
        // short name if it has one, then quantity, so a filled kol wins.
        it->names = outside + it->names;
    }
    // These names are added after the definitions are complete: they are not read into the row set
    // but count as expected, so they stay out of the log message below.
    for (const TPacketField &f : ExportPacketFields()) {
        known.insert(QString::fromLatin1(f.Name).toLower());
        known.insert(GetDBFFieldName(QString::fromLatin1(f.Name)).toLower());
    }
    // The VAT rate under its other name, which the reader takes itself.
    known.insert(QStringLiteral("procnds"));
    packet.CreateDataSet();
    packet.SetLogChanges(false);

    QStringList fieldNames;
    try {
        ReadPeloriaPackage(&packet, &Header, FileName, &fieldNames);
    } catch (...) {
        // Leaves no old rows behind that could be taken for the packet's content.
        Dataset.EmptyDataSet();
        throw;
    }

    QStringList unknown;
    // A field the import does not take is only logged, once per name, and does not stop the
    // import.
    for (const QString &name : fieldNames)
        if (!known.contains(name.toLower()) && !unknown.contains(name, Qt::CaseInsensitive))
            unknown << name;
    if (!unknown.isEmpty())
        TLogFile(QStringLiteral("ImportInvoice"))
            .AddStr(QStringLiteral("Пакет ") + FileName + QStringLiteral(": не принимаются поля ") + unknown.join(QStringLiteral(", ")));

    struct Move
    {
        Field *to;
        std::vector<Field *> from;
    };
    // The fields are looked up once before the loop, so copying a row needs no search by name.
    std::vector<Move> moves;
    for (const Target &t : targets) {
        Move m{t.to, {}};
        for (const QString &n : t.names)
            m.from.push_back(packet.FieldByName(n));
        moves.push_back(std::move(m));
    }
    Dataset.EmptyDataSet();
    for (packet.First(); !packet.Eof(); packet.Next()) {
        Dataset.Append();
        for (const Move &m : moves)
            for (Field *from : m.from)
                if (!from->IsNull()) {
                    // A value the target field cannot take is dropped and the row is kept. The
                    // break below still follows, so the remaining names are not tried in its
                    // place.
                    try {
                        m.to->SetValue(from->AsVariant());
                    } catch (const Exception &) {
                    }
                    break;
                }
        Dataset.Post();
    }
    Dataset.First();
}

// Uses the variant twice: once to read the file into a source table, once for the mapping of
// captions to source columns. Rows are appended, so a dataset that is already open keeps the rows
// it has.
void LoadInvoiceByVariant(MemDataSet &Dataset, const QString &VariantName, qint64 IDOrg, const QString &FileName)
{
    if (!QFileInfo::exists(FileName))
        throw Exception(QStringLiteral("Файл ") + FileName + QStringLiteral(" не найден"));
    MemDataSet source;
    bool read = false;
    // An exception from the reader and a plain false end in the same message naming the variant.
    try {
        read = ReadTableFromParams(&source, FileName, VariantName);
    } catch (const Exception &) {
        read = false;
    }
    if (!read)
        throw Exception(QStringLiteral("Не могу загрузить накладную из файла настроек: ") + VariantName);
    StringList fields;
    bool mapped = false;
    try {
        mapped = ReadTab2TabVariant(&fields, VariantName);
    } catch (const Exception &) {
        mapped = false;
    }
    if (!mapped)
        throw Exception(QStringLiteral("Не могу скопировать набор параметров из файла: ") + VariantName);
    // Remembered per organisation, and only after both the file and the mapping have been read
    // successfully.
    GetAppIniFile()->WriteString(QStringLiteral("invoiceloader"), QStringLiteral("varname_") + QString::number(IDOrg), VariantName);
    if (!Dataset.Active())
        CreateImportDataset(Dataset);

    // Each target: the source column (by the mapping under its caption, else its further keys)
    // and the dataset field it lands in.
    struct Move
    {
        Field *from;
        Field *to;
        Conv conv;
    };
    std::vector<Move> moves;
    for (const LoaderColumn &c : kLoaderColumns) {
        const QString to = ImportLoaderField(Dataset, QLatin1String(c.target));
        if (to.isEmpty())
            continue;
        Field *from = nullptr;
        for (const QString &key : QString::fromUtf8(c.keys).split(QLatin1Char('\n'))) {
            // Two steps are needed: the key gives a column name, and that column must exist in the
            // source. If either fails, the next key is tried, for example "cena" after "Цена".
            const QString column = fields.Values(key);
            if (!column.isEmpty() && (from = source.FindField(column)))
                break;
        }
        if (from)
            moves.push_back({from, Dataset.FieldByName(to), c.conv});
    }
    for (source.First(); !source.Eof(); source.Next()) {
        Dataset.Append();
        for (const Move &m : moves) {
            // Each value passes through text, so the conversion is the same whatever type the
            // source column has.
            const QString text = m.from->AsString();
            switch (m.conv) {
            case Conv::Text:
                m.to->SetAsString(text);
                break;
            case Conv::Number:
                // Text that cannot be read as a number becomes 0 and does not stop the load. The
                // same holds for whole numbers and dates below, and RowValue later stores a zero
                // date as null.
                m.to->SetAsFloat(StrToFloatProtected(text, 0));
                break;
            case Conv::Integer:
                m.to->SetAsInteger(StrToIntDef(text.trimmed(), 0));
                break;
            case Conv::Date:
                m.to->SetAsDateTime(StrToDateProtected(text, 0));
                break;
            }
        }
        Dataset.Post();
    }
    Dataset.First();
}

qint64 ImportInvoice(TDM *dm, qint64 ID_ORG, const QString &FileName)
{
    // The file and the organisation are checked first, so a wrong call ends before any reader or
    // script runs.
    if (!QFileInfo(FileName).isFile())
        throw Exception(QStringLiteral("Не найден файл: ") + FileName);
    if (uib::UIBQueryValueDB(QStringLiteral("select id from orgs where id = :id"), {Variant(ID_ORG)}, dm->GetDB()).isNullOrEmpty())
        throw Exception(QStringLiteral("Не найден контрагент: ") + QString::number(ID_ORG));

    StringList header;
    MemDataSet ds;
    CreateImportDataset(ds);
    ReadByMethod(dm, ID_ORG, FileName, ds, header);
    // The dataset is also tested for being open, because a script has had it in its hands and may
    // have closed it.
    if (!ds.Active() || ds.IsEmpty())
        throw Exception(QStringLiteral("Принимаемый набор данных пуст, импорт невозможен. Контрагент: %1, файл: %2")
                            .arg(ID_ORG)
                            .arg(FileName));

    const Currency total = Total(ds);
    HeaderDefaults(ds, header);

    ImportRegisterEntry entry;
    ImportColumnValues &h = entry.Header;
    DateTime date = 0;
    // A missing or unreadable date does not stop the import: the document gets today's date.
    if (!TryStrToDate(header.Values(QStringLiteral("ДАТА")).trimmed(), date))
        date = dt::Date();
    h = {{"SYSTAG", Variant(QStringLiteral("AUTO_IMPORT"))},
         {"IMPORT_DT", Variant::fromDateTime(dt::Now())},
         {"SUMMARY", Variant(total)},
         {"DATE_DOC", Variant::fromDateTime(date)},
         {"ID_ORGS", Variant(ID_ORG)}};
    for (const HeaderColumn &c : kHeaderColumns)
        h.push_back({QLatin1String(c.column), OrNull(KeyValue(header, c.key, c.otherKey))});
    // The organisation's ID may come out null; its name and code are still stored in the columns
    // filled above.
    h.push_back({"ID_CONSIGNEE", OrgOf(dm, ID_ORG, KeyValue(header, "ГРУЗОПОЛУЧАТЕЛЬ №", "КОНТРАГЕНТ №"),
                                      KeyValue(header, "ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД", "КОНТРАГЕНТ АЛЬТ.КОД"),
                                      KeyValue(header, "ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ", "КОНТРАГЕНТ НАИМЕНОВАНИЕ"))});
    h.push_back({"ID_CONSIGNOR", OrgOf(dm, ID_ORG, KeyValue(header, "Склад №", nullptr), KeyValue(header, "Склад АЛЬТ.КОД", nullptr),
                                       KeyValue(header, "Склад наименование", nullptr))});
    // The file is read again as raw bytes, whichever way it was parsed, so the entry carries the
    // source itself.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не найден файл: ") + FileName);
    h.push_back({"PACKDATA", Variant(ZipBytesAsFile(file.readAll(), QFileInfo(FileName).fileName()))});

    for (ds.First(); !ds.Eof(); ds.Next()) {
        ImportRegisterRow row;
        // One place more than the table has, for ADV_PRICES_IN, which is added separately.
        row.Values.reserve(std::size(kRowColumns) + 1);
        for (const RowColumn &c : kRowColumns)
            row.Values.push_back({QLatin1String(c.column), RowValue(ds, c)});
        row.Values.push_back({"ADV_PRICES_IN", OrNull(AdvPricesText(ds))});
        // The field holds one mark per line, parted by CR LF; blank lines are skipped.
        const QString marks = FieldValueAsString(&ds, QStringLiteral("marks_barcodes"));
        if (!marks.isEmpty())
            for (const QString &line : marks.split(QStringLiteral("\r\n")))
                if (!line.trimmed().isEmpty())
                    row.Marks.push_back(ParseImportMarkLine(line));
        entry.Rows.push_back(std::move(row));
    }
    // The entry is written only here, when everything has been collected, so an exception above
    // leaves no partly filled entry.
    return InsertImportInvoice(dm->GetDB(), entry);
}
