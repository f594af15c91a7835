/*
 * Shows web pages in a window of its own and turns away addresses that are not http or https. A
 * typed address, or one given to Navigate, is checked by AllowedAddress before loading; navigation
 * that starts inside a page is checked by TGuardedPage; an address the engine commits without
 * asking is noticed in the urlChanged handler, which returns to FLastAllowed. The view's signals
 * keep the log, the progress, the address field and the buttons up to date. Code here reaches the
 * page through guardedPage(), which installs the checking page on first use.
 */
#include "MyWebBrowserUnit.h"

#include "AppIniFile.h"
#include "KnownForms.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
// Ini section of the splitter position, read by the constructor and written by the destructor.
const QString BrowserSection = QStringLiteral("TMyWebBrowserForm");

// A page that goes only to http and https addresses, whoever asks: a link, a redirect, a script
// or a form. A new window a page opens is not shown: its first address is taken over by the
// page that opened it, through the same check. FOpener is that page for such a window's page.
class TGuardedPage : public QWebEnginePage
{
public:
    // Without an Opener this is the page the view shows. With one, it serves only to learn the
    // first address of a new window.
    TGuardedPage(TMyWebBrowserForm *Form, QObject *Parent, TGuardedPage *Opener = nullptr)
        : QWebEnginePage(Parent), FForm(Form), FOpener(Opener)
    {
        // A new window's address that the engine commits without asking (about:blank) ends it too.
        if (FOpener)
            connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl &u) {
                // An empty address is not a destination yet; taking it over would end the window
                // before its real address arrives.
                if (!u.isEmpty())
                    takeOver(u);
            });
    }

protected:
    // Returning false cancels the navigation. A new window's page refuses every address while it
    // has an opener, because the opener loads it instead.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (FOpener) {
            takeOver(url);
            return false;
        }
        if (!TMyWebBrowserForm::AllowedScheme(url)) {
            // FForm becomes null when the form is destroyed; the refusal still holds then and only
            // the message is dropped.
            if (FForm)
                FForm->NavigationRefused(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    // The requested kind of window is ignored, so tabs, dialogs and background tabs are treated
    // alike.
    QWebEnginePage *createWindow(WebWindowType) override
    {
        // Owned by this page: it goes with it at the latest.
        return new TGuardedPage(FForm, this, this);
    }

private:
    // A new window's first address goes to its opener (web addresses only); the window ends.
    void takeOver(const QUrl &url)
    {
        // FOpener also marks that the address has not been handed over yet. The request and
        // urlChanged can both report one, and the second call ends here.
        if (!FOpener)
            return;
        if (TMyWebBrowserForm::AllowedScheme(url))
            FOpener->setUrl(url);
        else if (FForm)
            FForm->NavigationRefused(url);
        // Cleared at once because the object lives on until the event loop deletes it and may be
        // called again before that. A direct delete would destroy the page inside its own signal
        // or the engine's call.
        FOpener = nullptr;
        deleteLater();
    }

    QPointer<TMyWebBrowserForm> FForm;
    // A plain pointer is enough: the opener is also this page's parent, so it outlives it.
    TGuardedPage *FOpener;
};

} // namespace

