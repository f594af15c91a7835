/*
 * Packs the five texts into one ConfirmSpec and hands back the port's answer unchanged.
 */
#include "zvConfirmUnit.h"

#include "UiPort.h"

int GetConfirm(const QString &Text, const QString &VarIgnoreText, const QString &VarOkText,
               const QString &VarCancelText, const QString &VarCaption)
{
    ConfirmSpec spec;
    spec.Text = Text;
    spec.IgnoreText = VarIgnoreText;
    spec.OkText = VarOkText;
    spec.CancelText = VarCancelText;
    spec.Caption = VarCaption;
    return UiPort().Confirm(spec);
}
