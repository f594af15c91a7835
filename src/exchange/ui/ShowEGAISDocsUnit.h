#pragma once
// "Список документов в ЕГАИС": the documents waiting in the EGAIS transport module, one row per
// element of its list with the header values read from each document, the selected document's
// XML below (read-only, monospaced, line numbers, word wrap, a small XML highlighter) with a
// search (Ctrl+F) and its repetition (F3). The toolbar refreshes, loads a saved list, deletes a
// document from the module, saves the XML pane and saves the whole list as a zip. The window
// frees itself when closed; the XML pane's height is kept in the local settings.
#include "EgaisDocList.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QWidget>
#include <functional>
#include <memory>

class DataSource;
class QAction;
class QLabel;
class QSplitter;
class TEgaisTransport;
class TzvDBGrid;

// The read-only XML pane with line numbers.
class TXmlPane : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TXmlPane(QWidget *parent = nullptr);
    int LineNumberWidth() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *FGutter;
    friend class TXmlGutter;
    void paintGutter(QPaintEvent *e);
};

// The search options of the dialog.
struct TXmlSearch
{
    QString Text;
    bool Backwards = false, CaseSensitive = false, FromCaret = true, SelectionOnly = false, WholeWords = false, RegExp = false;
};
// Finds the text in the pane by the options and selects it; false (the selection collapsed to
// its start going back, to its end going forward) when not found.
bool FindInPane(QPlainTextEdit *pane, const TXmlSearch &s);

class TShowEGAISDocsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TShowEGAISDocsForm(QWidget *parent = nullptr, const QString &baseUrl = QString());
    ~TShowEGAISDocsForm() override;

    TEgaisDocList &List() { return *FList; }
    void BtnOpenClick();
    void ToolButton6Click();
    void ToolButton5Click();
    void ToolButton3Click();
    void ToolButton2Click();
    // "Поиск" and "Продолжить поиск".
    void N1Click();
    void N2Click();
    TXmlSearch LastSearch;

    // The file dialogs (tests answer them): caption, filter; empty is cancel.
    std::function<QString(const QString &caption, const QString &filter)> AskOpenFile, AskSaveFile;
    // The search dialog (tests answer it); false is cancel.
    std::function<bool(TXmlSearch &)> AskSearch;

    QAction *BtnOpen = nullptr, *ToolButton6 = nullptr, *ToolButton5 = nullptr, *ToolButton3 = nullptr, *ToolButton2 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr;
    QLabel *LabelRecNo = nullptr;
    TzvDBGrid *Grid = nullptr;
    TXmlPane *Editor = nullptr;
    QSplitter *Splitter = nullptr;

private:
    std::unique_ptr<TEgaisTransport> FTransport;
    std::unique_ptr<TEgaisDocList> FList;
    DataSource *FDS = nullptr;
    void showCurrent();
    void search(bool ask);
};

// Opens the window and refreshes it (the module of the local settings).
TShowEGAISDocsForm *ShowEGAISDocs();
