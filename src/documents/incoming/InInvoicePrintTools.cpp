/*
 * Applies stored sets of additional-field values and finds certifiers for the numbers typed in
 * rows. For a template, DoInvoiceTemplate reads the text, InvoiceTemplateFields splits it, and the
 * caller's Set receives each value that matches a field. For certifiers, SetCertifierNames walks
 * the dataset and asks FindCertifierByNumber for each field to fill, which reads the certifiers
 * table again each time.
 */
#include "InInvoicePrintTools.h"

#include "CustomIniFile.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "StringList.h"
#include "UibHelpers.h"
#include "zvStringUtils.h"

std::vector<std::pair<QString, QString>> InvoiceTemplateFields(const QString &Stored)
{
    QString settings = Stored;
    // The tail is cut off before splitting, otherwise its words would become items.
    const qsizetype hint = settings.indexOf(QStringLiteral(" // "));
    if (hint >= 0)
        settings = settings.left(hint);
    StringList items;
    items.SetDelimitedText(settings, QLatin1Char(';'), QLatin1Char('"'), false);
    std::vector<std::pair<QString, QString>> out;
    for (int i = 0; i < items.Count(); ++i) {
        const QString item = items[i];
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? item : item.left(eq);
        if (!name.toUpper().contains(QStringLiteral("ДОП:")))
            continue;
        // Drops the four characters of the prefix, so "ДОП:Склад=5" gives "Склад" and "5". Only
        // the first "=" separates, so a value may hold more of them.
        const QString field = name.mid(4).trimmed();
        if (field.isEmpty())
            continue;
        out.emplace_back(field, eq < 0 ? QString() : item.mid(eq + 1));
    }
    return out;
}

void DoInvoiceTemplate(const QString &Name, CustomIniFile &Ini, const ArrAdvInfoTypes &Fields,
                       const std::function<void(qint64 ID, const QString &Value)> &Set)
{
    const QString section = QString::fromLatin1(InInvoiceTemplatesSection);
    // A missing template and a blank one raise the same error, before Set has been called.
    const QString stored = Ini.ValueExists(section, Name) ? Ini.ReadString(section, Name, QString()) : QString();
    if (stored.trimmed().isEmpty())
        throw Exception(QStringLiteral("Шаблон \"") + Name + QStringLiteral("\" не найден или пуст"));
    for (const auto &[field, value] : InvoiceTemplateFields(stored))
        for (const TAdvInfoTypes &t : Fields)
            if (t.Name.compare(field, Qt::CaseInsensitive) == 0) {
                // The first field with this caption wins. Items that match no field are skipped
                // without an error.
                Set(t.ID, value);
                break;
            }
}

qint64 FindCertifierByNumber(const QString &Number, TCertifierKind Kind, fb::Database *db)
{
    if (Number.trimmed().isEmpty())
        return 0;
    MemDataSet rows;
    uib::UIBReadQueryDB(&rows, QStringLiteral("select id,certificate_templates,analize_templates,certificate_templates from certifiers order by id"),
                        {}, db);
    qint64 fallback = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString list = rows.Fields(Kind == ckCertificate ? 1 : 2)->AsString();
        const qint64 id = rows.Fields(0)->AsLargeInt();
        // A list of "*" is only remembered, since a later certifier may match more closely. With
        // "*" at ID 3 and "AB*" at ID 7, the number "AB12" gives 7 and "CD5" gives 3.
        if (fallback == 0 && list == QLatin1String("*"))
            fallback = id;
        if (!list.trimmed().isEmpty() && list != QLatin1String("*") && StrInTemplate(list, Number, false, QLatin1Char('*'), QLatin1Char(';')))
            return id;
    }
    return fallback;
}

int SetCertifierNames(DataSet &Rows, bool Sertif, bool Analize, bool Clear, fb::Database *db,
                      const std::function<void(int Row, int Filled)> &Progress)
{
    int filled = 0, row = 0;
    auto fill = [&](const char *numberField, const char *idField, TCertifierKind kind) {
        Field *number = Rows.FieldByName(QString::fromLatin1(numberField));
        if (number->AsString().trimmed().isEmpty())
            return;
        Field *idf = Rows.FieldByName(QString::fromLatin1(idField));
        // Editing starts only when a number is present, so rows without one are not posted. The
        // second fill may find the row already in edit.
        if (Rows.State() != dsEdit)
            Rows.Edit();
        if (Clear)
            idf->SetValue(Variant::null());
        // Without Clear an ID already set is kept. The count is of fields, so one row can add two.
        if (idf->IsNull() || idf->AsLargeInt() == 0) {
            if (const qint64 id = FindCertifierByNumber(number->AsString(), kind, db)) {
                idf->SetAsLargeInt(id);
                ++filled;
            }
        }
    };
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        ++row;
        // Called before the row is filled, so the count covers the earlier rows only.
        if (Progress)
            Progress(row, filled);
        if (Sertif)
            fill("CERTIFICATE", "ID_CERTIFIERS", ckCertificate);
        if (Analize)
            fill("ANALIZE", "ID_CERTIFIERS_ANALIZE", ckAnalize);
        if (Rows.State() == dsEdit)
            Rows.Post();
    }
    return filled;
}
