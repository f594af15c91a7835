#pragma once
// The print set-up of the outgoing print tests: a private shared folder whose layout folder holds
// "Расходная накладная[Основной]", "Счет-фактура[Основной]" and "Приходный ордер[Основной]" (the
// shipped incoming layout with its titles and party captions changed), and the PDF printer
// "TestPDF" writing one numbered file per print, read back in order with pdftotext.
#include "IniFile.h"
#include "LayoutFormat.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "ReportTypes.h"
#include "SettingsLinks.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct OutInvoicePdfPrinting
{
    OutInvoicePdfPrinting()
    {
        SetReportSharedDir(Dir.path());
        SetRepoEditSettings(&Settings);
        const QString folder = Dir.filePath(QStringLiteral("pdf"));
        QDir().mkpath(folder);
        auto counter = Count;
        RegisterReportPrinter(QStringLiteral("TestPDF"), [folder, counter] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(QStringLiteral("%1/%2.pdf").arg(folder).arg(++*counter, 4, 10, QLatin1Char('0')));
            return p;
        });
        InstallRepoEditUi();
        QFile src(vex::test::SourceDir(u"/src/printing/layouts/Приходная накладная[Основной].ini"));
        if (!src.open(QIODevice::ReadOnly))
            return;
        const QString in = QString::fromUtf8(src.readAll());
        Ready = Layout(in, QStringLiteral("Расходная накладная"), QStringLiteral("'Расходная накладная № ' + VARNUMBER_DOC"))
                && Layout(in, QStringLiteral("Счет-фактура"), QStringLiteral("'Счет-фактура № ' + VARNUMBER_FACT"))
                && Layout(in, QStringLiteral("Приходный ордер"), QStringLiteral("'Приходный ордер к накладной № ' + VarNumberDoc"));
    }
    ~OutInvoicePdfPrinting()
    {
        UnregisterReportPrinter(QStringLiteral("TestPDF"));
        SetRepoEditSettings(nullptr);
        SetReportSharedDir(QString());
    }
    // The group's variant "Основной" from the incoming layout: the title line replaced, the
    // supplier caption the buyer's.
    static bool Layout(QString text, const QString &group, const QString &title)
    {
        text.replace(QStringLiteral("EXPRESSION='Приходная накладная № ' + VARNUMBER_DOC + ' от ' + VARDATE_DOC"),
                     QStringLiteral("EXPRESSION=") + title + QStringLiteral(" + ' от ' + VARDATE_DOC"));
        text.replace(QStringLiteral("'Приходная накладная'"), QLatin1Char('\'') + group + QLatin1Char('\''));
        text.replace(QStringLiteral("'Поставщик: '"), QStringLiteral("'Покупатель: '"));
        text.replace(QStringLiteral("'Получатель: '"), QStringLiteral("'Склад: '"));
        QFile dst(GetRepoEditDir() + group + QStringLiteral("[Основной].qrsa"));
        return dst.open(QIODevice::WriteOnly | QIODevice::Truncate) && dst.write(PackLayoutText(text)) > 0;
    }
    // The printed files in order.
    QStringList Files() const
    {
        QStringList out;
        for (const QString &f : QDir(Dir.filePath(QStringLiteral("pdf"))).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            out << Dir.filePath(QStringLiteral("pdf/") + f);
        return out;
    }
    // The text of every file printed so far, each with its blanks squeezed, then forgets them.
    QStringList Take()
    {
        QStringList out;
        for (const QString &f : Files()) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {f, QStringLiteral("-")});
            p.waitForFinished(30000);
            out << QString::fromUtf8(p.readAllStandardOutput()).simplified();
            QFile::remove(f);
        }
        return out;
    }
    QTemporaryDir Dir;
    MemIniFile Settings;
    std::shared_ptr<int> Count = std::make_shared<int>(0);
    bool Ready = false;
};
