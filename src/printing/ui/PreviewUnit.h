#pragma once
// TRepoEditPreview: the preview window of layout reports. It shows the prepared pages one at a
// time in a scroll area, with zoom, page navigation, printing on the run's printer, printer
// setup and saving as PDF.
#include "BandEngine.h"

#include <QMainWindow>

class QAction;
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
    // edit: the run whose AfterPrint follows a print from the window (may be null).
    TRepoEditPreview(const PreparedReport &report, TRepoEdit *edit, const QString &printerName,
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
    // "Печать документа": the prepared pages on the run's printer.
    void PrintDocument();
    // "Установки принтера".
    void PrinterSetup();
    // "Сохранить в файле...": a file dialog ("SaveDialog") in the user's documents folder asks
    // the name; ".pdf" is added when missing. Returns the written file, empty when cancelled.
    QString SaveToFile();

    // Shows the window and waits until it is closed.
    void ShowModalWindow();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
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
};
