#pragma once
// A window's "Печать" run against the program's shipped layouts: the layouts named are packed
// from src/printing/layouts into a private shared folder's layout folder (as the build packs
// them into the program's), the report manager's dialog is answered in place (it notes the
// variants offered, takes the first, the PDF printer "TestPDF", and prints), and the printed
// PDF is read back with pdftotext. Only for test binaries that link the printing windows.
#include "DataSet.h"
#include "LayoutFormat.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "RepoManager.h"
#include "ReportTypes.h"
#include "SettingsLinks.h"
#include "TestDirs.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ShippedLayoutPrinting
{
public:
    explicit ShippedLayoutPrinting(const QStringList &layouts)
    {
        SetReportSharedDir(FDir.path());
        FPdf = FDir.filePath(QStringLiteral("out.pdf"));
        const QString pdf = FPdf;
        RegisterReportPrinter(QStringLiteral("TestPDF"), [pdf] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        });
        InstallRepoEditUi();
        FOldDialog = GetPrintManagerDialogFactory();
        SetPrintManagerDialogFactory([this](TRepoManager &owner) { return std::make_unique<Answer>(this, owner.GroupName); });
        Ready = true;
        for (const QString &name : layouts) {
            QFile src(vex::test::SourceDir(u"/src/printing/layouts/") + name + QStringLiteral(".ini"));
            QFile dst(GetRepoEditDir() + name + QStringLiteral(".qrsa"));
            Ready = Ready && src.open(QIODevice::ReadOnly) && dst.open(QIODevice::WriteOnly | QIODevice::Truncate)
                    && dst.write(PackLayoutText(QString::fromUtf8(src.readAll()))) > 0;
        }
    }
    ~ShippedLayoutPrinting()
    {
        SetPrintManagerDialogFactory(FOldDialog);
        UnregisterReportPrinter(QStringLiteral("TestPDF"));
        SetReportSharedDir(QString());
    }
    ShippedLayoutPrinting(const ShippedLayoutPrinting &) = delete;
    ShippedLayoutPrinting &operator=(const ShippedLayoutPrinting &) = delete;

    // The printed text with its blanks squeezed; empty when nothing was printed.
    QString Text() const { return pdfText({}).simplified(); }
    // The first printed line (as the page sets it out) that holds the text, its blanks squeezed.
    QString Line(const QString &holding) const
    {
        for (const QString &line : pdfText({QStringLiteral("-layout")}).split(QLatin1Char('\n')))
            if (line.simplified().contains(holding))
                return line.simplified();
        return QString();
    }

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

    bool Ready = false;
    QString Group;         // the print group the dialog was shown for
    QStringList Offered;   // the variants it offered

private:
    QString pdfText(QStringList options) const
    {
        if (!QFile::exists(FPdf))
            return QString();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), options << FPdf << QStringLiteral("-"));
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    struct Answer : IPrintManagerDialog
    {
        Answer(ShippedLayoutPrinting *owner, QString group) : Owner(owner), GroupName(std::move(group)) {}
        int ShowModal(TPrintManagerState &state) override
        {
            Owner->Group = GroupName;
            for (const TRepoVariantNode &n : state.Nodes)
                Owner->Offered << n.Text;
            if (state.Nodes.empty())
                return rmCancel;
            state.Selected = 0;
            state.Printers << QStringLiteral("TestPDF");
            state.PrinterIndex = int(state.Printers.size()) - 1;
            return rmPrint;
        }
        ShippedLayoutPrinting *Owner;
        QString GroupName;
    };
    QTemporaryDir FDir;
    QString FPdf;
    TPrintManagerDialogFactory FOldDialog;
};
