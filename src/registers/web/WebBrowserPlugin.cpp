// The plugin "vexlager_web": the embedded browser window over Qt WebEngine, loaded when the first
// browser window opens. The routines of the program it calls (settings, known forms) are those
// of the program that loads it, which exports its symbols.
#include "FormPlugin.h"
#include "MyWebBrowserUnit.h"

#include <QObject>

class TWebBrowserPlugin : public QObject, public IFormPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IFormPlugin_iid)
    Q_INTERFACES(IFormPlugin)
public:
    QWidget *CreateForm(const QString &ClassName, QWidget *Owner) override
    {
        if (ClassName.compare(QLatin1String(TMyWebBrowserForm::staticMetaObject.className()), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new TMyWebBrowserForm(Owner);
    }
};

#include "WebBrowserPlugin.moc"
