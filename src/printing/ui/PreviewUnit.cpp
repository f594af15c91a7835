/*
 * Shows a prepared report page by page in a window with thumbnails, zoom, search, printing, saving
 * and loading. FPage (counted from 0) and FZoom are the state behind the picture: the commands
 * change them through ShowPage and SetZoom, which draw with render and copy the values to the
 * toolbar and status bar with updateStatus. Print, printer setup, save and load first offer
 * themselves to the edited report through reportHandles and stop when it takes them over. Drawing
 * waits until the window is visible, and thumbnails are made when their rows are painted.
 * ShowModalWindow holds its caller in a local event loop that closeEvent ends.
 */
#include "PreviewUnit.h"

#include "Exceptions.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "PreparedReportFile.h"
#include "QueryDialogs.h"
#include "ReportPainter.h"
#include "ReportTableExport.h"
#include "AppDataFolderUnit.h"
#include "DataModule.h"
#include "IniFile.h"
#include "zvShowHintUnit.h"
#include "zvControls.h"
#include "zvFiles.h"
#include "zvMessageUnit.h"
#include "zvDB.h"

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
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// The order of the calls matters: setupThumbs puts FScroll into the splitter, so FScroll must
// exist by then, and setupAutoRepeat looks up actions that must already be on the bar. The edit
// may be null; the uses of FEdit here test it first.
TRepoEditPreview::TRepoEditPreview(PreparedReport report, TRepoEdit *edit, const QString &printerName,
                                   QWidget *parent)
    : QMainWindow(parent), FReport(std::move(report)), FEdit(edit), FPrinterName(printerName)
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
    setupThumbs();
    FScroll->installEventFilter(this);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    addToolBar(bar);
    // The object name is more than a label: setupAutoRepeat finds four of these actions by it, so
    // a renamed action loses its repeat without any error.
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
    addAction(QStringLiteral("Search"), QStringLiteral("Поиск"), QStringLiteral("Поиск"), [this] { SearchAsked(); });
    addAction(QStringLiteral("ButtonZoomOut"), QStringLiteral("−"), QStringLiteral("Уменьшить"), [this] { ZoomOut(); });
    addAction(QStringLiteral("ButtonZoomIn"), QStringLiteral("+"), QStringLiteral("Увеличить"), [this] { ZoomIn(); });
    FCheckZoom = new QComboBox(bar);
    FCheckZoom->setObjectName(QStringLiteral("CheckZoom"));
    FCheckZoom->setEditable(true);
    FCheckZoom->addItems({QStringLiteral("10"), QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"),
                          QStringLiteral("90"), QStringLiteral("100"), QStringLiteral("120"), QStringLiteral("150"),
                          QStringLiteral("175"), QStringLiteral("200"), QStringLiteral("250"), QStringLiteral("300")});
    FCheckZoom->setCurrentText(QStringLiteral("100"));
    // Both signals can arrive for one entry. The second does no harm, because SetZoom returns at
    // once when the zoom is already the one asked for.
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
    // Text that is no number is replaced by the current page number through updateStatus; a number
    // out of range is left to ShowPage to clamp.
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
    addAction(QStringLiteral("LoadFromFile"), QStringLiteral("Загрузить из файла"), QStringLiteral("Загрузить отчет из файла"),
              [this] { LoadFromFileAsked(); });
    addAction(QStringLiteral("Exit"), QStringLiteral("Выход"), QStringLiteral("Выход"), [this] { close(); });

    FStatusPage = new QLabel(this);
    FStatusPage->setObjectName(QStringLiteral("StatusPage"));
    statusBar()->addPermanentWidget(FStatusPage, 1);

    setupAutoRepeat(bar);
    resize(900, 700);
    buildThumbs();
    // The window is not visible yet, so this only marks the page as stale and showEvent draws it.
    render();
    updateStatus();
    // The report learns that its preview window is open.
    reportHandles(TQuickRep::peOpen, QString());
}

