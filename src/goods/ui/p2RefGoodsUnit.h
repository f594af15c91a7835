#pragma once
// The goods book's list window "Справочник товаров" and its picker: the reference list form
// over the goods element, with a chosen storage and a balance filter that drive the list
// query's macros, the annotation under the grid, the pictures of the current goods item on
// the right, quick edits of the goods attributes in the grid, and the hand-over of the current
// goods item to the document window in front ("Выбрать").
//
// Promises:
// - The list is reopened only when a macro really changes (choosing the same storage again
//   does not reopen it).
// - RefreshBalances reads again only the rows the grid shows, one keyed statement each in one
//   read transaction, the list notified once; the current row and the rows fetched stay.
// - "Выбрать" and "Вернуться" are shown only in a window (not in the picker) and only while an
//   open window that takes goods exists; an error of that window is shown as an error alert.
// - Attribute edits in place reach SQL only under the names of a fixed list of columns.
// - A picture's format comes from its file name only when that ends in a plain extension of
//   1 to 5 letters or digits; any other name loads as JPG.
#include "GoodsListRules.h"
#include "InterfaceRefGoodsDestinationUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefUnit.h"

#include <QPointer>
#include <functional>

class QComboBox;
class QFrame;
class QPlainTextEdit;
class QSplitter;
class TzvComboEdit;

// What an in-place attribute edit asks of its editor: the kind and the value in, the value and
// the closing key out (VK_UP / VK_DOWN move the grid afterwards).
struct TGoodsAttributeEdit
{
    TGoodsAttributeColumn Column;
    Variant Value;   // Null: empty
    QRect CellRect;  // the cell, in the grid's viewport coordinates
    int LastKey = 0;
};

class tP2RefGoodsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefGoodsForm(QObject *aOwner = nullptr);
    ~tP2RefGoodsForm() override;

    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementGoods>(); }
    void TableBeforeOpen() override;
    void TableAfterOpen() override;
    void TableAfterScroll() override;

    // The chosen storage (0: none); setting it runs StorageChanged.
    qint64 StorageID() const;
    // The lot list of the current goods item and the list's storage, created when missing;
    // InFront brings it forward, else this list stays in front.
    void ShowGoodsLots(bool InFront);
    void SetStorageID(qint64 ID);
    void StorageChanged();
    // Recomputes the macros; reopens the list only on a change.
    void CheckFiltGroups();
    const TGoodsListMacros &Macros() const { return FMacros; }
    void RefreshBalances();
    void ActionChangeFilterBalancesExecute();

    void ActionOkExecute();
    void ActionReturnExecute();
    // "Выбрать" and "Вернуться" by the window that would take the goods now.
    void UpdateDestinationActions();

    void EditAttributeInPlace();
    void LoadGoodsImages(qint64 ID = 0);
    void ArrangeGoodsImages();
    void ActionAddImageExecute();
    void ActionDeleteImageExecute();
    void ActionSetImageMainExecute();
    void ActionSearchMNNExecute();
    // F3: the goods search window (searching names and MNN) over this list.
    void ActionAdvSearchExecute() override;
    void ActionKartExecute();
    void ActionDvigNNExecute();

    // The picture panels shown (PanelImage first), in order.
    QList<QFrame *> ImagePanels() const;

    // Replaceable: the picture file to add (empty: none chosen), and the in-place editor
    // (false: cancelled).
    std::function<QString()> ChoosePictureFile;
    std::function<bool(TGoodsAttributeEdit &)> RunAttributeEditor;
    // The picture whose pop-up menu was used.
    QPointer<QLabel> PopupImage;

    // Controls and actions (object names as the window's).
    TzvComboEdit *EditStorage = nullptr;
    QComboBox *EditFiltOstat = nullptr;
    QToolButton *BtnRestoreStorage = nullptr, *BtnFiltOst = nullptr;
    QPlainTextEdit *MemoInfo = nullptr;
    QSplitter *Splitter2 = nullptr, *SplitterRight = nullptr;
    QWidget *PanelRight = nullptr;
    QToolBar *ToolBarImages = nullptr;
    QFrame *PanelImage = nullptr;
    QLabel *ImageGoods = nullptr;
    QMenu *PopupImages = nullptr;
    QTimer *TimerRefreshBalances = nullptr;
    QAction *ActionReturn = nullptr, *ActionChangeFilterBalances = nullptr, *NInfo = nullptr, *ActionCurrCens = nullptr;
    QAction *ActionDvigNN = nullptr, *ActionKart = nullptr, *ActionEditField = nullptr, *ActionSearchMNN = nullptr;
    QAction *ActionFindInBadSEries = nullptr, *ActionSynonimsBrak = nullptr, *ActionAddImage = nullptr;
    QAction *ActionDeleteImage = nullptr, *ActionSetImageMain = nullptr, *ActionToGroup = nullptr;
    QToolButton *ToolButton4 = nullptr, *ToolButton5 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TGoodsListMacros FMacros;
    bool FCreated = false;
    bool FDestroying = false;
    QString settingsSection() const;
    void formCreateGoods();
    void formDestroyGoods();
    void applyMacros();
    void addGroupColumns();
    void setDefaultColumns();
    qint64 currentGoodsID() const;
    QFrame *makeImagePanel(int tag);
    void showPicture(QLabel *image, const QImage &picture, qint64 id, qint64 idGoods);
    void showNoPicture(QLabel *image, const QString &text);
    QLabel *imageOf(QFrame *panel) const;
};

// The first open window, front to back, that takes goods now (IsOpened); null when none.
IInterfaceRefGoodsDestination *FindRefGoodsDestination();
// Opens the goods list for a document with its storage: without the right "REF:GOODS" only a
// warning; else the first visible goods list, or a new one, with that storage (0: none).
void OpenRefGoods(qint64 IDStorage);
// RefreshBalances of every open goods list; an error of one is alerted and the others go on.
void RefreshAllRefGoodsBalances();

// The main attachment of the goods list (raises when there is none).
namespace fb {
class Database;
}
fb::Database *RefGoodsDatabase();
