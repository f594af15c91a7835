#pragma once
// "МДЛП API тест": an administrator's check of the connection to MDLP by hand: the token of one
// of our organisations (create, test, close), any REST request with any data, a typed document
// and its ticket. The requests are MdlpTestSession's; the window moves the texts in and out.
#include "MdlpTestRequests.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QSplitter;
class QToolBar;

class TMDLPTestForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMDLPTestForm(QWidget *parent = nullptr);

    // "<short date-time>: <text>" appended to the log.
    void AddLog(const QString &Text);

    QToolBar *ToolBar1 = nullptr, *ToolBar2 = nullptr;
    QAction *BtnCreateConnect = nullptr, *BtnTestConnect = nullptr, *BtnCloseConnect = nullptr, *ToolButton3 = nullptr,
            *ToolButton1 = nullptr, *BtnOpenLog = nullptr, *NInsertEmptyFilter = nullptr;
    QComboBox *EditMainOrg = nullptr, *EditMethod = nullptr;
    QPlainTextEdit *MemoData = nullptr, *MemoResultData = nullptr, *MemoLog = nullptr;
    QSpinBox *EditTimeout = nullptr;
    QLineEdit *EditLogDir = nullptr;
    QCheckBox *CheckUseSSL = nullptr;
    QSplitter *SplitterMain = nullptr;
    QWidget *PanelQuery = nullptr, *PanelBottom = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    MdlpTestSession session() ;
    void finish(const MdlpTestSession &s);
};
