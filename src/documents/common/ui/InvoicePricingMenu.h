#pragma once
// The "Расценка" drop-down of both invoice windows: the menu PMPrices on the tool button
// NacenkaButton (the button runs the default item) with the standard dialog, the two
// alternative-group variants, for the outgoing invoice the contract's goods list and the
// fixed mark-ups, and one item per line of the database-wide section "pricescripts". A chosen
// item other than the standard dialog becomes the default and is remembered in the window's
// local section ("defaultPMPricesIndex" incoming, "defaultPMPricesIndex1" outgoing). The
// incoming window also gets NacenkaZakupButton and SpButtonSetReestrCens. Every item works on
// the document through TInvoicePricing.
#include "InvoicePricing.h"

#include <QObject>
#include <functional>

class QAction;
class QDialog;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

class TInvoicePricingMenu : public QObject
{
    Q_OBJECT
public:
    // Form: the window (its class names the local section); Bar: where the buttons go;
    // Engine: a pricing engine over the open document; IsOpened: whether a document is open.
    TInvoicePricingMenu(QWidget *Form, QToolBar *Bar, bool IsOutput, std::function<TInvoicePricing()> Engine,
                        std::function<bool()> IsOpened);

    QToolButton *NacenkaButton = nullptr;
    QMenu *PMPrices = nullptr;
    QAction *NStdNac = nullptr, *NNacAltGr = nullptr, *NNacAltGr1 = nullptr, *NNacFromSpec = nullptr,
            *NNacFromFDSC = nullptr;
    QToolButton *NacenkaZakupButton = nullptr, *SpButtonSetReestrCens = nullptr;   // incoming only
    bool FPMPricesCreated = false;

    // Shows a dialog modally; true on OK. Tests replace it to fill the dialog and answer.
    std::function<bool(QDialog &)> ExecDialog;
    // The window shows the document's totals under its grid (after every run).
    std::function<void()> ShowTotals;

    void NacenkaButtonClick();
    void NStdNacClick();
    void NNacAltGrClick(QAction *Item);
    void NNacFromFDSCClick();
    void NNacFromSpecClick();
    void PMPricesItemClick(QAction *Item);
    void NacenkaZakupButtonClick();
    void SpButtonSetReestrCensClick();
    void SaveDefaultPMPrices();
    void RestoreDefaultPMPrices();
    // The section and key of the remembered default item.
    QString Section() const;
    QString DefaultKey() const;

private:
    QWidget *FForm;
    bool FIsOutput;
    std::function<TInvoicePricing()> FEngine;
    std::function<bool()> FIsOpened;
    void makeDefault(QAction *Item);
    void totals();
};
