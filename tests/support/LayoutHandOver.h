#pragma once
// A shipped layout (src/printing/layouts) against what a window really handed its report
// manager when it printed: the data set and the variables. A field the layout prints that the
// data set lacks, or a variable it names that the window never set, prints as nothing (an empty
// column, a caption without its value); a total under a column that is not a number (a text, a
// quantity written as text) adds up nonsense. Only for test binaries that link the printing layer.
#include "DataSet.h"
#include "Field.h"
#include "RepoManager.h"
#include "StringList.h"
#include "TestDirs.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

struct LayoutHandOver
{
    // The faults of the layout printed over the data set and the manager's variables, each as
    // "field X", "variable X" or "total of X"; empty when the window hands over all it prints.
    static QStringList Faults(const QString &layout, const DataSet *ds, const TRepoManager &m) { return Faults(layout, ds, m.VarList()); }
    // The same over a data set, its detail data set (a sub-detail band's fields) and a list of
    // variables as the report manager hands them to its back end.
    static QStringList Faults(const QString &layout, const DataSet *ds, const StringList &vars, const DataSet *detail = nullptr)
    {
        QFile f(vex::test::SourceDir(u"/src/printing/layouts/") + layout + QStringLiteral(".ini"));
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no layout ") + layout + QLatin1Char('>')};
        QSet<QString> given;
        for (int i = 0; i < vars.Count(); ++i)
            given.insert(vars.Names(i).trimmed().toUpper());
        auto find = [ds, detail](const QString &field) -> const Field * {
            const Field *f = ds ? ds->FindField(field) : nullptr;
            return f ? f : detail ? detail->FindField(field) : nullptr;
        };
        static const QRegularExpression var(QStringLiteral(R"(\b(VAR\w+))"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression sum(QStringLiteral(R"(\bSUM\((\w+)\))"), QRegularExpression::CaseInsensitiveOption);
        QStringList faults;
        auto fault = [&faults](const QString &f) {
            if (!faults.contains(f))
                faults << f;
        };
        for (const QString &raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.startsWith(u"Field=", Qt::CaseInsensitive)) {
                const QString field = line.mid(6).trimmed();
                if (!find(field))
                    fault(QStringLiteral("field ") + field);
            } else if (line.startsWith(u"EXPRESSION=")) {
                QString expr = line.mid(11);
                expr.remove(QRegularExpression(QStringLiteral("'[^']*'")));
                for (auto m = var.globalMatch(expr); m.hasNext();) {
                    const QString v = m.next().captured(1).toUpper();
                    if (!given.contains(v))
                        fault(QStringLiteral("variable ") + v);
                }
                for (auto m = sum.globalMatch(expr); m.hasNext();) {
                    const QString field = m.next().captured(1);
                    const Field *fd = find(field);
                    if (!fd) {
                        fault(QStringLiteral("field ") + field);
                        continue;
                    }
                    switch (fd->DataType()) {
                    case ftCurrency:
                    case ftFloat:
                    case ftBCD:
                    case ftFMTBcd:
                        break;
                    default:
                        fault(QStringLiteral("total of ") + field);
                    }
                }
            }
        }
        return faults;
    }
};