TMyWebBrowserForm::TMyWebBrowserForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("MyWebBrowserForm"));
    // Closing the window deletes it, which runs the destructor that saves the splitter. A plain
    // pointer kept elsewhere is dangling after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Встроенный веб-браузер"));
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto act = [this](const char *name, const QString &caption, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        addAction(a);
        return a;
    };
    ActionOpen = act("ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Открыть страницу"));
    ActionStop = act("ActionStop", QStringLiteral("Стоп"), QStringLiteral("Остановить загрузку"));
    ActionBack = act("ActionBack", QStringLiteral("Назад"), QStringLiteral("Вернуться назад"));
    ActionForward = act("ActionForward", QStringLiteral("Вперед"), QStringLiteral("Перейти вперед"));
    EditAddress = new QLineEdit(this);
    EditAddress->setObjectName(QStringLiteral("EditAddress"));
    bar->addActions({ActionBack, ActionForward, ActionStop});
    bar->addWidget(EditAddress);
    bar->addAction(ActionOpen);
    root->addWidget(bar);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    WebBrowser1 = new QWebEngineView(Splitter1);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto *bottom = new QWidget(Splitter1);
    auto *bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(bottom);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    StatusBar1 = new QStatusBar(bottom);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    Panel0 = new QLabel(StatusBar1);
    Panel0->setObjectName(QStringLiteral("Panel0"));
    Panel1 = new QLabel(StatusBar1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Panel3 = new QLabel(StatusBar1);
    Panel4 = new QLabel(StatusBar1);
    Panel0->setFixedWidth(80);
    ProgressBar1->setFixedWidth(90);
    Panel3->setFixedWidth(25);
    Panel4->setFixedWidth(150);
    StatusBar1->addWidget(Panel0);
    StatusBar1->addWidget(Panel1, 1);
    StatusBar1->addWidget(ProgressBar1);
    StatusBar1->addWidget(Panel3);
    StatusBar1->addWidget(Panel4);
    bl->addWidget(Memo1, 1);
    bl->addWidget(StatusBar1);
    root->addWidget(Splitter1, 1);
    // The stored number is the height of the lower part, 120 if none was saved. The handle width
    // is the least allowed: a part saved at 0 with a handle of 5 comes back as 5.
    const int h = std::max(Splitter1->handleWidth(),
                           GetAppIniFile()->ReadInteger(BrowserSection, QStringLiteral("splitter1"), 120));
    // Qt fits the sizes to the space there is, so 400 acts as a weight against h and not as a
    // fixed height.
    Splitter1->setSizes({400, h});

    // Nothing is loading and there is no history yet; loadStarted and updateHistory enable these
    // later.
    ActionStop->setEnabled(false);
    ActionBack->setEnabled(false);
    ActionForward->setEnabled(false);
    connect(ActionOpen, &QAction::triggered, this, [this] {
        const QUrl url = AllowedAddress(EditAddress->text());
        // An invalid address is how AllowedAddress reports a refusal. It is tested before anything
        // is touched, so the page on show stays.
        if (!url.isValid()) {
            CreateHintW(QStringLiteral("Открываются только адреса http и https: ") + EditAddress->text().trimmed());
            return;
        }
        // Stays false until urlChanged reports an accepted address.
        FDocCompleted = false;
        ActionStop->setEnabled(true);
        guardedPage()->setUrl(url);
    });
    connect(ActionStop, &QAction::triggered, this, [this] { guardedPage()->triggerAction(QWebEnginePage::Stop); });
    connect(ActionBack, &QAction::triggered, this, [this] { guardedPage()->triggerAction(QWebEnginePage::Back); });
    connect(ActionForward, &QAction::triggered, this, [this] { guardedPage()->triggerAction(QWebEnginePage::Forward); });
    connect(EditAddress, &QLineEdit::returnPressed, ActionOpen, &QAction::trigger);
    // These connections use the view's signals, not the page's, so they still work after
    // guardedPage() gives the view another page.
    connect(WebBrowser1, &QWebEngineView::loadStarted, this, [this] { ActionStop->setEnabled(true); });
    connect(WebBrowser1, &QWebEngineView::loadProgress, this, [this](int p) { ProgressChange(p, 100); });
    // A page without a title leaves the previous caption in place.
    connect(WebBrowser1, &QWebEngineView::titleChanged, this, [this](const QString &t) {
        if (!t.isEmpty())
            setWindowTitle(t);
    });
    connect(WebBrowser1, &QWebEngineView::urlChanged, this, [this](const QUrl &u) {
        // The engine commits some addresses (about:, say) without asking the page: the page
        // goes back to the last web address it showed.
        if (!u.isEmpty() && !AllowedScheme(u)) {
            NavigationRefused(u);
            // If the entry behind is the last allowed page, going back returns to it without
            // adding history. With A shown and a refused address added after it, the back item is
            // A. If the refused address replaced A's entry, the back item is something else and A
            // is loaded anew. Before any web address was shown, FLastAllowed is invalid and
            // neither happens.
            QWebEngineHistory *h = guardedPage()->history();
            if (h->canGoBack() && h->backItem().url() == FLastAllowed)
                h->back();
            else if (FLastAllowed.isValid())
                guardedPage()->setUrl(FLastAllowed);
            // Leaving here keeps FLastAllowed and the address field on the last accepted page.
            return;
        }
        FLastAllowed = u;
        FDocCompleted = true;
        Memo1->appendPlainText(QStringLiteral("NavigateComplete2: ") + u.toString());
        EditAddress->setText(u.toString());
        updateHistory();
    });
    // The result flag is ignored: a failed or stopped load resets the progress and the Stop button
    // just like a finished one.
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this](bool) {
        Memo1->appendPlainText(QStringLiteral("DocumentComplete: ") + WebBrowser1->url().toString());
        Memo1->appendPlainText(QStringLiteral("DownloadComplete"));
        ProgressBar1->setValue(0);
        Panel0->clear();
        ActionStop->setEnabled(false);
        updateHistory();
    });
}

