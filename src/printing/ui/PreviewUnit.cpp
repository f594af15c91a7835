#include "PreviewUnit.h"

#include "Exceptions.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "ReportPainter.h"
#include "zvControls.h"
#include "zvFiles.h"
#include "zvMessageUnit.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

TRepoEditPreview::TRepoEditPreview(const PreparedReport &report, TRepoEdit *edit, const QString &printerName,
                                   QWidget *parent)
    : QMainWindow(parent), FReport(report), FEdit(edit), FPrinterName(printerName)
{
    setObjectName(QStringLiteral("RepoEditPreview"));
    setWindowTitle(QStringLiteral("Предварительный просмотр печатной формы"));
    if (!FReport.Title.isEmpty())
        setWindowTitle(QStringLiteral("Предварительный просмотр: ") + FReport.Title);

    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("QRPreview"));
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FScroll->setBackgroundRole(QPalette::Dark);
    FPageView = new QLabel;
    FPageView->setObjectName(QStringLiteral("PageView"));
    FScroll->setWidget(FPageView);
    setCentralWidget(FScroll);
    FScroll->installEventFilter(this);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    addToolBar(bar);
    auto addAction = [&](const QString &name, const QString &text, const QString &hint, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addAction(QStringLiteral("ZoomFit"), QStringLiteral("По странице"), QStringLiteral("Выровнять пропорционально по границам окна"),
              [this] { ZoomFit(); });
    addAction(QStringLiteral("ZoomToWidth"), QStringLiteral("По ширине"), QStringLiteral("Выровнять по ширине окна"),
              [this] { ZoomToWidth(); });
    addAction(QStringLiteral("Zoom100"), QStringLiteral("100%"), QStringLiteral("100% просмотр"), [this] { Zoom100(); });
    addAction(QStringLiteral("ButtonZoomOut"), QStringLiteral("−"), QStringLiteral("Уменьшить"), [this] { ZoomOut(); });
    addAction(QStringLiteral("ButtonZoomIn"), QStringLiteral("+"), QStringLiteral("Увеличить"), [this] { ZoomIn(); });
    FCheckZoom = new QComboBox(bar);
    FCheckZoom->setObjectName(QStringLiteral("CheckZoom"));
    FCheckZoom->setEditable(true);
    FCheckZoom->addItems({QStringLiteral("10"), QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"),
                          QStringLiteral("90"), QStringLiteral("100"), QStringLiteral("120"), QStringLiteral("150"),
                          QStringLiteral("175"), QStringLiteral("200"), QStringLiteral("250"), QStringLiteral("300")});
    FCheckZoom->setCurrentText(QStringLiteral("100"));
    connect(FCheckZoom, &QComboBox::textActivated, this, [this](const QString &t) { zoomBoxEdited(t); });
    connect(FCheckZoom->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { zoomBoxEdited(FCheckZoom->currentText()); });
    bar->addWidget(FCheckZoom);
    bar->addSeparator();
    addAction(QStringLiteral("FirstPage"), QStringLiteral("|<"), QStringLiteral("Первая страница"), [this] { FirstPage(); });
    addAction(QStringLiteral("PrevPage"), QStringLiteral("<"), QStringLiteral("Предыдущая страница"), [this] { PrevPage(); });
    addAction(QStringLiteral("NextPage"), QStringLiteral(">"), QStringLiteral("Следующая страница"), [this] { NextPage(); });
    addAction(QStringLiteral("LastPage"), QStringLiteral(">|"), QStringLiteral("Последняя страница"), [this] { LastPage(); });
    FEditPageNum = new QLineEdit(QStringLiteral("1"), bar);
    FEditPageNum->setObjectName(QStringLiteral("EditPageNum"));
    FEditPageNum->setToolTip(QStringLiteral("Тек. страница"));
    FEditPageNum->setMaxLength(3);
    FEditPageNum->setFixedWidth(40);
    connect(FEditPageNum, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int n = FEditPageNum->text().toInt(&ok);
        if (ok)
            ShowPage(n);
        else
            updateStatus();
    });
    bar->addWidget(FEditPageNum);
    bar->addSeparator();
    addAction(QStringLiteral("PrinterSetup"), QStringLiteral("Установки принтера"), QStringLiteral("Установки принтера"),
              [this] { PrinterSetup(); });
    addAction(QStringLiteral("Print"), QStringLiteral("Печать документа"), QStringLiteral("Печать"), [this] { PrintDocument(); });
    addAction(QStringLiteral("SaveToFile"), QStringLiteral("Сохранить в файле..."), QStringLiteral("Сохранить отчет в файле.."),
              [this] { SaveToFile(); });
    addAction(QStringLiteral("Exit"), QStringLiteral("Выход"), QStringLiteral("Выход"), [this] { close(); });

    FStatusPage = new QLabel(this);
    FStatusPage->setObjectName(QStringLiteral("StatusPage"));
    statusBar()->addPermanentWidget(FStatusPage, 1);

    resize(900, 700);
    render();
    updateStatus();
}

TRepoEditPreview::~TRepoEditPreview() = default;

QString TRepoEditPreview::StatusText() const
{
    return FStatusPage->text();
}

double TRepoEditPreview::pageWidthPx100() const
{
    return FReport.Pages.empty() ? 794 : FReport.Pages[size_t(FPage)].widthPt * 96.0 / 72.0;
}

double TRepoEditPreview::pageHeightPx100() const
{
    return FReport.Pages.empty() ? 1123 : FReport.Pages[size_t(FPage)].heightPt * 96.0 / 72.0;
}

