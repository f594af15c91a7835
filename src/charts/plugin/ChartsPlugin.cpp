// The plugin "vexlager_charts": the four chart windows over Qt Charts, loaded when the first chart
// window opens. The routines of the program they call (settings, known forms, data sets) are
// those of the program that loads it, which exports its symbols.
#include "FormPlugin.h"
#include "HorBarGraphUnit.h"
#include "LineGraphUnit.h"
#include "PieGraphUnit.h"

#include <QObject>

namespace {

template <class TForm>
bool isClass(const QString &ClassName)
{
    return ClassName.compare(QLatin1String(TForm::staticMetaObject.className()), Qt::CaseInsensitive) == 0;
}

} // namespace

class TChartsPlugin : public QObject, public IFormPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IFormPlugin_iid)
    Q_INTERFACES(IFormPlugin)
public:
    QWidget *CreateForm(const QString &ClassName, QWidget *Owner) override
    {
        if (isClass<TGraphForm>(ClassName))
            return new TGraphForm(Owner);
        if (isClass<THorBarGraphForm>(ClassName))
            return new THorBarGraphForm(Owner);
        if (isClass<TPieGraphForm>(ClassName))
            return new TPieGraphForm(Owner);
        if (isClass<TLineGraphForm>(ClassName))
            return new TLineGraphForm(Owner);
        return nullptr;
    }
};

#include "ChartsPlugin.moc"