// Returns true when the caller must not go on with its command: the handler set handled, aborted,
// or failed. Without an edit, a report or a handler it returns false and the built-in command
// runs.
bool TRepoEditPreview::reportHandles(int kind, const QString &name)
{
    TQuickRep *rep = FEdit ? FEdit->ThReport() : nullptr;
    if (!rep || !rep->OnStandPrevEvent)
        return false;
    bool handled = false;
    try {
        // An abort ends the command silently, while another Exception is shown to the user first;
        // both count as handled.
        rep->OnStandPrevEvent(kind, handled, name);
    } catch (const EAbort &) {
        return true;
    } catch (const Exception &e) {
        // A failed handler ends the command, as an error of the command itself would.
        zvMessageError(e.message());
        return true;
    }
    return handled;
}

QString TRepoEditPreview::StatusText() const
{
    return FStatusPage->text();
}

// Page width in pixels at 100% zoom: points at 72 per inch become pixels at 96 per inch, so 595 pt
// gives about 793. With no pages an A4 width stands in, which keeps the zoom divisions away from
// zero.
double TRepoEditPreview::pageWidthPx100() const
{
    return FReport.Pages.empty() ? 794 : FReport.Pages[size_t(FPage)].widthPt * 96.0 / 72.0;
}

double TRepoEditPreview::pageHeightPx100() const
{
    return FReport.Pages.empty() ? 1123 : FReport.Pages[size_t(FPage)].heightPt * 96.0 / 72.0;
}

// Draws the current page at FZoom into the label. It neither moves the scroll bar nor touches the
// status texts; callers do that.
void TRepoEditPreview::render()
{
    // A hidden window draws its page when shown: the first showing fits the zoom to the width,
    // so a page drawn before it would be thrown away.
    if (!isVisible()) {
        FPageStale = true;
        return;
    }
    FPageStale = false;
    // An empty report gets an empty label, and the return keeps FPage from indexing an empty list.
    if (FReport.Pages.empty()) {
        FPageView->setPixmap(QPixmap());
        FPageView->resize(1, 1);
        return;
    }
    QImage img = RenderPageImage(FReport.Pages[size_t(FPage)], FZoom);
    // Lines the search found, marked over the page.
    if (auto it = FFound.find(FPage); it != FFound.end()) {
        QPainter p(&img);
        // The found rectangles are in points and the picture is in pixels, so they need the page's
        // own scale: at 150% it is 1.5 * 96 / 72 = 2, and a rectangle at x = 36 is marked at 72.
        // The colour is translucent so that the text stays readable.
        const double scale = FZoom / 100.0 * 96.0 / 72.0;
        for (const QRectF &r : it->second)
            p.fillRect(QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale), QColor(255, 230, 0, 110));
    }
    // The size is read before the image is moved into the pixmap, since img must not be relied on
    // afterwards. The label has to be resized by hand because the scroll area does not resize its
    // widget here.
    const QSize size = img.size();
    FPageView->setPixmap(QPixmap::fromImage(std::move(img)));
    FPageView->resize(size);
}

// Sets the texts from the state, with page 0 for an empty report. Setting them from code emits
// neither textActivated nor editingFinished, so this cannot start another zoom or page change.
void TRepoEditPreview::updateStatus()
{
    FStatusPage->setText(QStringLiteral("Стр.  %1  из  %2").arg(PageCount() ? PageNo() : 0).arg(PageCount()));
    FEditPageNum->setText(QString::number(PageCount() ? PageNo() : 0));
    FCheckZoom->setCurrentText(QString::number(FZoom));
}

void TRepoEditPreview::SetZoom(int zoom)
{
    // The limits also catch the step buttons and the fits: ZoomOut at 5 asks for 0, gets 5 again
    // and returns without drawing.
    zoom = std::clamp(zoom, 5, 1000);
    if (zoom == FZoom)
        return;
    FZoom = zoom;
    render();
    updateStatus();
}

