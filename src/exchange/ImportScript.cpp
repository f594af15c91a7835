/*
 * Runs a supplier's script against the invoice import and gathers its three kinds of output into
 * one dataset and one header list. The script sees the caller's dataset and header themselves, so
 * what it writes there takes effect while it runs. Its result variables and the tab-separated
 * lines it leaves are read only after a run without error. Those lines are parsed into a scratch
 * dataset, matched to import fields by column name and converted by field type. The form's entry
 * point adds the refresh of the view and the choice between a hint and an exception.
 */
#include "ImportScript.h"

#include "DataSetLoading.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ImportDataset.h"
#include "ImportInvoice.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "ScriptDataSets.h"
#include "ScriptStrings.h"
#include "StringList.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <memory>

namespace {

// Variables naming header keys, for scripts that write the header themselves.
const char *const kKeyNames[][2] = {
    {"exportAgent", "КОНТРАГЕНТ №"},
    {"exportAgentCODE", "КОНТРАГЕНТ АЛЬТ.КОД"},
    {"exportAgentName", "КОНТРАГЕНТ НАИМЕНОВАНИЕ"},
    {"exportAgentADV", "КОНТРАГЕНТ ДОП"},
    {"exportAgent2", "ГРУЗОПОЛУЧАТЕЛЬ №"},
    {"exportAgent2CODE", "ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД"},
    {"exportAgent2Name", "ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ"},
    {"exportNakladNom", "№"},
    {"exportNakladSROK", "СРОК ОПЛАТЫ"},
    {"ExportNakladID_DOC", "КОД ДОКУМ."},
    {"ExportNakladDATA", "ДАТА"},
    {"ExportNakladOsn", "Осн."},
    {"ExportNakladOsnov", "Основание"},
    {"ExportNakladOsnovADV", "Основание ДОП"},
    {"ExportNakladFACTURA", "СЧЕТ-ФАКТУРА"},
    {"ExportSkladFrom", "Склад №"},
    {"ExportSkladFromCODE", "Склад АЛЬТ.КОД"},
    {"ExportSkladFromName", "Склад наименование"},
    {"ExportOrgFrom", "Поставщик №"},
    {"ExportOrgFromCODE", "Поставщик АЛЬТ.КОД"},
    {"ExportOrgFromName", "Поставщик наименование"},
    {"ExportOrgFromADV", "Поставщик ДОП"},
};

// Result variables and the header keys they set when not empty.
const char *const kResults[][2] = {
    {"VarOrg", "КОНТРАГЕНТ №"},
    {"VarOrgCODE", "КОНТРАГЕНТ АЛЬТ.КОД"},
    {"VarOrgName", "КОНТРАГЕНТ НАИМЕНОВАНИЕ"},
    {"VarOrgADV", "КОНТРАГЕНТ ДОП"},
    {"VarOrg2", "ГРУЗОПОЛУЧАТЕЛЬ №"},
    {"VarOrg2CODE", "ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД"},
    {"VarOrg2Name", "ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ"},
    {"VarStorageFrom", "Склад №"},
    {"VarStorageFromCODE", "Склад АЛЬТ.КОД"},
    {"VarStorageFromName", "Склад наименование"},
    {"VarOrgFromADV", "Поставщик ДОП"},
    {"VarOrgFrom", "Поставщик №"},
    {"VarOrgFromCODE", "Поставщик АЛЬТ.КОД"},
    {"VarOrgFromName", "Поставщик наименование"},
    {"VarNumberDoc", "№"},
    {"VarPAY_DEADLINE", "СРОК ОПЛАТЫ"},
    {"varDateDoc", "ДАТА"},
    {"VarDocReason", "Осн."},
    {"VarDocReasonADV", "Основание ДОП"},
    {"VarInfoPreq", "Заявка"},
    {"VarFACTURA", "СЧЕТ-ФАКТУРА"},
};

// Accepts comma or point as the decimal sign: "12,50" gives 12.5. Text that does not parse as a
// whole gives 0, for example "1 234,5" because of the inner space, or "1,234.5", which becomes
// "1.234.5".
double TextNumber(QString text)
{
    text = text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

// One text value of Data into a field of the import dataset, by the field's type.
void SetFromText(Field *f, const QString &text)
{
    switch (f->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
        // The default makes an empty or non-integer cell store 0 rather than null.
        f->SetAsInteger(StrToIntDef(text.trimmed(), 0));
        break;
    case ftLargeint:
        f->SetAsLargeInt(StrToInt64Def(text.trimmed(), 0));
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        f->SetAsFloat(TextNumber(text));
        break;
    case ftBoolean: {
        const QString t = text.trimmed();
        f->SetAsBoolean(t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                        || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0);
        break;
    }
    case ftDate:
    case ftDateTime: {
        // An unreadable or empty date is stored as 0, not null; the generic copy in
        // InvoiceGeneration.cpp skips such a zero date.
        DateTime d = 0;
        if (!TryStrToDateTime(text.trimmed(), d))
            d = 0;
        f->SetAsDateTime(d);
        break;
    }
    default:
        f->SetAsString(text);
    }
}

} // namespace

// The order of steps decides what survives a failure. The header is cleared once the file has
// loaded, the dataset's old rows go only after a successful compile, and a run that fails midway
// leaves whatever the script had written by then.
void RunInvoiceImportScript(MemDataSet &Dataset, StringList &Header, const QString &VariantFile,
                            const QString &VariantName, const QString &FileName, bool CopyWait)
{
    // Declared before the script, so they are destroyed after it: the script holds a wrapper
    // around data.
    StringList data;
    MemDataSet scratch;
    auto script = std::make_unique<TMyFastScript>(nullptr);
    script->LoadFromFile(VariantFile);
    Header.Clear();
    if (!Dataset.Active())
        CreateImportDataset(Dataset);
    const QString text = QStringLiteral("string");
    script->SetVariable(QStringLiteral("FileName"), text, Variant(FileName));
    script->SetVariable(QStringLiteral("VariantName"), text, Variant(VariantName));
    script->SetVariable(QStringLiteral("VariantFile"), text, Variant(VariantFile));
    script->SetVariable(QStringLiteral("Header"), QStringLiteral("TStringList"), ScriptStringsValue(script.get(), &Header));
    script->SetVariable(QStringLiteral("Data"), QStringLiteral("TStringList"), ScriptStringsValue(script.get(), &data));
    script->SetVariable(QStringLiteral("Dataset"), QStringLiteral("TDataSet"), ScriptDataSetValue(script.get(), &Dataset));
    // Both tables hold UTF-8 literals, so the Cyrillic key needs fromUtf8, while the ASCII
    // variable name can go through QLatin1String.
    for (const auto &k : kKeyNames)
        script->SetVariable(QLatin1String(k[0]), text, Variant(QString::fromUtf8(k[1])));
    // Every result variable starts as an empty string, so one the script never assigns leaves its
    // header key alone in the loop after the run.
    for (const auto &r : kResults)
        script->SetVariable(QLatin1String(r[0]), text, Variant(QString()));
    if (!script->Compile())
        script->RaiseErrorStr();

    Dataset.DisableControls();
    // Re-enables the controls on every way out, including the exceptions thrown below.
    struct Enable
    {
        MemDataSet &ds;
        ~Enable() { ds.EnableControls(); }
    } enable{Dataset};
    Dataset.EmptyDataSet();
    // Cleared so that the check after Execute sees only this run's message; a run error arrives as
    // text there and is turned into an exception.
    script->ErrorMsg.clear();
    script->Execute();
    if (!script->ErrorMsg.isEmpty())
        throw Exception(script->ErrorMsg);

    // Runs after the script, so a non-empty result variable overrides the same key written
    // directly into Header.
    for (const auto &r : kResults) {
        const Variant v = script->GetVariable(QLatin1String(r[0]));
        const QString value = v.isNull() || v.isEmpty() ? QString() : v.toString();
        if (!value.isEmpty())
            Header.SetValue(QString::fromUtf8(r[1]), value);
    }

    std::unique_ptr<TMyWait> wait;
    if (CopyWait && data.Count() > 0) {
        wait = std::make_unique<TMyWait>(QStringLiteral("Идет копирование данных"));
        wait->ShowProgress();
    }
    if (data.Count() > 0 && ReadTXTList(&scratch, data, QStringLiteral("\t"), true, QString(), ConversionTypes::ctNone, false, 1, true)) {
        // Scratch columns and the import fields they fill.
        std::vector<std::pair<Field *, Field *>> columns;
        // Fields are resolved once here rather than per row. Columns matching no stored field are
        // dropped, and when two columns share a target, the later one wins.
        for (Field *src : scratch.FieldList()) {
            if (Field *dst = Dataset.FindField(src->FieldName().toUpper()); dst && dst->Kind() == fkData)
                columns.push_back({src, dst});
            // Scripts may name the country column this way, so it also feeds NAME_COUNTRY.
            if (src->FieldName().compare(QLatin1String("producercountryname"), Qt::CaseInsensitive) == 0)
                columns.push_back({src, Dataset.FieldByName(QStringLiteral("NAME_COUNTRY"))});
        }
        const int count = scratch.RecordCount();
        int copied = 0;
        for (scratch.First(); !scratch.Eof(); scratch.Next()) {
            // The 64-bit product keeps large row counts from overflowing; row 3 of 8 shows 37. The
            // count cannot be 0 inside the loop.
            if (wait)
                wait->SetProgressBarPos(int(qint64(++copied) * 100 / count));
            // Appends after any rows the script put into the dataset directly, so both ways can be
            // combined.
            Dataset.Append();
            for (auto &[src, dst] : columns) {
                try {
                    SetFromText(dst, src->AsString());
                } catch (const Exception &) {
                    // A value the field still refuses is left out.
                }
            }
            Dataset.Post();
        }
    }
    Dataset.First();
}

// No source file is passed, so the script sees an empty FileName. With dialogs on, a failure ends
// in a hint and a normal return, so the caller is not told of it.
void TImportInvoice::ImportInvoiceFromScript(const QString &ScriptFile, const QString &SessVarName)
{
    try {
        RunInvoiceImportScript(Table, FHeader, ScriptFile, SessVarName, QString(), true);
    } catch (const Exception &e) {
        // The view is refreshed on failure too, since the header and rows may already have
        // changed.
        emit DataChanged();
        if (FNoDialog)
            throw;
        CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"));
        return;
    }
    emit DataChanged();
}
