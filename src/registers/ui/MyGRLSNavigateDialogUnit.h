#pragma once
// The dialog "Подтверждение:" shown when the site's answer was not recognised: close, or show
// the received page or open the request, each in the system's or the embedded browser.
#include <QDialog>

class TMyGRLSNavigateDialogForm : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Close, PageExternal, PageEmbedded, LinkExternal, LinkEmbedded };
    explicit TMyGRLSNavigateDialogForm(QWidget *parent = nullptr);
    Choice Chosen() const { return FChosen; }
    void Choose(Choice c);

private:
    Choice FChosen = Close;
};
