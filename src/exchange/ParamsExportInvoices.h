#pragma once
// An organisation's export settings for outgoing invoices, and the two routines that act on them.
//
// Values live in ORGS_ADV through the data module's GetOrgAdvVal/SetOrgAdvVal (an empty value
// deletes the row). Booleans are written "-1"/"0"; OrgAdvBool reads those, "True"/"False" and
// the Russian and English words for yes and no. The variant is stored as the dialog's list
// index − 1: "-1" none, "0" the Quelt service (stored, not exported), "1" 1C table, "2" exchange
// packet, "3" script.
//
// AutoExportOutInvoices exports each invoice by its consignee's settings when the consignee has a
// variant, else by its organisation's, without showing a window, and returns the error lines
// joined by CR (one failing invoice never stops the others). ExportOutInvoiceByScript hands one
// outgoing invoice to an export script with 26 variables and returns the script's error text.
#include <QList>
#include <QString>

class DataSet;
class TDM;

bool OrgAdvBool(const QString &Value, bool Default);
QString OrgAdvBoolText(bool Value);

struct TExportInvoicesParams
{
    int Variant = -1;           // -1 none, 0 Quelt, 1 1C, 2 packet, 3 script
    bool VariantSet = true;     // false: no entry chosen, the stored variant is deleted
    QString Script, Dir, Address, Theme, Body;
    int FileType = 0;
    int EditLD = 0;
    bool UseZip = false;
    bool AddHeader = true;
    bool UseNumberAsFilename = false;
    bool CheckInDir = false, CheckInMail = false, CheckInMailProcessor = false;
};
TExportInvoicesParams ReadExportInvoicesParams(TDM *DM, qint64 IDOrg);
void WriteExportInvoicesParams(TDM *DM, qint64 IDOrg, const TExportInvoicesParams &Params);

// The export dialog's enabling rules for the variant list's index (0 "Вариант не указан" … 4 "Скрипт").
struct TExportParamsEdits
{
    bool Script = false;        // script field and label
    bool Channels = false;      // the three channel choices and the folder field
    bool Address = false;
    bool MailText = false;      // subject, text
    bool FileType = false;
    bool Language = false;      // language list and the zip box
    bool Header = false;        // follows the zip box
    bool NumberAsFilename = false; // the box's state (not its enabling) set on a change
};
TExportParamsEdits ExportParamsEdits(int Index);
// The variant list's entries, by index.
const QStringList &ExportVariantNames();

QString DoAutoExportOutInvoices(TDM *DM, const QList<qint64> &IDs);
QString DoExportOutInvoiceByScript(TDM *DM, const QString &ScriptFile, const QString &VariantName, DataSet *Rows,
                                   qint64 InvoiceID);
