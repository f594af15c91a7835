/*
 * Stores an organisation's export settings as named text values and uses them to send outgoing
 * invoices in a batch or through a script. ReadExportInvoicesParams and WriteExportInvoicesParams
 * turn the stored texts into a parameter struct and back, with the same key names on both sides.
 * DoAutoExportOutInvoices picks the organisation whose settings count for each invoice, reads them
 * and passes the work to an export model or to DoExportOutInvoiceByScript. Errors travel back as
 * text, and an empty result means that nothing was reported. ExportParamsEdits and
 * ExportVariantNames work with list indexes, which are one higher than the stored variant.
 */
#include "ParamsExportInvoices.h"

#include "DM.h"
#include "RefLookups.h"
#include "Exceptions.h"
#include "ExportInvoiceRows.h"
#include "ExportNaklTo1C.h"
#include "ExportNaklToPel.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "ScriptDataSets.h"
#include "UibHelpers.h"
#include "zvWaitUnit1.h"

#include <memory>

namespace {

// These names are the storage keys themselves. Changing one cuts off the values already saved
// under the old name, and reading then falls back to the defaults.
const QString kVariant = QStringLiteral("ExportInvoicesVariant");
const QString kScript = QStringLiteral("ExportInvoicesScript");
const QString kDir = QStringLiteral("ExportInvoicesDir");
const QString kAddress = QStringLiteral("ExportInvoicesAddress");
const QString kTheme = QStringLiteral("ExportInvoicesTheme");
const QString kBody = QStringLiteral("ExportInvoicesBody");
const QString kFileType = QStringLiteral("ExportInvoicesFileType");
const QString kEditLD = QStringLiteral("ExportInvoicesEditLD");
const QString kUseZip = QStringLiteral("ExportInvoicesUseZip");
const QString kAddHeader = QStringLiteral("ExportInvoicesAddHeader");
const QString kNumberAsFilename = QStringLiteral("ExportInvoicesUseNumberAsFilename");
const QString kInDir = QStringLiteral("ExportInvoicesCheckInDir");
const QString kInMail = QStringLiteral("ExportInvoicesCheckInMail");
const QString kInMailProcessor = QStringLiteral("ExportInvoicesCheckInMailProcessor");

const QString kNoInvoices = QStringLiteral("Не указаны накладные, которые надо экспортировать");

// Stored numbers are free text, so whatever toInt rejects gives def: " 2 " reads as 2, while "abc"
// or an empty text gives the fallback.
int paramInt(const QString &text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

QString paramText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

// One export of the batch: the model set up from the organisation's values.
void exportByModel(TExportNaklToPel &m, const TExportInvoicesParams &p, qint64 ID, bool oneC)
{
    m.RestoreCurrClientIni = false;
    // The three channel flags may be set together, but one output is chosen, in this order:
    // folder, mail, mail processor. With CheckInDir and CheckInMail both true the export goes to
    // the folder; with none set it is eoNone.
    m.OutputVariant = p.CheckInDir ? eoDir : p.CheckInMail ? eoMail : p.CheckInMailProcessor ? eoMailProcessor : eoNone;
    m.UseZip = p.UseZip;
    if (oneC)
        m.UseNumberAsFilename = p.UseNumberAsFilename;
    m.Dir = p.Dir;
    m.Address = p.Address;
    m.Theme = p.Theme;
    m.Body = p.Body;
    m.LD = p.EditLD;
    if (!oneC)
        m.FileType = p.FileType;
    m.AddHeader = p.AddHeader;
    m.SetCurrentInvoice(false, ID);
    m.DoExport();
}

} // namespace

// The text is compared after trimming and lower-casing, so " True " counts as yes. Empty text and
// unknown words such as "2" both give Default, which lets the caller decide what an unset value
// means.
bool OrgAdvBool(const QString &Value, bool Default)
{
    const QString v = Value.trimmed().toLower();
    if (v.isEmpty())
        return Default;
    static const QStringList yes{QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"),
                                 QStringLiteral("да"), QStringLiteral("истина")};
    static const QStringList no{QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("нет"),
                                QStringLiteral("ложь")};
    if (yes.contains(v))
        return true;
    if (no.contains(v))
        return false;
    return Default;
}

QString OrgAdvBoolText(bool Value) { return Value ? QStringLiteral("-1") : QStringLiteral("0"); }

TExportInvoicesParams ReadExportInvoicesParams(TDM *DM, qint64 IDOrg)
{
    auto text = [&](const QString &name, const QString &def = QString()) { return DM->RefLookups().Orgs.GetOrgAdvVal(IDOrg, name, def); };
    TExportInvoicesParams p;
    p.Variant = paramInt(text(kVariant, QStringLiteral("-1")), -1);
    p.Script = text(kScript);
    p.Dir = text(kDir);
    p.Address = text(kAddress);
    p.Theme = text(kTheme);
    p.Body = text(kBody);
    p.FileType = paramInt(text(kFileType, QStringLiteral("0")), 0);
    p.EditLD = paramInt(text(kEditLD, QStringLiteral("0")), 0);
    // The flags pass no default text, so a missing one arrives empty and OrgAdvBool's second
    // argument decides. AddHeader is the one flag here that is on when nothing is stored.
    p.UseZip = OrgAdvBool(text(kUseZip), false);
    p.AddHeader = OrgAdvBool(text(kAddHeader), true);
    p.UseNumberAsFilename = OrgAdvBool(text(kNumberAsFilename), false);
    p.CheckInDir = OrgAdvBool(text(kInDir), false);
    p.CheckInMail = OrgAdvBool(text(kInMail), false);
    p.CheckInMailProcessor = OrgAdvBool(text(kInMailProcessor), false);
    return p;
}

// VariantSet is not filled by the reader and keeps its initial true. Reading an organisation with
// no stored variant and writing the result back therefore stores the text "-1"; the caller has to
// clear VariantSet to pass an empty text instead.
void WriteExportInvoicesParams(TDM *DM, qint64 IDOrg, const TExportInvoicesParams &p)
{
    auto set = [&](const QString &name, const QString &value) { DM->RefLookups().Orgs.SetOrgAdvVal(IDOrg, name, value); };
    set(kVariant, p.VariantSet ? QString::number(p.Variant) : QString());
    set(kScript, p.Script);
    set(kDir, p.Dir);
    set(kAddress, p.Address);
    set(kTheme, p.Theme);
    set(kBody, p.Body);
    set(kFileType, QString::number(p.FileType));
    set(kEditLD, QString::number(p.EditLD));
    set(kUseZip, OrgAdvBoolText(p.UseZip));
    set(kAddHeader, OrgAdvBoolText(p.AddHeader));
    set(kNumberAsFilename, OrgAdvBoolText(p.UseNumberAsFilename));
    set(kInDir, OrgAdvBoolText(p.CheckInDir));
    set(kInMail, OrgAdvBoolText(p.CheckInMail));
    set(kInMailProcessor, OrgAdvBoolText(p.CheckInMailProcessor));
}

// An entry's position is the stored variant plus one, so the third entry, the 1C format, is
// variant 1. The order has to match the index tests in ExportParamsEdits.
const QStringList &ExportVariantNames()
{
    static const QStringList names{QStringLiteral("Вариант не указан"), QStringLiteral("Экспорт в систему Quelt"),
                                   QStringLiteral("Совместимый с 1С формат"), QStringLiteral("Формат Пелория"),
                                   QStringLiteral("Скрипт")};
    return names;
}

TExportParamsEdits ExportParamsEdits(int i)
{
    TExportParamsEdits e;
    // Indexes 2 and 3 are the 1C table and the packet, which share most of their settings. Indexes
    // 0 and 1, and values outside the list, leave each flag false.
    const bool file = i == 2 || i == 3;
    e.Script = i == 4;
    e.Channels = file;
    // The address stays open for scripts as well, because the script routine hands the stored
    // address over in ExportEMAIL.
    e.Address = file || i == 4;
    e.MailText = file;
    e.FileType = i == 3;
    e.Language = file;
    e.Header = e.Language;
    e.NumberAsFilename = i == 2;
    return e;
}

QString DoAutoExportOutInvoices(TDM *DM, const QList<qint64> &IDs)
{
    if (IDs.isEmpty())
        return kNoInvoices;
    QStringList lines;
    TMyWait wait(QStringLiteral("Экспорт накладных"));
    wait.SetProgressBounds(0, int(IDs.size()) + 1);
    wait.SHOW();
    try {
        for (const qint64 id : IDs) {
            wait.IncProgress();
            const VarArr head = DM->QueryValues(QStringLiteral("select id_orgs, id_orgs_consignee from out_invoices where id = :ID"), {id});
            if (head.size() < 2) {
                lines << QStringLiteral("Не найдена накладная под кодом ") + QString::number(id);
                continue;
            }
            const qint64 orgs = head[0].isNullOrEmpty() ? 0 : head[0].toInt64();
            const qint64 consignee = head[1].isNullOrEmpty() ? 0 : head[1].toInt64();
            qint64 org = orgs;
            // The consignee wins as soon as its stored variant differs from "-1". With
            // organisation 5 and consignee 9, a "2" stored for 9 makes org 9 and all settings come
            // from there; with nothing stored for 9, org stays 5.
            if (consignee != 0 && DM->RefLookups().Orgs.GetOrgAdvVal(consignee, kVariant, QStringLiteral("-1")) != QLatin1String("-1"))
                org = consignee;
            const TExportInvoicesParams p = ReadExportInvoicesParams(DM, org);
            if (p.Variant == -1) {
                const QString name = paramText(DM->QueryValue(QStringLiteral("select name from orgs where id = :ID"), {org}));
                lines << QStringLiteral("Не прописано вариантов для организации ") + QString::number(org) + QStringLiteral(" (")
                             + name + QLatin1Char(')');
                continue;
            }
            // A new model is built inside this try for each invoice, so no option set on it
            // carries over to the next one. An Exception becomes a line with the invoice's id and
            // the batch goes on.
            try {
                if (p.Variant == 1) {
                    TExportNaklTo1C m(DM);
                    exportByModel(m, p, id, true);
                } else if (p.Variant == 2) {
                    TExportNaklToPel m(DM);
                    exportByModel(m, p, id, false);
                } else if (p.Variant == 3) {
                    const QString text = DoExportOutInvoiceByScript(DM, p.Script, QString(), nullptr, id);
                    if (!text.isEmpty())
                        lines << text;
                }
                // Any other variant (the Quelt service) has no batch form.
            } catch (const Exception &e) {
                lines << QStringLiteral("Накладная ") + QString::number(id) + QStringLiteral(": ") + e.message();
            }
        }
    } catch (const std::exception &e) {
        // Reached by errors outside the inner try, such as a failed settings read. It ends the
        // loop, but the lines gathered so far are still returned.
        lines << QStringLiteral("Ошибка: ") + QString::fromUtf8(e.what());
    }
    return lines.join(QLatin1Char('\r'));
}

QString DoExportOutInvoiceByScript(TDM *DM, const QString &ScriptFile, const QString &VariantName, DataSet *Rows,
                                   qint64 InvoiceID)
{
    MemDataSet header;
    uib::UIBReadQueryDB(&header, QStringLiteral("select * from out_invoices where id = :ID"), {InvoiceID}, DM->GetDB());
    if (header.Eof())
        return QStringLiteral("Не найден расходный документ с ID =") + QString::number(InvoiceID);
    auto value = [&header](const char *name) { return header.FieldByName(QString::fromLatin1(name))->Value(); };
    // A null or empty column becomes 0, so a missing consignee gives exportAgent2 = 0 instead of a
    // failed conversion.
    auto id64 = [&value](const char *name) {
        const Variant v = value(name);
        return v.isNullOrEmpty() ? qint64(0) : v.toInt64();
    };
    auto lookup = [DM](const char *sql, qint64 id) {
        VarArr r = DM->QueryValues(QString::fromLatin1(sql), {id});
        QStringList t;
        for (const Variant &v : r)
            t << paramText(v);
        // The code below takes elements 0 and 1 without a check. An id that matches no row gives
        // too few values, so the list is filled up with empty texts.
        while (t.size() < 2)
            t << QString();
        return t;
    };
    const qint64 org = id64("id_orgs"), org2 = id64("id_orgs_consignee"), storage = id64("id_storage"),
                 reason = id64("id_doc_reasons");
    const QStringList orgText = lookup("select name, code from orgs where id = :ID", org);
    const QStringList org2Text = lookup("select name, code from orgs where id = :ID", org2);
    const QStringList storageText = lookup("select name, code from orgs where id = :ID", storage);
    const QStringList reasonText = lookup("select name, code from doc_reasons where id = :ID", reason);

    auto script = std::make_unique<TMyFastScript>(nullptr);
    script->LoadFromFile(ScriptFile);
    const QString str = QStringLiteral("String"), i64 = QStringLiteral("Int64"), dtm = QStringLiteral("TDateTime");
    auto date = [&value](const char *name) {
        const Variant v = value(name);
        return v.isNullOrEmpty() ? Variant(0.0) : Variant(v.toDouble());
    };
    script->SetVariable(QStringLiteral("VariantName"), str, Variant(VariantName));
    script->SetVariable(QStringLiteral("VariantFile"), str, Variant(ScriptFile));
    // The address belongs to the invoice's own organisation even when the batch took the script
    // from the consignee; the consignee's address goes separately into ExportEMAIL2.
    script->SetVariable(QStringLiteral("ExportEMAIL"), str, Variant(DM->RefLookups().Orgs.GetOrgAdvVal(org, kAddress, QString())));
    script->SetVariable(QStringLiteral("exportAgent"), i64, Variant(org));
    script->SetVariable(QStringLiteral("exportAgentName"), str, Variant(orgText[0]));
    script->SetVariable(QStringLiteral("exportAgentCODE"), str, Variant(orgText[1]));
    script->SetVariable(QStringLiteral("exportAgent2"), i64, Variant(org2));
    script->SetVariable(QStringLiteral("exportAgent2Name"), str, Variant(org2Text[0]));
    script->SetVariable(QStringLiteral("exportAgent2CODE"), str, Variant(org2Text[1]));
    script->SetVariable(QStringLiteral("ExportEMAIL2"), str, Variant(DM->RefLookups().Orgs.GetOrgAdvVal(org2, kAddress, QString())));
    script->SetVariable(QStringLiteral("exportNakladID"), i64, Variant(InvoiceID));
    script->SetVariable(QStringLiteral("exportNakladISChanged"), QStringLiteral("Boolean"), Variant(false));
    script->SetVariable(QStringLiteral("exportNakladNom"), QStringLiteral("Integer"), Variant(int(id64("number_doc"))));
    script->SetVariable(QStringLiteral("ExportNakladID_DOC"), str, Variant(paramText(value("number_doc_ext"))));
    script->SetVariable(QStringLiteral("ExportNakladDATA"), dtm, date("date_doc"));
    script->SetVariable(QStringLiteral("ExportNakladOsn"), i64, Variant(reason));
    script->SetVariable(QStringLiteral("ExportNakladOsnov"), str, Variant(reasonText[0]));
    script->SetVariable(QStringLiteral("ExportNakladOsnovCODE"), str, Variant(reasonText[1]));
    // number_fact passes through id64, so a null number arrives as the text "0", unlike
    // number_doc_ext above, where null gives an empty text.
    script->SetVariable(QStringLiteral("ExportNakladFACTURA"), str, Variant(QString::number(id64("number_fact"))));
    script->SetVariable(QStringLiteral("ExportNakladSklad"), i64, Variant(storage));
    script->SetVariable(QStringLiteral("ExportNakladSrok"), dtm, date("pay_deadline"));
    script->SetVariable(QStringLiteral("ExportNakladID_USER"), i64, Variant(id64("id_db_users")));
    script->SetVariable(QStringLiteral("ExportSklad"), i64, Variant(storage));
    script->SetVariable(QStringLiteral("ExportSkladName"), str, Variant(storageText[0]));
    script->SetVariable(QStringLiteral("ExportSkladCODE"), str, Variant(storageText[1]));
    // The dataset is declared outside the if so that the rows live until the script has run. When
    // the caller gives Rows, the script works on that dataset instead.
    MemDataSet own;
    DataSet *rows = Rows;
    if (!rows) {
        ReadExportInvoiceRows(DM, own, false, InvoiceID, true);
        rows = &own;
    }
    script->SetVariable(QStringLiteral("Dataset"), QStringLiteral("TDataSet"), ScriptDataSetValue(script.get(), rows));
    if (!script->Compile())
        return script->GetErrorString();
    // ErrorMsg is cleared so that the returned text comes from this run. An Exception from Execute
    // is returned as text too, while one raised earlier, for example on loading the file, goes to
    // the caller.
    try {
        script->ErrorMsg.clear();
        script->Execute();
        return script->ErrorMsg;
    } catch (const Exception &e) {
        return e.message();
    }
}
