#pragma once
// Scripts that read and write files: each run gets a string variable r (its result), dir (a
// temporary folder of the test) and src (a text the test hands in).
#include "MyFastScript.h"
#include "ScriptRun.h"

#include <QTemporaryDir>

class FileScriptsFixture : public ScriptModulesFixture
{
protected:
    // Runs the text and gives r.
    QString runScript(const QString &text, const QString &src = QString())
    {
        TMyFastScript host;
        prepare(host, src);
        RunScriptText(host, text);
        return host.GetVariable(QStringLiteral("r")).toString();
    }
    // The class and message of what the text raises ("" when nothing).
    QString failScript(const QString &text)
    {
        TMyFastScript host;
        prepare(host, QString());
        return ScriptFailure(host, text);
    }
    QTemporaryDir tmp;

private:
    void prepare(TMyFastScript &host, const QString &src)
    {
        host.SetVariable(QStringLiteral("src"), QStringLiteral("String"), Variant(src));
        host.SetVariable(QStringLiteral("r"), QStringLiteral("String"), Variant(QString()));
        host.SetVariable(QStringLiteral("dir"), QStringLiteral("String"), Variant(tmp.path()));
    }
};
