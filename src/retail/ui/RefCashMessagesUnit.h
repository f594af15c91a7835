#pragma once
// "Уведомления в чеках розницы": the notifications on the left, the activation conditions of the
// current one on the right ("Условия активации:"). The grid that has the focus decides whether
// add, edit and delete work on notifications or on conditions. Add, edit and delete need
// "REF:CASHMESSAGES:EDIT". The right panel's width is kept in the local settings (section =
// the class name, key "splitter").
#include <QWidget>

#include <memory>

class DataSource;
class MemDataSet;
class QAction;
class QSplitter;
class QToolBar;
class TzvDBGrid;

class TRefCashMessagesForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRefCashMessagesForm(QWidget *parent = nullptr);
    ~TRefCashMessagesForm() override;

    QToolBar *ToolBar = nullptr;
    QSplitter *Splitter = nullptr;
    QWidget *PanelRight = nullptr;
    TzvDBGrid *GridMessages = nullptr, *GridLinks = nullptr;
    MemDataSet *Messages = nullptr, *Links = nullptr;
    QAction *ActionOpen = nullptr, *ActionInsert = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr;

    // Reads the notifications and moves to ID (0: the current one, else the first).
    void Open(qint64 ID);
    void Reopen() { Open(0); }
    // Reads the conditions of the current notification and moves to ID (0: the first).
    void refreshdetail(qint64 ID);
    void Insert();
    void Edit();
    void Delete();
    // True while the conditions grid has the focus (the last of the two grids that had it).
    bool OnLinks() const { return FOnLinks; }
    void SetOnLinks(bool OnLinks) { FOnLinks = OnLinks; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::unique_ptr<MemDataSet> FMessages, FLinks;
    DataSource *FMessagesDS = nullptr, *FLinksDS = nullptr;
    bool FOnLinks = false;
    bool FReading = false;
    qint64 currentMessage() const;
    qint64 currentLink() const;
    void editMessage(qint64 ID);
    void editLink(qint64 ID);
};
