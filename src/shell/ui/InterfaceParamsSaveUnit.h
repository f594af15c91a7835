#pragma once
// The settings pages' interfaces and the process-wide page registry of the settings dialog.
// Every page registers itself at start-up with its row in the table of pages and its tree path;
// entries are kept ordered by row, so the dialog's tree does not depend on the order in which
// the subsystems register.
#include "ParamsTree.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

// Every page: Save writes every value of the page to its storage; Check refuses the page's
// input (an exception with a Russian text) before anything of any page is written.
class IInterfaceParamsSave
{
public:
    virtual ~IInterfaceParamsSave() = default;
    virtual void Save() = 0;
    virtual void Check() {}
};

// A page whose changed values take effect only after the program is started again.
class IInterfaceParamsSaveNeedReopen
{
public:
    virtual ~IInterfaceParamsSaveNeedReopen() = default;
    // True when a value changed by the last Save takes effect only after a restart.
    virtual bool NeedReopen() = 0;
};

// Creates the page (its constructor loads its values) owned by the dialog.
using TParamsFrameFactory = std::function<QWidget *(QWidget *Owner)>;

struct TParamsFramesRec
{
    int Row = 0;                 // the page's row in the table of pages
    QString Caption;             // the tree path after NormalizeParamsPath
    TParamsFrameFactory FrameClass;
    QStringList ElementClasses;  // reference elements the page edits (ParamsRefEdit.h)
};

// Adds a page; a row registered twice raises "Страница настроек уже зарегистрирована: " + path.
void RegisterParamsFrame(int Row, const QString &Path, TParamsFrameFactory Factory,
                         const QStringList &ElementClasses = {});
// The registered pages ordered by row.
const std::vector<TParamsFramesRec> &ParamsFrames();
// The pages the dialog shows: those whose element classes all have an edit registered.
std::vector<TParamsFramesRec> ShownParamsFrames();
// Empties the registry (program end, tests).
void ClearParamsFrames();

// Registers a page class T (constructor T(QWidget *owner)).
template <class T>
void RegisterParamsFrame(int Row, const QString &Path, const QStringList &ElementClasses = {})
{
    RegisterParamsFrame(Row, Path, [](QWidget *owner) -> QWidget * { return new T(owner); }, ElementClasses);
}
