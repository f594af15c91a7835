#pragma once
// A window's "Печать" run against the program's shipped layouts: the layouts named are packed
// from src/printing/layouts into a private shared folder's layout folder (as the build packs
// them into the program's), the report manager's dialog is answered in place (it notes the
// variants offered, takes the first, the PDF printer "TestPDF", and prints), and the printed
// PDF is read back with pdftotext. Only for test binaries that link the printing windows.
#include "LayoutFormat.h"
#include "LayoutHandOver.h"
#include "ReportBackend.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "RepoManager.h"
#include "ReportTypes.h"
#include "SettingsLinks.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ShippedLayoutPrinting : public ShippedLayoutFields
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
        // The layout engine runs as ever; afterwards what the window handed over (its data sets
        // and variables, the data step run) is checked against the layout printed.
        FEngine = FindReportBackend(rtQR);
        RegisterReportBackend(rtQR, std::make_shared<Capture>(this, FEngine));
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
        RegisterReportBackend(rtQR, FEngine);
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

    // The printed page as pdftotext -layout sets it out.
    QString LayoutText() const { return pdfText({QStringLiteral("-layout")}); }
    // The file the last print went to.
    QString PdfPath() const { return FPdf; }

    bool Ready = false;
    // The faults of the last print (LayoutHandOver::Faults): the fields and variables its layout
    // prints that the window did not hand over, and its totals of non-numeric columns.
    // "<nothing printed>" until a print ran (ForgetHandOver sets it again).
    QStringList HandOverFaults{QStringLiteral("<nothing printed>")};
    void ForgetHandOver() { HandOverFaults = QStringList{QStringLiteral("<nothing printed>")}; }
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
    struct Capture : IReportBackend
    {
        Capture(ShippedLayoutPrinting *owner, std::shared_ptr<IReportBackend> engine) : Owner(owner), Engine(std::move(engine)) {}
        void Run(TReportRunRequest &r) override
        {
            Engine->Run(r);
            Owner->HandOverFaults = LayoutHandOver::Faults(r.ReportName + QLatin1Char('[') + r.VariantName + QLatin1Char(']'),
                                                           r.MasterDataSet, *r.VarList, r.DetailDataSet);
        }
        ShippedLayoutPrinting *Owner;
        std::shared_ptr<IReportBackend> Engine;
    };
    QTemporaryDir FDir;
    QString FPdf;
    std::shared_ptr<IReportBackend> FEngine;
    TPrintManagerDialogFactory FOldDialog;
};
