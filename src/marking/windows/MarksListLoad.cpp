/*
 * Connects a query, a background thread and an in-memory table. PrepareMarksListThread has to run
 * before the thread starts, and MarksListGoToCurrent belongs after the load, when the table is
 * filled. The hooks set for the load share a record counter and cached column positions through
 * shared pointers, because they run after the preparing call has returned.
 */
#include "MarksListLoad.h"

#include "AppDataFolderUnit.h"
#include "DBThread.h"
#include "MDLPCodeTexts.h"
#include "MarksListRules.h"
#include "MemDataSet.h"

#include <memory>

QString MarksListProgressText(int RecNo, const QString &DateDoc)
{
    return QStringLiteral("Записей прочитано: ") + QString::number(RecNo) + QStringLiteral(" (") + DateDoc + QLatin1Char(')');
}

void PrepareMarksListThread(TDBThread &Thread, const MarksQuery &Query, MemDataSet &Table, const QString &CurrID,
                            const QString &WindowClass)
{
    Table.Close();
    Table.SetIndexName(QString());
    Thread.SQLText = Query.SQL;
    for (const auto &p : Query.Params)
        Thread.SetParam(p.first, p.second);
    if (!CurrID.isEmpty())
        Thread.SetParam(QStringLiteral("CurrID"), Variant(CurrID));
    Thread.SetReturnData(&Table);
    if (!Query.LastDocNames) {
        // Rows go straight into the table; the progress counts the source's records.
        Thread.OnSetProgressTextAdvancedFunc = [](TDBThread *, DataSet *ds) {
            Field *d = ds->FindField(QStringLiteral("DATE_DOC"));
            return MarksListProgressText(ds->RecNo(), d ? d->AsString() : QString());
        };
    } else {
        // Raised by the row hook and read by the progress hook, so both must hold the same
        // counter.
        auto count = std::make_shared<int>(0);
        // The positions are looked up once per table: the hook runs for every record, on the
        // row's values before they are stored.
        struct HookFields
        {
            const DataSet *Table = nullptr;
            int Code = -1, Name = -1, Type = -1, TypeName = -1;
        };
        auto fields = std::make_shared<HookFields>();
        Thread.OnRowValues = [count, fields](TDBThread *, const DataSet &t, std::vector<Variant> &v) {
            ++*count;
            HookFields &f = *fields;
            // The first record of a table fills the positions, later ones reuse them. A column the
            // list lacks stays at -1 and its step below is skipped.
            if (f.Table != &t) {
                f.Table = &t;
                f.Code = t.GetFieldDefs().IndexOf(QStringLiteral("IO_LAST_DOC_TYPE"));
                f.Name = t.GetFieldDefs().IndexOf(QStringLiteral("IO_LAST_DOC_TYPE_NAME"));
                // The write-off list names each row's withdrawal type on the way.
                f.TypeName = t.GetFieldDefs().IndexOf(QStringLiteral("MDLP_WITHDRAWAL_TYPENAME"));
                // The type is of use only when there is a name column to fill.
                f.Type = f.TypeName >= 0 ? t.GetFieldDefs().IndexOf(QStringLiteral("MDLP_WITHDRAWAL_TYPE")) : -1;
            }
            if (f.TypeName >= 0 && f.Type >= 0 && !v[size_t(f.Type)].isNull())
                v[size_t(f.TypeName)] = Variant(MDLPWithdrawalTypeText(v[size_t(f.Type)].toString(), false));
            if (f.Code >= 0 && f.Name >= 0 && !v[size_t(f.Code)].isNull()) {
                const QString code = v[size_t(f.Code)].toString();
                if (!code.isEmpty()) {
                    const QString name = MarksLastDocTypeName(code);
                    // A code without a known name leaves the column as the statement delivered it.
                    if (!name.isEmpty())
                        v[size_t(f.Name)] = Variant(name);
                }
            }
        };
        Thread.OnSetProgressTextAdvancedFunc = [count](TDBThread *, DataSet *ds) {
            Field *d = ds->FindField(QStringLiteral("DATE_DOC"));
            return MarksListProgressText(*count, d ? d->AsString() : QString());
        };
    }
    if (FlagFileExists(QStringLiteral("DEBUG")))
        Thread.SaveSQLToFile(WindowClass);
}

void MarksListGoToCurrent(DataSet &Table, const QString &CurrID)
{
    if (!Table.Active())
        return;
    // An empty CurrID goes straight to the first row without a search; so does an ID that the new
    // filter no longer returns.
    if (CurrID.isEmpty() || !Table.Locate(QStringLiteral("ID"), Variant(CurrID), 0))
        Table.First();
}