// Takes whole percentages only: " 75 " gives 75, while "120%", "75.5" and "0" put the current zoom
// back into the box.
void TRepoEditPreview::zoomBoxEdited(const QString &text)
{
    bool ok = false;
    const int z = text.trimmed().toInt(&ok);
    if (!ok || z <= 0) {
        FCheckZoom->setCurrentText(QString::number(FZoom)); // text that is no number is ignored
        return;
    }
    // Marks the zoom as chosen by the user, so that the first showing does not replace it with the
    // fit to width.
    FUserZoomed = true;
    SetZoom(z);
}

// Takes a page number counted from 1 and clamps it: 999 in a report of 12 pages shows page 12,
// with FPage = 11. An empty report is left alone.
void TRepoEditPreview::ShowPage(int pageNo)
{
    if (FReport.Pages.empty())
        return;
    const int p = std::clamp(pageNo, 1, PageCount()) - 1;
    if (p != FPage) {
        FPage = p;
        render();
        // A new page starts at its top; ScrollUp depends on this happening inside ShowPage and
        // moves to the bottom afterwards.
        FScroll->verticalScrollBar()->setValue(0);
    }
    // The flag stops setCurrentRow from calling ShowPage again through currentRowChanged. When the
    // call came from the thumbnail list the flag is already set and the row is already right.
    if (FThumbs && !FSyncingThumbs && FThumbs->currentRow() != FPage) {
        FSyncingThumbs = true;
        FThumbs->setCurrentRow(FPage);
        FSyncingThumbs = false;
    }
    // Runs even when the page did not change, so that a clamped entry in the page box is replaced
    // by the real number.
    updateStatus();
}

void TRepoEditPreview::ZoomFit()
{
    const QSize vp = FScroll->viewport()->size();
    // The smaller ratio makes both sides fit, with 4 pixels spare. For a viewport of 800 by 600
    // and a page of 794 by 1123 the ratios are 796/794 and 596/1123, which gives 53%. Rounding
    // down keeps the page from growing past the viewport.
    const double z = std::min((vp.width() - 4) / pageWidthPx100(), (vp.height() - 4) / pageHeightPx100()) * 100;
    FUserZoomed = true;
    SetZoom(int(std::floor(z)));
}

