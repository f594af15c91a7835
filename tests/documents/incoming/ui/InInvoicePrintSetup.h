#pragma once
// The print set-up of the incoming print tests: a private shared folder with the shipped layout
// "Приходная накладная[Основной]" packed into the layout folder, and the PDF printer "TestPDF"
// writing Pdf, read back with pdftotext.
#include "IniFile.h"
#include "TestDirs.h"
#include "LayoutFormat.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "ReportTypes.h"
#include "SettingsLinks.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct InInvoicePdfPrinting
{
    InInvoicePdfPrinting()
    {
        SetReportSharedDir(Dir.path());
        SetRepoEditSettings(&Settings);
        Pdf = Dir.filePath(QStringLiteral("out.pdf"));
        const QString pdf = Pdf;
        RegisterReportPrinter(QStringLiteral("TestPDF"), [pdf] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        });
        InstallRepoEditUi();
        QFile src(vex::test::SourceDir(u"/src/printing/layouts/Приходная накладная[Основной].ini"));
        QFile dst(GetRepoEditDir() + QStringLiteral("Приходная накладная[Основной].qrsa"));
        Ready = src.open(QIODevice::ReadOnly) && dst.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && dst.write(PackLayoutText(QString::fromUtf8(src.readAll()))) > 0;
    }
    ~InInvoicePdfPrinting()
    {
        UnregisterReportPrinter(QStringLiteral("TestPDF"));
        SetRepoEditSettings(nullptr);
        SetReportSharedDir(QString());
    }
    // The printed text with its blanks squeezed.
    QString Text() const
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
    QTemporaryDir Dir;
    MemIniFile Settings;
    QString Pdf;
    bool Ready = false;
};
