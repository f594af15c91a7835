#pragma once
// TQREditPanelForm: the command surface of the layout designer. Its toolbars (on the control
// bar ControlBarTop11) and its main menu MainMenuEditor go onto the designer's window; its own
// window ("Панель управления") stays hidden. The rules are TQREditPanelModel's and the
// commands' (PanelCommands.h); this form binds widgets to them by object name.
//
// The toolbar layout is read at creation and written at destruction (unless "По-умолчанию"
// was chosen) in the section "TQREditPanelForm" of the control-bar file.
#include "QREditPanelModel.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCloseEvent;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;

class TQREditPanelForm : public QWidget
{
    Q_OBJECT
public:
    explicit TQREditPanelForm(TLayoutEditSession &session, QWidget *parent = nullptr);
    ~TQREditPanelForm() override;

    TQREditPanelModel &Model() { return *FModel; }

    QWidget *ControlBarTop11;
    QMenuBar *MainMenuEditor;
    QMenu *PopupMenuAddButton;
    QMenu *NPanelsList;
    QAction *NSave, *NChangeVariantName, *NClearVariant, *NDeleteVariant, *NMinus, *NShowEnabled, *NHideButtons,
        *NSelectAll;
    QList<QToolBar *> ToolBars; // in the order of the form

    // A control of the panel by object name (buttons, boxes, edits); null when none.
    QWidget *ControlByName(const QString &name) const { return FControls.value(name); }
    template <class T>
    T *Control(const QString &name) const { return qobject_cast<T *>(ControlByName(name)); }

    // Refreshes every control from the selection.
    void SetEditorButtons();

    // The edited window's close handler: the save question (Part of the panel's commands).
    // Answers whether the window may close.
    bool ThOnClose();

    // Bound by the designer's window: save the variant, the field names and constants the
    // caption editor offers, the view's repaint and the status bar.
    std::function<void()> OnSave;
    std::function<QStringList()> FieldNames;
    // The display names of FieldNames, in their order; the field list shows them with the raw
    // name as the item's tool tip.
    std::function<QStringList()> FieldLabels;
    std::function<QStringList()> ConstantNames;
    std::function<void()> OnViewChanged;
    // Closes the edited window (BtnCancel, "Выход", after deleting the variant).
    std::function<void()> CloseEditedForm;
    // Deletes the saved variant (DeleteSavedReport).
    std::function<void()> DeleteSavedReport;

private:
    void buildToolbars();
    void buildMenus();
    void applyControls();
    void afterR();
    void runAlign(const QString &button);
    void editCaption();
    void editDopParams();
    void fontDialog();
    void deleteOrClearVariant(bool clear);
    void defaultToolbars();
    // Runs fn with the control bar on the panel (the layout's section is the panel's class).
    void atHome(const std::function<void()> &fn);
    QToolBar *addBar(const char *name, const QString &caption);
    QToolButton *button(QToolBar *bar, const char *name, const QString &glyph, const QString &hint,
                        bool checkable = false);
    void registerControl(QWidget *w) { FControls.insert(w->objectName(), w); }

    TLayoutEditSession &FSession;
    std::unique_ptr<TQREditPanelModel> FModel;
    QHash<QString, QWidget *> FControls;
};
