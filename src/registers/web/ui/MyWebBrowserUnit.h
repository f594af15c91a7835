#pragma once
#include <QUrl>
// The window "Встроенный веб-браузер": a web page or a local HTML file inside the program, with
// the address line, "Открыть", "Стоп", "Назад" and "Вперед", a memo of the browser's events and
// a status bar (load percent, status text, progress bar; the security-zone panels stay empty:
// this platform has no zones). The caption follows the page title. Each Navigate call of
// another window makes a new window, which frees itself when closed.
#include "InterfaceNavigateUnit.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QWebEnginePage;
class QWebEngineView;

class TMyWebBrowserForm : public QWidget, public IInterfaceNavigate
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMyWebBrowserForm(QWidget *parent = nullptr);
    ~TMyWebBrowserForm() override;

    void Navigate(const QString &Address) override;
    // The progress event: percent of Progress over ProgressMax (0 when the maximum is 0).
    void ProgressChange(qint64 Progress, qint64 ProgressMax);
    static QString ProgressText(qint64 Progress, qint64 ProgressMax);
    // The address a typed or passed text opens: only http and https (no local files or other
    // schemes); an invalid URL when the text names none of them.
    static QUrl AllowedAddress(const QString &Text);
    // Whether a page may go to the address (links, redirects, scripts, new windows): http and
    // https only.
    static bool AllowedScheme(const QUrl &Url);
    // A navigation the page asked for and was refused: noted in the memo and the status bar.
    void NavigationRefused(const QUrl &Url);

    bool FDocCompleted = false, FNavBack = false, FNavForward = false;
    QLineEdit *EditAddress;
    QAction *ActionOpen, *ActionStop, *ActionBack, *ActionForward;
    QWebEngineView *WebBrowser1;
    QPlainTextEdit *Memo1;
    QStatusBar *StatusBar1;
    QLabel *Panel0, *Panel1, *Panel3, *Panel4;
    QProgressBar *ProgressBar1;
    QSplitter *Splitter1;

private:
    void updateHistory();
    // The view's page, made on first use (the browser's engine starts with it): a page that
    // refuses any address but http and https, owned by the view.
    QWebEnginePage *guardedPage();
    QWebEnginePage *FPage = nullptr;
    // The last web address the page showed.
    QUrl FLastAllowed;
};

// Registers the window as a known form (the main window's action and the search's browser).
void RegisterWebBrowser();