void TRepoEditPreview::ZoomToWidth()
{
    // Room for the vertical scroll bar is taken off in advance, because a page fitted to the width
    // is usually taller than the window. A viewport of 1000 with a bar of 16 leaves 980, and
    // 980/794 gives 123%.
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

// AfterPrint runs only when printing returned without an exception. It sits in the same try, so
// its own errors are shown the same way and an abort from it is silent too.
void TRepoEditPreview::PrintDocument()
{
    if (reportHandles(TQuickRep::pePrint, QStringLiteral("Print")))
        return;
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
    if (reportHandles(TQuickRep::pePrintSetup, QStringLiteral("PrintSetup")))
        return;
    try {
        // An empty answer keeps the present printer; a chosen name is used by the next
        // PrintDocument.
        const QString chosen = RunPrinterSetup(FPrinterName, this);
        if (!chosen.isEmpty())
            FPrinterName = chosen;
    } catch (const Exception &e) {
        zvMessageError(e.message());
    }
}

// Returns the absolute path of the written file, or an empty string when the report handled the
// command, the user cancelled, the name was refused or writing failed.
QString TRepoEditPreview::SaveToFile()
{
    if (reportHandles(TQuickRep::peSave, QStringLiteral("Save")))
        return QString();
    // The file dialog opens in the user's documents folder (the home folder when there is none)
    // with the report's title as the name.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    QString title = CorrectFilename(FReport.Title.trimmed());
    if (title.isEmpty())
        title = QStringLiteral("Отчет");
    QStringList filters{QStringLiteral("Документы PDF (*.pdf)"), QStringLiteral("Подготовленные отчеты (*.qrp)")};
    filters += ReportTableFormatFilters();
    QFileDialog dlg(this, QStringLiteral("Сохранить в файле..."), QDir(dir).filePath(title + QStringLiteral(".pdf")),
                    filters.join(QStringLiteral(";;")));
    dlg.setObjectName(QStringLiteral("SaveDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // A name typed without an extension gets the chosen filter's first one.
    auto filterSuffix = [](const QString &filter) {
        // Takes the letters and digits after the first "*.": "Документы PDF (*.pdf)" gives "pdf",
        // the closing bracket ending it. A filter without "*." falls back to "pdf".
        const qsizetype star = filter.indexOf(QLatin1String("*."));
        if (star < 0)
            return QStringLiteral("pdf");
        qsizetype end = star + 2;
        while (end < filter.size() && filter[end].isLetterOrNumber())
            ++end;
        return filter.mid(star + 2, end - star - 2);
    };
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    // The default suffix must follow the filter, or a name typed without an extension would get
    // ".pdf" and be written as a PDF whichever filter is chosen.
    connect(&dlg, &QFileDialog::filterSelected, &dlg,
            [&dlg, filterSuffix](const QString &f) { dlg.setDefaultSuffix(filterSuffix(f)); });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    QString name = dlg.selectedFiles().first();
    const QString chosenFilter = dlg.selectedNameFilter();
    // The name's extension selects the table format, but the ANSI choice can only be read from the
    // filter the user picked.
    const bool ansiText = chosenFilter == ReportAnsiCsvFilter() || chosenFilter == ReportAnsiTextFilter();
    // A name no format is written under is refused before anything is written.
    const QString refusal = ReportTableRefusal(name);
    if (!refusal.isEmpty()) {
        zvMessageError(refusal);
        return QString();
    }
    // The format by the extension: a prepared-report file, a table format, else a PDF (a name
    // with another extension gets ".pdf" added).
    const QString suffix = QFileInfo(name).suffix();
    const bool prepared = suffix.compare(QLatin1String("qrp"), Qt::CaseInsensitive) == 0;
    const ReportTableFormat table = ReportTableFormatOf(name);
    // Case is ignored, so "A.PDF" keeps its name, while "report.v2" becomes "report.v2.pdf"
    // because "v2" is taken as its extension.
    if (!prepared && table == ReportTableFormat::None && suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        name += QStringLiteral(".pdf");
    try {
        // The check stands inside the try, so its Exception is reported like one from the writers,
        // and nothing is written after it.
        CheckFolderWritable(name);
        if (prepared)
            SavePreparedReportFile(FReport, name);
        else if (table != ReportTableFormat::None)
            ExportPreparedReport(FReport, name, table, ansiText);
        else
            WriteReportPdf(FReport, name);
    } catch (const Exception &e) {
        zvMessageError(e.message());
        return QString();
    }
    return QFileInfo(name).absoluteFilePath();
}

// Returns only after the window has closed. The window is shown before the loop starts, so the
// first drawing and fit are not held up by the caller.
void TRepoEditPreview::ShowModalWindow()
{
    if (PreviewWindowStyle && IsMDIInterface())
        AdjustFormStyleToInterface(this);
    showMaximized();
    QEventLoop loop;
    FLoop = &loop;
    loop.exec();
    // The loop is a local object; without this reset a later close would call quit on a dead
    // pointer.
    FLoop = nullptr;
}

// The fit is done once, on the first showing, when the viewport can be measured. A zoom or page
// set before that is kept.
void TRepoEditPreview::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // With the pages ready, a zoom still at 100 on page 1 fits the width.
    if (!FInitialFitDone) {
        FInitialFitDone = true;
        if (!FUserZoomed && FZoom == 100 && FPage == 0) {
            ZoomToWidth();
            // ZoomToWidth marks the zoom as the user's, but this fit was automatic, so the mark is
            // taken back.
            FUserZoomed = false;
        }
    }
    // The fit draws the page only if it changed the zoom. When it was skipped or came out at
    // exactly 100, the page is still stale and is drawn here.
    if (FPageStale)
        render();
}

void TRepoEditPreview::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_PageUp:
        // Ctrl turns the page keys into jumps to the first and last page, the same as Home and
        // End.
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
    case Qt::Key_Up:
        ScrollUp();
        return;
    case Qt::Key_Down:
        ScrollDown();
        return;
    default:
        QMainWindow::keyPressEvent(e);
    }
}

// The page keys reach the window also when the page area has the focus.
bool TRepoEditPreview::eventFilter(QObject *o, QEvent *e)
{
    // Returning true keeps the scroll area from acting on the same key as well, which would scroll
    // the page a second time. The list must match the keys handled in keyPressEvent; a key missing
    // here stays with the scroll area while that has the focus.
    if (o == FScroll && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Escape:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
            keyPressEvent(k);
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

// FLoop is set only while ShowModalWindow waits, so a window shown in another way closes without a
// loop to quit.
void TRepoEditPreview::closeEvent(QCloseEvent *e)
{
    QMainWindow::closeEvent(e);
    if (FLoop)
        FLoop->quit();
}

namespace {

// The file name is joined directly to the folder, which therefore has to end with a separator. The
// destructor writes this file and setupThumbs reads it.
QString previewIniName() { return GetAppLocalDataFolder() + QStringLiteral("qrpreview.ini"); }

// A thumbnail row: the page's picture on white with a frame and a shadow, its number below.
class ThumbDelegate : public QStyledItemDelegate
{
public:
    // The preview is both the parent, which deletes the delegate, and the source of the pictures.
    explicit ThumbDelegate(TRepoEditPreview *preview) : QStyledItemDelegate(preview), FPreview(preview) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const int text = option.fontMetrics.height();
        // The height assumes an upright page with sides of 1 to 1.414. The multiplication comes
        // first to keep the integer division accurate: a width of 100 gives 141. The result does
        // not depend on the row, as setUniformItemSizes requires.
        return QSize(TRepoEditPreview::kThumbWidth + 12, TRepoEditPreview::kThumbWidth * 1414 / 1000 + text + 12);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (option.state & QStyle::State_Selected)
            p->fillRect(option.rect, option.palette.highlight());
        // The picture is requested only when its row is painted, so a long report does not render
        // all its thumbnails at once.
        const QImage &img = FPreview->ThumbnailOf(index.row());
        const int text = option.fontMetrics.height();
        // Scales the picture into the row less its margins and number, keeping its shape: in a
        // space of 100 by 141, a picture of 200 by 100 becomes 100 by 50. In a wide column the
        // fixed row height sets the limit.
        QRect target(QPoint(0, 0), img.size().scaled(option.rect.width() - 12, option.rect.height() - text - 12, Qt::KeepAspectRatio));
        target.moveTopLeft(QPoint(option.rect.left() + (option.rect.width() - target.width()) / 2, option.rect.top() + 4));
        // The shadow is drawn first, so the picture covers all but its right and bottom edges.
        p->fillRect(target.translated(3, 3), Qt::gray);
        p->drawImage(target, img);
        p->setPen(Qt::black);
        // A one-pixel outline reaches one pixel beyond the rectangle's size, so the rectangle is
        // reduced to keep the frame on the picture.
        p->drawRect(target.adjusted(0, 0, -1, -1));
        p->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(QRect(option.rect.left(), target.bottom() + 4, option.rect.width(), text), Qt::AlignCenter,
                    QString::number(index.row() + 1));
    }

private:
    TRepoEditPreview *FPreview;
};

} // namespace

// Returns a page's thumbnail, rendering it if it is not kept. The reference is into the cache: a
// later call may empty that image and clearThumbs drops it, so use it at once or copy it. A page
// out of range gives a null image.
const QImage &TRepoEditPreview::ThumbnailOf(int page)
{
    static const QImage none;
    if (page < 0 || page >= int(FReport.Pages.size()))
        return none;
    // The arrays are indexed by page, so they must have the length of the report before the next
    // lines use them.
    if (FThumbCache.size() != FReport.Pages.size())
        clearThumbs();
    // A growing counter serves as the time of use. If the kept pages 0, 1 and 2 carry 5, 9 and 7,
    // a new page in a full cache takes the place of page 0.
    FThumbUsed[size_t(page)] = ++FThumbClock;
    QImage &img = FThumbCache[size_t(page)];
    if (img.isNull()) {
        if (FThumbsKept.size() >= size_t(kThumbsKept)) {
            // The least recently asked for gives its place; its memory serves the new one.
            auto oldest = std::min_element(FThumbsKept.begin(), FThumbsKept.end(),
                                           [this](int a, int b) { return FThumbUsed[size_t(a)] < FThumbUsed[size_t(b)]; });
            FThumbCache[size_t(*oldest)] = QImage();
            *oldest = page;
        } else {
            FThumbsKept.push_back(page);
        }
        img = RenderPageThumbnail(FReport.Pages[size_t(page)], kThumbWidth);
    }
    return img;
}

// Keeps the three lists in step: no images, no use marks, no kept pages. The counter may run on,
// since only the order of its values counts.
void TRepoEditPreview::clearThumbs()
{
    FThumbCache.assign(FReport.Pages.size(), QImage());
    FThumbUsed.assign(FReport.Pages.size(), 0);
    FThumbsKept.clear();
}

// The child widgets still exist here, because the base class deletes them after this body. A
// collapsed column (width 0) is not stored, and a failed write is swallowed because an exception
// must not leave a destructor.
TRepoEditPreview::~TRepoEditPreview()
{
    // The thumbnail column's width for the next window.
    try {
        // Only a window the user saw keeps its column's width.
        if (FInitialFitDone && FSplitter && !FSplitter->sizes().isEmpty() && FSplitter->sizes().first() > 0) {
            IniFile ini(previewIniName());
            ini.WriteInteger(QStringLiteral("common"), QStringLiteral("splitter"), FSplitter->sizes().first());
            ini.UpdateFile();
        }
    } catch (const Exception &) {
    }
}

void TRepoEditPreview::setupThumbs()
{
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    FThumbs = new QListWidget(FSplitter);
    FThumbs->setObjectName(QStringLiteral("ThumbGrid"));
    FThumbs->setViewMode(QListView::ListMode);
    FThumbs->setUniformItemSizes(true);
    FThumbs->setItemDelegate(new ThumbDelegate(this));
    FThumbs->setMinimumWidth(60);
    FSplitter->addWidget(FThumbs);
    // The page area must stay second: the stretch factor goes to index 1, and the destructor
    // stores the first size as the column's width.
    FSplitter->addWidget(FScroll);
    FSplitter->setStretchFactor(1, 1);
    int width = kThumbWidth + 30;
    try {
        IniFile ini(previewIniName());
        // A stored width below the minimum is raised to it, so 20 becomes 60. If reading fails,
        // the default width stays.
        width = std::max(FThumbs->minimumWidth(), ini.ReadInteger(QStringLiteral("common"), QStringLiteral("splitter"), width));
    } catch (const Exception &) {
    }
    FSplitter->setSizes({width, 800});
    setCentralWidget(FSplitter);
    // Row -1 means no current row, as after the list is cleared. The flag tells ShowPage that the
    // list already stands on the row.
    connect(FThumbs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (FSyncingThumbs || row < 0)
            return;
        FSyncingThumbs = true;
        ShowPage(row + 1);
        FSyncingThumbs = false;
    });
}

// Makes one row for each page. FPage must already be valid for the report, which is why
// replaceReport resets it first. The items' text is not what the user sees; the delegate paints
// its own number.
void TRepoEditPreview::buildThumbs()
{
    FThumbs->clear();
    clearThumbs();
    for (size_t i = 0; i < FReport.Pages.size(); ++i)
        new QListWidgetItem(QString::number(i + 1), FThumbs);
    // Selecting the row under the flag keeps this from running ShowPage while the report is being
    // set up.
    FSyncingThumbs = true;
    FThumbs->setCurrentRow(FReport.Pages.empty() ? -1 : FPage);
    FSyncingThumbs = false;
}

// Holding one of the four buttons repeats its action. A press starts the timer, RepeatTick
// triggers the action, and the release stops the timer. A short click ends before the first tick
// and makes a single step.
void TRepoEditPreview::setupAutoRepeat(QToolBar *bar)
{
    FRepeat = new QTimer(this);
    FRepeat->setObjectName(QStringLiteral("RepeatTimer"));
    connect(FRepeat, &QTimer::timeout, this, &TRepoEditPreview::RepeatTick);
    for (const char *name : {"ButtonZoomOut", "ButtonZoomIn", "PrevPage", "NextPage"}) {
        QAction *a = findChild<QAction *>(QLatin1String(name));
        auto *button = a ? qobject_cast<QToolButton *>(bar->widgetForAction(a)) : nullptr;
        if (!button)
            continue;
        connect(button, &QToolButton::pressed, this, [this, a] {
            FHeld = a;
            FRepeated = false;
            FRepeat->start(500);
        });
        connect(button, &QToolButton::released, this, [this] {
            FRepeat->stop();
            FHeld = nullptr;
        });
        // The click that ends a repeat adds no step of its own.
        QObject::disconnect(a, &QAction::triggered, this, nullptr);
        const QString n = QLatin1String(name);
        connect(a, &QAction::triggered, this, [this, n] {
            // A trigger that does not come from the timer, after a repeat, is the click made by
            // letting the button go. It is swallowed once and the flag is cleared.
            if (FRepeated && !FFromTick) {
                FRepeated = false;
                return;
            }
            if (n == QLatin1String("ButtonZoomOut"))
                ZoomOut();
            else if (n == QLatin1String("ButtonZoomIn"))
                ZoomIn();
            else if (n == QLatin1String("PrevPage"))
                PrevPage();
            else
                NextPage();
        });
    }
}

void TRepoEditPreview::RepeatTick()
{
    if (!FHeld) {
        FRepeat->stop();
        return;
    }
    // trigger runs the slot before it returns, so the flag is set exactly while the timer's own
    // step is handled.
    FFromTick = true;
    FHeld->trigger();
    FFromTick = false;
    FRepeated = true;
    // The repeat speeds up: the first step comes after 500 ms, the next after 300, and the rest
    // every 100.
    const int next = FRepeat->interval() > 200 ? FRepeat->interval() - 200 : 100;
    FRepeat->setInterval(next);
}

// Marks the text items that contain the text and returns their number. An item counts once however
// often the text occurs in it, and text split between two items is not found. An empty text
// removes the marks and returns 0.
int TRepoEditPreview::Search(const QString &text, bool caseSensitive)
{
    FFound.clear();
    int found = 0;
    if (!text.isEmpty())
        for (size_t p = 0; p < FReport.Pages.size(); ++p)
            for (const PreparedItem &it : FReport.Pages[p].items)
                if (it.kind == PreparedItem::Text && it.text.contains(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
                    FFound[int(p)].push_back(it.rect);
                    ++found;
                }
    // The view stays on the current page if it has a match. The keys count from 0 and ShowPage
    // from 1, hence the + 1.
    if (!FFound.empty() && FFound.find(FPage) == FFound.end())
        ShowPage(FFound.begin()->first + 1);
    // Needed even after ShowPage, which does not draw when the page stays the same; old marks
    // would remain and new ones be missing.
    render();
    return found;
}

void TRepoEditPreview::SearchAsked()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("SearchDialog"));
    d.setWindowTitle(QStringLiteral("Поиск"));
    auto *form = new QFormLayout(&d);
    auto *edit = new QLineEdit(&d);
    edit->setObjectName(QStringLiteral("EditSearch"));
    auto *matchCase = new QCheckBox(QStringLiteral("Учитывать регистр"), &d);
    matchCase->setObjectName(QStringLiteral("CheckCase"));
    form->addRow(QStringLiteral("Текст:"), edit);
    form->addRow(matchCase);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Accepting an empty text clears the marks of the previous search, while Cancel leaves them.
    if (d.exec() == QDialog::Accepted)
        Search(edit->text(), matchCase->isChecked());
}

