#pragma once
// TRepoEditPreview: the preview window of layout reports. It shows the prepared pages one at a
// time in a scroll area beside a column of page thumbnails (its width kept in "qrpreview.ini",
// section "common", key "splitter"), with zoom, page navigation (the zoom and page-step buttons
// repeat while held: after 500 ms, then 300, then every 100), text search, printing on the
// run's printer, printer setup, saving as PDF, as a prepared-report file (".qrp") or as one of the
// table formats (CSV, Excel, RTF, text, HTML; ReportTableExport.h) and loading a ".qrp" back.
#include "BandEngine.h"

#include <QMainWindow>

#include <map>
#include <vector>

class QAction;
class QListWidget;
class QSplitter;
class QTimer;
class QEventLoop;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class TRepoEdit;

class TRepoEditPreview : public QMainWindow
{
    Q_OBJECT
public:
    // edit: the run whose AfterPrint follows a print from the window (may be null). The window
    // keeps the pages: a caller done with them hands them over (std::move) instead of a copy.
    TRepoEditPreview(PreparedReport report, TRepoEdit *edit, const QString &printerName,
                     QWidget *parent = nullptr);
    ~TRepoEditPreview() override;

    int PageNo() const { return FPage + 1; }
    int PageCount() const { return int(FReport.Pages.size()); }
    int Zoom() const { return FZoom; }
    QString StatusText() const;

    void SetZoom(int zoom);
    void ShowPage(int pageNo); // 1-based; clamped
    void ZoomFit();
    void ZoomToWidth();
    void Zoom100();
    void ZoomIn();
    void ZoomOut();
    void FirstPage() { ShowPage(1); }
    void PrevPage() { ShowPage(PageNo() - 1); }
    void NextPage() { ShowPage(PageNo() + 1); }
    void LastPage() { ShowPage(PageCount()); }
    // The commands below first raise the preview event of the run's report (TQuickRep::
    // OnStandPrevEvent); when its handler takes a command over, the window does nothing more
    // for it. The event is also raised (kind 0) when the window is made for a run's report.
    // "Печать документа": the prepared pages on the run's printer.
    void PrintDocument();
    // "Установки принтера".
    void PrinterSetup();
    // "Сохранить в файле...": a file dialog ("SaveDialog") in the user's documents folder asks
    // the name; the format follows the extension (a name without one gets the chosen filter's),
    // another extension gets ".pdf" added. Returns the written file, empty when cancelled, taken
    // over by the report's event, or when the save failed (the message shown, an existing file kept).
    QString SaveToFile();

    // Shows the window and waits until it is closed.
    void ShowModalWindow();

    // "Поиск": marks every text line holding text (case as asked) page by page and shows the
    // first page with one; the number of lines found.
    int Search(const QString &text, bool caseSensitive);
    void SearchAsked();
    // A prepared-report file from the disk (an absolute name) or the database file store (a
    // relative name); "Файл не найден!" when it is in neither, and a file that is not ours keeps
    // the pages shown. True when loaded.
    bool LoadFile(const QString &fileName);
    // "Загрузить из файла": asks the name, then LoadFile.
    void LoadFromFileAsked();
    // Up and Down: one step of the page, and over the page's edge to the next or previous page.
    void ScrollUp();
    void ScrollDown();
    const PreparedReport &Report() const { return FReport; }
    QListWidget *ThumbGrid() const { return FThumbs; }
    QSplitter *Splitter() const { return FSplitter; }
    // The auto-repeat timer of the held button and its tick (tests drive the ticks).
    QTimer *RepeatTimer() const { return FRepeat; }
    void RepeatTick();
    // The thumbnails' width in pixels.
    static constexpr int kThumbWidth = 120;
    // The thumbnail of a page (0-based), drawn when first asked for (the column draws a row's
    // thumbnail when the row comes into view). The last kThumbsKept drawn stay ready; an older
    // one is drawn again when asked for, so a long report does not hold a picture of every page.
    // The reference holds until the next call.
    const QImage &ThumbnailOf(int page);
    static constexpr int kThumbsKept = 32;
    int ThumbnailsKept() const { return int(FThumbsKept.size()); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // Raises the report's preview event; true when a handler took the command over (or failed,
    // its message shown).
    bool reportHandles(int kind, const QString &name);
    void render();
    void updateStatus();
    void zoomBoxEdited(const QString &text);
    double pageWidthPx100() const;
    double pageHeightPx100() const;

    PreparedReport FReport;
    TRepoEdit *FEdit;
    QString FPrinterName;
    int FPage = 0;
    int FZoom = 100;
    bool FUserZoomed = false;
    bool FInitialFitDone = false;
    QScrollArea *FScroll = nullptr;
    QLabel *FPageView = nullptr;
    QComboBox *FCheckZoom = nullptr;
    QLineEdit *FEditPageNum = nullptr;
    QLabel *FStatusPage = nullptr;
    QEventLoop *FLoop = nullptr;

    void setupThumbs();
    void buildThumbs();
    void clearThumbs();
    void setupAutoRepeat(class QToolBar *bar);
    void replaceReport(const PreparedReport &report, const QString &title);
    QSplitter *FSplitter = nullptr;
    QListWidget *FThumbs = nullptr;
    bool FSyncingThumbs = false;
    QTimer *FRepeat = nullptr;
    QAction *FHeld = nullptr;
    bool FFromTick = false, FRepeated = false;
    std::map<int, std::vector<QRectF>> FFound; // marked lines per page
    std::vector<QImage> FThumbCache;
    std::vector<quint64> FThumbUsed; // when each page's thumbnail was last asked for
    std::vector<int> FThumbsKept;    // the pages whose thumbnails are drawn
    quint64 FThumbClock = 0;
    bool FPageStale = false;         // the page view waits for the window to be shown
};
