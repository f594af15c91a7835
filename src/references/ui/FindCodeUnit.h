#pragma once
// The code search dialog "Поиск:": pairs one outside name with a record of a reference book by
// hand. It shows the outside row, proposes a search word, searches in three modes (the rules
// are TFindCodeSearch's, FindCodeQuery.h) and ends with a modal result: 1 a record chosen or
// created (ID), 2 "СТОП" or the close box, 5 "Пропуск (ESC)", 250 excluded ("исключить"), 260
// rejected with a comment ("BAD").
//
// Owned by a TxpRegister it takes the register's type, outside row and flags; with any other
// owner it searches goods with the parameter prefix "p_name". The mode is kept per type in the
// local settings (section "TFindCodeForm", key "DoFindOption" + type ordinal), and so is the
// grid's column layout (its layout variant is the book's table; a dialog without registration
// keeps no layout); the window keeps its bounds. A record chosen through "Список" is paired in
// the glossary as with "Ok (Enter)"; only "Ok без глоссария" skips the glossary.
//
// The result is read through a read-only transaction of its own: the rows the grid shows at
// once, then, in idle moments, steps up to the next multiple of 1000 rows, the count so far in
// LabFetched; once all are in, the label is emptied and the status and search time shown again.
#include "FindCodeQuery.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class QTimer;
class TRefListDataSet;
class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TxpRegister;
class TzvDBGrid;
class TzvRefElement;

class TFindCodeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFindCodeForm(QObject *AOwner = nullptr, QWidget *parent = nullptr);
    ~TFindCodeForm() override;

    QString ID() const { return FID; }
    bool SaveInGlossaryResult = false;
    QString IsBadCommentResult;
    qint64 MissedValue = 0;

    QString CurrName() const;
    void SetCurrName(const QString &Value);
    void SetPrice(const QString &Text);
    void SetPlaceCap(const QString &Text);
    void SetProducer(const QString &Text);
    void SetCountry(const QString &Text);
    void SetFields();
    void Find();
    TGlossaryTypes RegisterType() const;
    TFindCodeMode Mode() const;
    const TFindCodeSearch &Search() const { return FSearch; }

    // The actions, as their handlers.
    void ActionEnterExecute(bool WithoutGlossary = false);
    void ActionInsertExecute();
    void SpeedButton1Click();
    void EditCodeClick();
    void GlossaryClick();
    void SpeedButtonDelStrClick();
    void ActionBadExecute();
    void BtnCopyClick();
    void ActionSwapExecute();
    void NotVisibleActionChangeSearchExecute();
    // One idle moment's fetching; false once there is nothing more to do.
    bool IdleFetch();

    // Rows of an idle fetching step.
    static constexpr int FetchStepRows = 1000;

    QPlainTextEdit *stName = nullptr, *stNameProducer = nullptr, *stNameCountry = nullptr, *stPrice = nullptr, *stPlaceCap = nullptr;
    QLineEdit *EditName = nullptr;
    QToolButton *BtnDoStarting = nullptr, *BtnDoContaining = nullptr, *BtnDoWords = nullptr, *BtnSwap = nullptr;
    QButtonGroup *ModeGroup = nullptr;
    TzvDBGrid *Grid1 = nullptr;
    TRefListDataSet *Query = nullptr;
    QTimer *ApplicationEvents123 = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabFetched = nullptr, *LabSpeed = nullptr, *LabStatus = nullptr;
    QPushButton *BtnCopy = nullptr, *SpeedButtonFind = nullptr, *SpeedButton1 = nullptr, *BtnBad = nullptr, *SpeedButtonDelStr = nullptr;
    QPushButton *BtnOk = nullptr, *BtnOkNoGlossary = nullptr, *BtnIgnore = nullptr, *BtnInsert = nullptr, *BtnClose = nullptr;
    QAction *ActionEnter = nullptr, *ActionIgnore = nullptr, *ActionInsert = nullptr, *ActionClose = nullptr, *ActionBad = nullptr;
    QAction *ActionSwap = nullptr, *NotVisibleActionChangeSearch = nullptr, *NGlossary = nullptr, *NEditCode = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<TxpRegister> FRegister;
    QString FID;
    TFindCodeSearch FSearch;
    QStringList FSearchedParts;
    TFindCodeMode FSearchedMode = fmContaining;
    QString FCaretWord;
    qint64 FStartTick = 0;
    bool FPlacing = false;

    QString settingsKey() const;
    void setMode(TFindCodeMode m);
    void setMemo(QPlainTextEdit *memo, const QString &text);
    QString currentRowID() const;
    TzvRefElement *newElement();
    void wordFromMemo(QPlainTextEdit *memo, bool append);
    void editNameChanged();
    void showStatus();
    void showSpeed();
};

// Installs the windows' search dialog for the registrations.
void RegisterFindCodeDialogPort();
