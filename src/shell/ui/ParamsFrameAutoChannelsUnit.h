#pragma once
// The settings page "Автоматизация: Каналы связи".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOChannels : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOChannels(QWidget *Owner);

private:
    void MailEditBtnClick();
};
