#pragma once
// The window "Поиск информации на сайте <host>": the search in the state drug register site
// (list pages read in a background thread), the detail of a record (forms with packages and
// production sites) read on demand or automatically, the hand-over of a record to a document
// window that takes drug register records, the pages in the embedded or the system's browser,
// and the jump to the producer price register filtered by the record's number.
#include "GRLSFind.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSplitter;
class TMyThread;
class TMyWait;
class TzvDBGrid;
class IInterfaceGRLSRowDestination;

class TGRLSFindForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGRLSFindForm(QWidget *parent = nullptr);
    ~TGRLSFindForm() override;

    // The first visible search window, or a new one.
    static TGRLSFindForm *FindOrCreate();
    static IInterfaceGRLSRowDestination *FindDestination();

    TGRLSSearchParams Params() const;
    // Every search field emptied, the number put in, the search started.
    void SearchByRegNumber(const QString &RegNumber);
    void Search();
    void OpenDetail();
    // Fills the two detail lists from a detail page (a warning on a reading failure).
    void ShowDetail(const QString &Page);
    void SelectRow(bool NewRow);
    void UpdateDestination();
    bool Searching() const { return !FThread.isNull(); }
    // The address of page 1 and of the current record's detail ("" after its warning).
    QString ListURL() const;
    QString DetailURL();
    void OpenPriceReestr();

    QLineEdit *EditName, *EditMNN, *EditForm, *EditFirmName, *EditProducer, *EditCountry, *EditReg;
    QCheckBox *CheckOnlyEnabled;
    QLabel *LabCount;
    MemDataSet CDS, Forms, Sites;
    DataSource *DS, *DSForms, *DSSites;
    TzvDBGrid *Grid, *GridForms, *GridSites;
    QSplitter *SplitterHorz, *SplitterVert;
    QAction *ActionOpen, *ActionOpenDetail, *ActionAutoOpenDetail, *ActionWebBrowser, *ActionOpenExtBrowser,
        *ActionWebBrowserDetail, *ActionOpenExtBrowserDetail, *ActionPriceReestr, *ActionGRLSEnter, *ActionGRLSEnter1;

signals:
    void searchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EndSearch(TMyThread *t, TMyWait *w);
    void ListScrolled();
    void ShowUnknown(const QByteArray &page);
    void Browse(const QString &url, bool embedded);
    QPointer<TMyThread> FThread;
    bool FControlsEnabled = true;
};

// Opens an address in a new embedded browser window ("TMyWebBrowserForm"); false when that
// window is not part of the program.
bool NavigateEmbedded(const QString &Address);
