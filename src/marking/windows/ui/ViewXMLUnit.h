#pragma once
// "Просмотр XML": a read-only view of one XML text with highlighting and word wrap, saving to a
// file (UTF-8 without a byte-order mark) and a search that remembers its options while the
// window is open. Lives on its own and frees itself when closed.
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QTextDocument;
class QToolBar;

// The search options of one viewer.
struct TViewXMLSearch
{
    QString Text;
    QStringList History;
    bool Backwards = false, CaseSensitive = false, FromCaret = false, SelectionOnly = false, WholeWords = false,
         RegExp = false;
};

class TViewXMLForm : public QWidget
{
    Q_OBJECT
public:
    explicit TViewXMLForm(QWidget *parent = nullptr);
    // A new viewer with the text, shown.
    static TViewXMLForm *ShowXML(const QString &Text);

    QPlainTextEdit *Editor = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ActionSave = nullptr, *ActionFind = nullptr, *ActionFindNext = nullptr, *ActionClose = nullptr;
    TViewXMLSearch Search;

    void SaveExecute();
    void FindExecute();
    void FindNextExecute();
    // One search with the remembered options; false (with the beep and the warning) when
    // nothing was found.
    bool DoSearch();
};

// A fetched or stored XML text as the user chose: a new viewer (View), or a new file of the
// folder (the temporary folder when blank) named Prefix + a number + ".xml", UTF-8 without a
// byte-order mark, opened with its associated program.
void MDLPShowOrSaveXML(const QString &Text, bool View, const QString &Folder, const QString &Prefix);
// How a saved file is opened (FileExecute, started in the file's folder); tests replace it.
extern std::function<void(const QString &File)> MDLPOpenSavedFile;
// The drop-down of a fetch command: the radio items "Показать в окне просмотра XML" (View,
// ticked at start) and "Выгрузить во внешний файл" (File), named as given.
void MDLPViewChoiceMenu(QWidget *Owner, QAction *Command, QAction *&View, QAction *&File, const char *ViewName,
                        const char *FileName);
