#pragma once
// The notification log window "Уведомления:": the notifications filtered by state ("Все
// сообщения", "Незакрытые сообщения", "Непрочитанные сообщения" — the default) and by kind,
// newest first, errors and warnings coloured; the read and closed marks drawn as check boxes.
// "Пометить/снять пометку" toggles the mark of the current cell; "Пометить все как
// прочитанные" / "… закрытые" mark every listed row. The two selectors are kept in the
// settings (section "Tp2RefNotifiesForm", keys "filter" and "filterType").
//
// The window answers the reference-form interface over its own element, so the element's
// writes refresh it as they do a reference list. It is a dialog when made with an element as
// its owner.
#include "p2RefElementNotifiesUnit.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class DataSource;
class TRefListDataSet;
class TzvDBGrid;

class Tp2RefNotifiesForm : public QWidget, public IzvRefControlInterface
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefNotifiesForm(QObject *aOwner = nullptr);
    ~Tp2RefNotifiesForm() override;
    bool IsDialog() const { return FDialog; }

    // ---- IzvRefControlInterface
    QString GetID() override { return FElement->ID(); }
    void SetID(const QString &Value) override { FElement->SetID(Value); }
    qint64 GetIDInt() override { return FElement->IDInt(); }
    void SetIDInt(qint64 Value) override { FElement->SetIDInt(Value); }
    void Open() override;
    bool FindRec(const QString &ID) override;
    void CheckSetIDEvent() override {}
    QString GetElementClassName() override { return QString::fromLatin1(FElement->metaObject()->className()); }
    qint64 GetMultiSelectIDCount() override { return FElement->MultiSelectIDCount(); }
    QString GetMultiSelectID(qint64 Index) override { return FElement->GetMultiSelectID(Index); }
    QString GetFilterString() override { return QString(); }
    void SetFilterString(const QString &) override {}

    void ActionRefreshExecute();
    void ActionFetchALLExecute();
    void ToggleMarkExecute();
    void MarkAllExecute(const QString &Column);
    // Reopens the list with the selectors' conditions.
    void ReopenList();
    // "Now" of the marks (replaceable in tests).
    std::function<DateTime()> Now;

    tp2RefElementNotifies *Element() const { return FElement; }
    TRefListDataSet *Table = nullptr;
    ::DataSource *DS = nullptr;
    TzvDBGrid *Grid = nullptr;
    QComboBox *EditFilterStatus = nullptr;
    QComboBox *EditFilterType = nullptr;
    QLabel *DBStatusLabel = nullptr;
    QAction *ActionRefresh = nullptr;
    QAction *ActionFetchALL = nullptr;
    QAction *NToggleMark = nullptr;
    QAction *NMarkAllRead = nullptr;
    QAction *NMarkAllClosed = nullptr;
    QMenu *PopupMenu = nullptr;

private:
    tp2RefElementNotifies *FElement = nullptr;
    bool FDialog = false;
    bool FCreated = false;
    QString settingsSection() const;
    void afterOpen();
    void updateStatus();
    qint64 currentID() const;
    void refreshCurrentRow();
};
