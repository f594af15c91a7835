#pragma once
// The fields a shipped layout (src/printing/layouts) prints, checked against the data set its
// window hands to the report manager: a field the data set lacks would print blank.
#include "DataSet.h"
#include "TestDirs.h"

#include <QFile>
#include <QStringList>

#include <string>

#if __has_include("RepoManager.h")
#include "RepoManager.h" // MissingInReport reads a report window's print group
#endif

struct ShippedLayoutFields
{
    // The fields the shipped layout prints ("Field=" of its controls) that the data set lacks:
    // each would print blank.
    static QStringList MissingFields(const QString &layout, const DataSet &ds)
    {
        QFile f(vex::test::SourceDir(u"/src/printing/layouts/") + layout + QStringLiteral(".ini"));
        QStringList missing{QStringLiteral("<no layout>")};
        if (!f.open(QIODevice::ReadOnly))
            return missing;
        missing.clear();
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Field="), Qt::CaseInsensitive)) {
                const QString field = line.mid(6).trimmed();
                if (!ds.FindField(field) && !missing.contains(field))
                    missing << field;
            }
        return missing;
    }

    // MissingFields of a report window after its run: its print group's shipped variant against
    // the result it prints, joined; the result's own fields follow a " / " when some are missing.
    template <class ReportForm>
    static std::string MissingInReport(const ReportForm &f)
    {
        const QStringList missing = MissingFields(f.RepoManager->GroupName + QStringLiteral("[Основной]"), *f.ResultDataSet());
        return missing.isEmpty() ? std::string() : missing.join(u", ").toStdString() + " / " + FieldNames(*f.ResultDataSet());
    }

    // The data set's field names, for the message of a failed MissingFields check.
    static std::string FieldNames(const DataSet &ds)
    {
        QStringList names;
        for (int i = 0; i < ds.FieldCount(); ++i)
            names << ds.Fields(i)->FieldName();
        return names.join(u", ").toStdString();
    }
};
