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
        auto count = std::make_shared<int>(0);
        // The fields are looked up once per table: the hook runs for every record.
        struct HookFields
        {
            DataSet *Table = nullptr;
            Field *Code = nullptr, *Name = nullptr, *Type = nullptr, *TypeName = nullptr;
        };
        auto fields = std::make_shared<HookFields>();
        Thread.OnPostRecord = [count, fields](TDBThread *, DataSet *ds) {
            ++*count;
            HookFields &f = *fields;
            if (f.Table != ds) {
                f.Table = ds;
                f.Code = ds->FieldByName(QStringLiteral("IO_LAST_DOC_TYPE"));
                f.Name = ds->FieldByName(QStringLiteral("IO_LAST_DOC_TYPE_NAME"));
                // The write-off list names each row's withdrawal type on the way.
                f.TypeName = ds->FindField(QStringLiteral("MDLP_WITHDRAWAL_TYPENAME"));
                f.Type = f.TypeName ? ds->FieldByName(QStringLiteral("MDLP_WITHDRAWAL_TYPE")) : nullptr;
            }
            if (f.TypeName && !f.Type->IsNull())
                f.TypeName->SetValue(Variant(MDLPWithdrawalTypeText(f.Type->AsString(), false)));
            if (!f.Code->IsNull()) {
                const QString code = f.Code->AsString();
                if (!code.isEmpty()) {
                    const QString name = MarksLastDocTypeName(code);
                    if (!name.isEmpty())
                        f.Name->SetValue(Variant(name));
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
    if (CurrID.isEmpty() || !Table.Locate(QStringLiteral("ID"), Variant(CurrID), 0))
        Table.First();
}
