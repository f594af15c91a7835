/*
 * Runs one script file with the invoice's values as its variables and copies the results out. The
 * script host is local to the call, so whatever the caller needs has to be read into
 * TInvoiceScriptResult before returning.
 */
#include "InvoiceScriptRun.h"

#include "MyFastScript.h"

TInvoiceScriptResult RunInvoiceScript(const QString &FileName, const QList<TInvoiceScriptVar> &Vars, const ArrAdvInfoTypes &Fields,
                                      const std::map<qint64, Variant> &AdvValues, const QStringList &ReadBack)
{
    TInvoiceScriptResult r;
    TMyFastScript script;
    script.LoadFromFile(FileName);
    for (const TInvoiceScriptVar &v : Vars) {
        if (v.Object)
            script.AddObject(v.Name, v.Object);
        else
            script.SetVariable(v.Name, v.Type, v.Value);
    }
    // Used for declaring and for reading back, so both use the same name: ID 12 gives
    // VARAdvInfo_12.
    auto advName = [](qint64 id) { return QStringLiteral("VARAdvInfo_") + QString::number(id); };
    for (const TAdvInfoTypes &t : Fields) {
        const auto it = AdvValues.find(t.ID);
        // A field without a stored value is still declared, with an empty Variant.
        script.SetVariable(advName(t.ID), QStringLiteral("Variant"), it == AdvValues.end() ? Variant() : it->second);
    }
    script.SetVariable(QStringLiteral("VARNeedChangeParams"), QStringLiteral("boolean"), Variant(false));
    if (!script.Compile()) {
        script.HintErrorStr();
        // Ran stays false and both maps stay empty.
        return r;
    }
    script.Execute();
    r.Ran = true;
    r.NeedChangeParams = script.GetVariable(QStringLiteral("VARNeedChangeParams")).toBool();
    for (const TAdvInfoTypes &t : Fields)
        r.AdvInfo[t.ID] = script.GetVariable(advName(t.ID));
    for (const QString &name : ReadBack)
        r.Values[name] = script.GetVariable(name);
    return r;
}
