#pragma once
// The window "Поиск в мультипрайсе": one per program, on top, created on first use and freed when
// closed. Finds price rows by name (supplier names, outside-service names and our goods names;
// containing the text anywhere, or the normalised names starting with it) and moves the asking
// summary price list to the row chosen. The mode and the last 20 searched texts are kept in
// section "TMultiPriceSearchForm" of the local settings.
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class QAction;
class QComboBox;
class QLabel;
class QTimer;
class QToolButton;
class TMultiPriceUIForm;
class TzvDBGrid;

class TMultiPriceSearchForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMultiPriceSearchForm(QWidget *owner);
    ~TMultiPriceSearchForm() override;

    // The program's window (made when there is none), bound to the asking list window.
    static TMultiPriceSearchForm *Get(TMultiPriceUIForm *Asking);
    static TMultiPriceSearchForm *Current();

    QPointer<TMultiPriceUIForm> FMultiPriceForm;
    QComboBox *EditText = nullptr;
    QToolButton *BtnDoStarting = nullptr, *BtnDoContaining = nullptr;
    MemDataSet Query;
    TzvDBGrid *Grid = nullptr;
    QLabel *LabFetched = nullptr, *DBStatusLabel = nullptr;
    QToolButton *BitBtnFind = nullptr, *BitBtnOk = nullptr, *BitBtnCancel = nullptr;
    QAction *NOk = nullptr, *NREturn = nullptr, *ActionSwitchMode = nullptr;

    // "Поиск": false (with "Наберите текст для поиска") for an empty text.
    bool Find();
    // "Вернуться": the list window shown with its grid focused.
    void Return();
    // F12: the other mode, and the search again when a result is shown.
    void SwitchMode();
    bool Containing() const;
    QStringList History() const;

private:
    void RowChanged();
    DataSource *FDS = nullptr;
    QTimer *FClearFetched = nullptr;
};