void TRepoEditPreview::render()
{
    if (FReport.Pages.empty()) {
        FPageView->setPixmap(QPixmap());
        FPageView->resize(1, 1);
        return;
    }
    const QImage img = RenderPageImage(FReport.Pages[size_t(FPage)], FZoom);
    FPageView->setPixmap(QPixmap::fromImage(img));
    FPageView->resize(img.size());
}

void TRepoEditPreview::updateStatus()
{
    FStatusPage->setText(QStringLiteral("Стр.  %1  из  %2").arg(PageCount() ? PageNo() : 0).arg(PageCount()));
    FEditPageNum->setText(QString::number(PageCount() ? PageNo() : 0));
    FCheckZoom->setCurrentText(QString::number(FZoom));
}

void TRepoEditPreview::SetZoom(int zoom)
{
    zoom = std::clamp(zoom, 5, 1000);
    if (zoom == FZoom)
        return;
    FZoom = zoom;
    render();
    updateStatus();
}

void TRepoEditPreview::zoomBoxEdited(const QString &text)
{
    bool ok = false;
    const int z = text.trimmed().toInt(&ok);
    if (!ok || z <= 0) {
        FCheckZoom->setCurrentText(QString::number(FZoom)); // text that is no number is ignored
        return;
    }
    FUserZoomed = true;
    SetZoom(z);
}

void TRepoEditPreview::ShowPage(int pageNo)
{
    if (FReport.Pages.empty())
        return;
    const int p = std::clamp(pageNo, 1, PageCount()) - 1;
    if (p != FPage) {
        FPage = p;
        render();
        FScroll->verticalScrollBar()->setValue(0);
    }
    updateStatus();
}

void TRepoEditPreview::ZoomFit()
{
    const QSize vp = FScroll->viewport()->size();
    const double z = std::min((vp.width() - 4) / pageWidthPx100(), (vp.height() - 4) / pageHeightPx100()) * 100;
    FUserZoomed = true;
    SetZoom(int(std::floor(z)));
}

void TRepoEditPreview::ZoomToWidth()
{
    const int w = FScroll->viewport()->width() - FScroll->verticalScrollBar()->sizeHint().width() - 4;
    FUserZoomed = true;
    SetZoom(int(std::floor(w / pageWidthPx100() * 100)));
}

void TRepoEditPreview::Zoom100()
{
    FUserZoomed = true;
    SetZoom(100);
}

// The zoom-in button enlarges and the zoom-out button reduces (in steps of 5).
void TRepoEditPreview::ZoomIn()
{
    FUserZoomed = true;
    SetZoom(FZoom + 5);
}

void TRepoEditPreview::ZoomOut()
{
    FUserZoomed = true;
    SetZoom(FZoom - 5);
}

void TRepoEditPreview::PrintDocument()
{
    try {
        PrintPreparedReportOn(FReport, FPrinterName);
        if (FEdit && FEdit->AfterPrint)
            FEdit->AfterPrint(*FEdit);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        zvMessageError(e.message());
    }
}

void TRepoEditPreview::PrinterSetup()
{
    try {
        const QString chosen = RunPrinterSetup(FPrinterName, this);
        if (!chosen.isEmpty())
            FPrinterName = chosen;
    } catch (const Exception &e) {
        zvMessageError(e.message());
    }
}

QString TRepoEditPreview::SaveToFile()
{
    // The file dialog opens in the user's documents folder (the home folder when there is none)
    // with the report's title as the name.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    QString title = CorrectFilename(FReport.Title.trimmed());
    if (title.isEmpty())
        title = QStringLiteral("Отчет");
    QFileDialog dlg(this, QStringLiteral("Сохранить в файле..."), QDir(dir).filePath(title + QStringLiteral(".pdf")),
                    QStringLiteral("Документы PDF (*.pdf)"));
    dlg.setObjectName(QStringLiteral("SaveDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    QString name = dlg.selectedFiles().first();
    if (QFileInfo(name).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        name += QStringLiteral(".pdf");
    try {
        WriteReportPdf(FReport, name);
    } catch (const Exception &e) {
        zvMessageError(e.message());
        return QString();
    }
    return QFileInfo(name).absoluteFilePath();
}

void TRepoEditPreview::ShowModalWindow()
{
    if (PreviewWindowStyle && IsMDIInterface())
        AdjustFormStyleToInterface(this);
    showMaximized();
    QEventLoop loop;
    FLoop = &loop;
    loop.exec();
    FLoop = nullptr;
}

void TRepoEditPreview::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // With the pages ready, a zoom still at 100 on page 1 fits the width.
    if (!FInitialFitDone) {
        FInitialFitDone = true;
        if (!FUserZoomed && FZoom == 100 && FPage == 0) {
            ZoomToWidth();
            FUserZoomed = false;
        }
    }
}

void TRepoEditPreview::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_PageUp:
        ctrl ? FirstPage() : PrevPage();
        return;
    case Qt::Key_PageDown:
        ctrl ? LastPage() : NextPage();
        return;
    case Qt::Key_Home:
        FirstPage();
        return;
    case Qt::Key_End:
        LastPage();
        return;
    default:
        QMainWindow::keyPressEvent(e);
    }
}

// The page keys reach the window also when the page area has the focus.
bool TRepoEditPreview::eventFilter(QObject *o, QEvent *e)
{
    if (o == FScroll && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Escape:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            keyPressEvent(k);
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

void TRepoEditPreview::closeEvent(QCloseEvent *e)
{
    QMainWindow::closeEvent(e);
    if (FLoop)
        FLoop->quit();
}