// The old matches and page number go before anything is drawn, since they may point past the end
// of a shorter report.
void TRepoEditPreview::replaceReport(const PreparedReport &report, const QString &title)
{
    FReport = report;
    FFound.clear();
    FPage = 0;
    setWindowTitle(QStringLiteral("Предварительный просмотр: ") + title);
    buildThumbs();
    // ZoomFit draws only when the zoom changes, so the new page is drawn here in any case;
    // updateStatus is called below for the same reason.
    render();
    ZoomFit();
    updateStatus();
}

// An absolute name is looked for on disk, a relative one only in the database's file store. The
// report on screen is replaced only after loading has succeeded; on failure a hint is shown, the
// old report stays and the result is false.
bool TRepoEditPreview::LoadFile(const QString &fileName)
{
    const bool absolute = QFileInfo(fileName).isAbsolute();
    PreparedReport loaded;
    try {
        if (absolute && QFileInfo(fileName).isFile()) {
            loaded = LoadPreparedReportFile(fileName);
        } else {
            // An absolute name that is no file, and an empty name, get no store and so end at the
            // "not found" hint.
            std::shared_ptr<IDBFilesInterface> store = absolute || fileName.isEmpty() ? nullptr : GetDBFilesInterface();
            if (!store || !store->DBFileExists(fileName)) {
                CreateHintE(QStringLiteral("Файл не найден!"));
                return false;
            }
            // The temporary folder is deleted at the end of this block, so the copy must be loaded
            // before that.
            QTemporaryDir dir;
            const QString tmp = dir.filePath(QStringLiteral("report.qrp"));
            store->DBFileToFile(fileName, tmp);
            loaded = LoadPreparedReportFile(tmp);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return false;
    }
    replaceReport(loaded, fileName);
    return true;
}

// The result of LoadFile is not needed, because it shows its own hint on failure. A name of blanks
// only loads nothing.
void TRepoEditPreview::LoadFromFileAsked()
{
    if (reportHandles(TQuickRep::peLoad, QStringLiteral("Load")))
        return;
    QString name;
    if (!QueryString(name, QStringLiteral("Загрузить отчет из:"), true))
        return;
    name = name.trimmed();
    if (!name.isEmpty())
        LoadFile(name);
}

// At the top of a page it goes on to the bottom of the previous one, so that reading upwards
// continues; on the first page it stops.
void TRepoEditPreview::ScrollUp()
{
    QScrollBar *v = FScroll->verticalScrollBar();
    if (v->value() > v->minimum()) {
        v->setValue(v->value() - v->singleStep());
        return;
    }
    if (FPage == 0)
        return;
    ShowPage(PageNo() - 1);
    // Must follow ShowPage, which puts the bar at 0.
    v->setValue(v->maximum());
}

// At the bottom it goes to the next page, where ShowPage starts at the top. A page that fits the
// window has nothing to scroll, so a single press turns it.
void TRepoEditPreview::ScrollDown()
{
    QScrollBar *v = FScroll->verticalScrollBar();
    if (v->value() < v->maximum()) {
        v->setValue(v->value() + v->singleStep());
        return;
    }
    if (PageNo() < PageCount())
        ShowPage(PageNo() + 1);
}
