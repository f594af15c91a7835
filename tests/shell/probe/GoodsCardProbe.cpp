// A probe the stop tests load into the real program as a Qt generic plugin
// (QT_QPA_GENERIC_PLUGINS=vexgoodscardprobe): once the main window is up it does what a user does
// to open the card of a new goods item — "Справочник товаров", then "Добавить" (Insert) in the
// goods book — and notes in the file VEX_PROBE_FILE, a line each, that the card is waiting for its
// user ("open <class>"), that the card is gone ("card closed") and that the application quits
// ("quit"). It reaches the program only through Qt: object names and class names.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

void note(const QByteArray &line)
{
    QFile f(qEnvironmentVariable("VEX_PROBE_FILE"));
    if (f.open(QIODevice::Append))
        f.write(line + '\n');
}

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MainVexlagerForm") && w->isVisible())
            return w;
    return nullptr;
}

QWidget *widgetOfClass(QWidget *root, const char *className)
{
    if (root->inherits(className))
        return root;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->inherits(className))
            return w;
    return nullptr;
}

// One look every tenth of a second; the timer also runs inside the card's own loop.
void step(int &stage)
{
    QWidget *main = mainWindow();
    if (!main)
        return;
    if (stage == 0) {
        QAction *book = main->findChild<QAction *>(QStringLiteral("ActionSpTovar"));
        if (book && book->isEnabled() && !QApplication::activeModalWidget()) {
            stage = 1;
            book->trigger();
        }
    } else if (stage == 1) {
        QWidget *list = widgetOfClass(main, "tP2RefGoodsForm");
        QAction *add = list ? list->findChild<QAction *>(QStringLiteral("ActionAdd")) : nullptr;
        if (add && add->isEnabled()) {
            stage = 2;
            // from the loop, as a key press comes: the card's own loop runs below this call
            QTimer::singleShot(0, add, &QAction::trigger);
        }
    } else if (stage == 2) {
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *card = modal ? widgetOfClass(modal, "TEditGoodsForm") : nullptr;
        if (card && card->isVisible()) {
            stage = 3;
            QObject::connect(card, &QObject::destroyed, [] { note("card closed"); });
            note("open " + QByteArray(card->metaObject()->className()));
        }
    }
}

} // namespace

class GoodsCardProbe : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "GoodsCardProbe.json")
public:
    QObject *create(const QString &, const QString &) override
    {
        auto *timer = new QTimer;
        timer->setInterval(100);
        auto stage = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [stage] { step(*stage); });
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, timer, [] { note("quit"); });
        timer->start();
        return timer;
    }
};

#include "GoodsCardProbe.moc"
