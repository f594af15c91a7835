/*
 * Builds a settings page with three folder fields for the archiver library and programs, each
 * bound as text to its own PARAMS_APP value.
 */
#include "ParamsFrameAutoIntegrationUnit.h"

TParamsFrameAUTOIntegration::TParamsFrameAUTOIntegration(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOIntegration"));
    // The folders are stored as typed; nothing loads a library from them.
    BindText(AddDirEdit(QStringLiteral("EditSevenZipDLLPath"),
                        QStringLiteral("Размещение библиотеки 7z.dll:\r\n(разрядность dll-ки и приложения должны совпадать)")),
             PARAMS_APP(SevenZipDLLPath));
    // A program runs in its own process, so its bitness is free, whereas a DLL must match the
    // process that loads it.
    BindText(AddDirEdit(QStringLiteral("EditSevenZipExePath"),
                        QStringLiteral("Размещение модулей 7z:\r\n(любая разрядность архиваторов)")),
             PARAMS_APP(SevenZipExePath));
    BindText(AddDirEdit(QStringLiteral("EditRARPath"), QStringLiteral("Размещение приложений rar(winrar):\r\n(любая разрядность)")),
             PARAMS_APP(RarPath));
}
