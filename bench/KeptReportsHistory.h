#pragma once
// The report benchmarks' history (ReportsSeed.h's ScaleReportsSeed) at the full volume made once
// and kept in the build folder (KeptFixture.h) under the schema's digest and the seed's source,
// then copied into the program's own file: each report program at a million rows starts from a
// copy instead of building the history again. Up to 20,000 rows (the smoke runs) the history is
// made as OpenScaledReportsSeed makes it.
#include "FbClient.h"
#include "KeptFixture.h"
#include "ReportsSeed.h"

// Like OpenScaledReportsSeed: the history of documentRows rows at path; returns whether it was
// made or copied afresh (false: the program's file of the same history reused).
inline bool OpenKeptReportsHistory(const QString &path, int documentRows)
{
    if (documentRows <= 20000)
        return OpenScaledReportsSeed(path, documentRows);
    const QString kept = benchfixture::Kept(QStringLiteral("reports_history"), QString::number(documentRows),
                                            benchfixture::SourceDigest(QStringLiteral("tests/support/ReportsSeed.cpp")),
                                            [&](const QString &file) {
                                                fb::Database db;
                                                db.DatabaseName = file;
                                                db.UserName = QStringLiteral("SYSDBA");
                                                db.Attach();
                                                ScaleReportsSeed(&db, documentRows);
                                                db.Detach();
                                            });
    return benchfixture::CopyInto(kept, path);
}