// Index 1 is the lower part, the same height the constructor reads back.
TMyWebBrowserForm::~TMyWebBrowserForm()
{
    GetAppIniFile()->WriteInteger(BrowserSection, QStringLiteral("splitter1"), Splitter1->sizes().value(1));
}

// The view's default page would not check addresses, so use this in place of WebBrowser1->page().
QWebEnginePage *TMyWebBrowserForm::guardedPage()
{
    if (!FPage) {
        // A child of the view, so that it ends with the view and before the engine's profile.
        FPage = new TGuardedPage(this, WebBrowser1);
        WebBrowser1->setPage(FPage);
    }
    return FPage;
}

// Looks at the scheme alone. An empty address has none and is refused, which is why the urlChanged
// handlers test for emptiness first.
bool TMyWebBrowserForm::AllowedScheme(const QUrl &Url)
{
    const QString scheme = Url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Only reports the refusal in the log and the status bar; stopping the navigation is up to the
// caller.
void TMyWebBrowserForm::NavigationRefused(const QUrl &Url)
{
    const QString text = QStringLiteral("Переход запрещен (только http и https): ") + Url.toString();
    Memo1->appendPlainText(text);
    Panel1->setText(text);
}

// Called both when an address is committed and when loading ends, so the buttons follow the
// engine's history.
void TMyWebBrowserForm::updateHistory()
{
    FNavBack = guardedPage()->history()->canGoBack();
    FNavForward = guardedPage()->history()->canGoForward();
    ActionBack->setEnabled(FNavBack);
    ActionForward->setEnabled(FNavForward);
}

// fromUserInput completes what was typed: a bare host name gets http in front, while an absolute
// file path becomes a file address and fails the scheme test. Blank text, a missing host or
// another scheme all give an invalid QUrl.
QUrl TMyWebBrowserForm::AllowedAddress(const QString &Text)
{
    const QUrl url = QUrl::fromUserInput(Text.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

// Goes through the same action as the button and Enter, so the address gets the same check and a
// refused one stays in the field.
void TMyWebBrowserForm::Navigate(const QString &Address)
{
    EditAddress->setText(Address);
    ActionOpen->trigger();
}

// Multiplying before dividing keeps the whole-number result useful: 1 of 3 gives 100 / 3 = 33,
// where 1 / 3 first would give 0. A maximum of 0 counts as 0 percent and avoids a division by
// zero.
QString TMyWebBrowserForm::ProgressText(qint64 Progress, qint64 ProgressMax)
{
    const qint64 percent = ProgressMax == 0 ? 0 : Progress * 100 / ProgressMax;
    return QString::number(percent) + QStringLiteral("% загружено..");
}

// The percentage is worked out as in ProgressText, so the bar and the label agree; a change to one
// formula belongs in both.
void TMyWebBrowserForm::ProgressChange(qint64 Progress, qint64 ProgressMax)
{
    const qint64 percent = ProgressMax == 0 ? 0 : Progress * 100 / ProgressMax;
    ProgressBar1->setValue(int(percent));
    Panel0->setText(ProgressText(Progress, ProgressMax));
}

void RegisterWebBrowser() { RegisterKnownForm<TMyWebBrowserForm>(); }
