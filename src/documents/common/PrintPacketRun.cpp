/*
 * Prints a packet by sending its rows, in list order, through one shared report manager or through
 * callbacks of the window. The manager keeps its settings between rows, so printer, group, suffix,
 * copies, variant and type have to be in place before its Execute runs. The rows print one by one,
 * and an exception leaves the loop, so rows printed before it stay printed.
 */
#include "PrintPacketRun.h"

#include "Exceptions.h"
#include "RepoManager.h"

namespace {

// Writes group, suffix and copies on each call, so a suffix left by an earlier row can't reach
// this one. A status other than Failed or Refused counts as done and the packet goes on.
void runGroup(TRepoManager &m, const QString &group, const QString &suffix, int copies, int button)
{
    m.GroupName = group;
    m.AdvancedName = suffix;
    m.Copies = copies;
    const TRepoExecuteResult r = m.Execute(button);
    if (r.status == TRepoExecuteResult::Failed || r.status == TRepoExecuteResult::Refused)
        throw Exception(r.Text);
}

QString packetGroup(int kind, TInvoiceKind invoice)
{
    switch (kind) {
    case 3: return QStringLiteral("Счет-фактура");
    case 4: return QStringLiteral("Лист регистрации");
    case 5:
    case 6: return QStringLiteral("Протокол согласования цен");
    case 8: return QStringLiteral("Реестр цен");
    case 9: return QStringLiteral("Счет");
    case 10: return QStringLiteral("Приложение");
    case 11: return QStringLiteral("Товарный чек");
    case 12: return invoice == TInvoiceKind::Incoming ? QStringLiteral("Приходная накладная") : QStringLiteral("Расходная накладная");
    default: return QString();
    }
}

} // namespace

void PrintPacketRows(const QList<TPacketRow> &Rows, const QString &PrinterName, bool Preview, const TPacketPrintTarget &T)
{
    TRepoManager &m = *T.Manager;
    m.Printername = PrinterName;
    // The destructor clears the printer on a normal end and on an exception alike; without it the
    // window's next print would still name the packet's printer.
    struct ClearPrinter
    {
        TRepoManager &m;
        ~ClearPrinter() { m.Printername.clear(); }
    } clear{m};
    for (const TPacketRow &row : Rows) {
        const QString variant = StripReportTypePrefix(row.VarName);
        const TReportTypes type = GetReportTypeByPrefix(row.VarName);
        // A missing variant outranks Preview: such a row gets button 0 in both modes.
        const int button = variant.isEmpty() ? 0 : (Preview ? 2 : 1);
        switch (row.DocType) {
        case 1:
        case 2:
            T.PrintNaklad(row.DocType == 2 ? QStringLiteral("Var2") : QString(), button, variant, type, row.Copies);
            break;
        case 7:
            if (T.PrintPrihOrd)
                T.PrintPrihOrd(button, variant, type, row.Copies, PrinterName);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12: {
            if (row.DocType == 3 && T.BeforeFactura)
                T.BeforeFactura();
            if (row.DocType == 5 || row.DocType == 6) {
                // A value the window set with SetVariable takes precedence over this text line.
                StringList &vars = m.VarList();
                const QString line = QStringLiteral("VARPRINTONLYISLIVENEED=") + (row.DocType == 6 ? QLatin1Char('1') : QLatin1Char('0'));
                // Replacing the line in place keeps a single entry for the name, so a kind 5 row
                // after a kind 6 row turns "1" back to "0".
                const int at = vars.IndexOfName(QStringLiteral("VARPRINTONLYISLIVENEED"));
                if (at >= 0)
                    vars.SetStrings(at, line);
                else
                    vars.Add(line);
            }
            m.CurrentReportName = variant;
            m.CurrentReportType = type;
            const QString suffix = row.DocType == 8 && T.Kind == TInvoiceKind::Outgoing ? QStringLiteral("1") : QString();
            runGroup(m, packetGroup(row.DocType, T.Kind), suffix, row.Copies, button);
            break;
        }
        default: break;
        }
    }
}
