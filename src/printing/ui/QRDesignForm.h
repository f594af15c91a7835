#pragma once
// The layout designer's window: the design view of the edited report in a scroll area, the
// panel's toolbars and menu, the three-panel status bar and the object pop-up menu. It runs
// the variant commands of the editor (save, save as, rename, report properties, the object
// list) and asks the panel's save question when it closes.
#include "LayoutEditSession.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QMenu;
class QScrollArea;
class TQRDesignView;
class TQREditPanelForm;
class TRepoEdit;

class TQRDesignForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TQRDesignForm(TRepoEdit &edit, QWidget *parent = nullptr);
    ~TQRDesignForm() override;

    TLayoutEditSession &Session() { return *FSession; }
    TRepoEdit &Editor() { return FEdit; }

    TQREditPanelForm *ThPanel = nullptr;
    TQRDesignView *View;
    QScrollArea *ScrollBox;
    QLabel *StatusPanel[3];
    QMenu *POPUPREPORT_ZV;

    // The commands the editor binds to the panel.
    void SaveVariant();
    void RenameVariant();
    void ShowReportProperties();
    void ShowObjectList();

    // One editing session: the window shown, the call returns when it closes.
    static void RunSession(TRepoEdit &edit);

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void updateStatus();
    QStringList fieldNames(bool labels = false) const; // with labels: the display names
    QStringList constantNames() const;

    TRepoEdit &FEdit;
    std::unique_ptr<TLayoutEditSession> FSession;
};

// Registers the designer with the layout editor (the print manager then offers "Редактор")
// and its expression builder with the barcode dialog.
void InstallLayoutDesigner();
