/*
 * Builds a settings page with two parallel groups of connection fields, one for each external
 * database: server, port, database path or alias, and client library. The constructor does all the
 * work, creating each control and passing it at once to BindText with the PARAMS_APP value it
 * edits. Nothing here opens a connection or checks what was typed.
 */
#include "ParamsFrameAutoExternalBasesUnit.h"

TParamsFrameAUTOExternalBases::TParamsFrameAUTOExternalBases(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOExternalBases"));
    // Filters are written as caption|mask pairs, two pairs in each string; the second pair lets
    // the user pick a file with another extension.
    const QString fdb = QStringLiteral("Firebird database (*.fdb)|*.fdb|All files (*.*)|*.*");
    const QString dll = QStringLiteral("Dinamic libraries (*.dll)|*.dll|All files (*.*)|*.*");
    AddGroup(QStringLiteral("Параметры подключения к базе Фармнет:"));
    BindText(AddEdit(QStringLiteral("EditFarmnetServer"), QStringLiteral("имя сервера")), PARAMS_APP(FarmnetServer));
    BindText(AddEdit(QStringLiteral("EditFarmnetPort"), QStringLiteral("порт/сервис")), PARAMS_APP(FarmnetPort));
    BindText(AddFileEdit(QStringLiteral("EditFarmnetAlias"), QStringLiteral("база, алиас"), fdb), PARAMS_APP(FarmnetAlias));
    BindText(AddFileEdit(QStringLiteral("EditFarmnetLibrary"), QStringLiteral("клиентская \r\nбиблиотека"), dll),
             PARAMS_APP(FarmnetLibrary));
    AddGroup(QStringLiteral("Параметры подключения к базе Медзаказ:"));
    BindText(AddEdit(QStringLiteral("EditMedZakazServer"), QStringLiteral("имя сервера")), PARAMS_APP(MedZakazServer));
    BindText(AddEdit(QStringLiteral("EditMedZakazPort"), QStringLiteral("порт/сервис")), PARAMS_APP(MedZakazPort));
    BindText(AddFileEdit(QStringLiteral("EditMedZakazAlias"), QStringLiteral("база, алиас"), fdb), PARAMS_APP(MedZakazAlias));
    BindText(AddFileEdit(QStringLiteral("EditMedzakazLibrary"), QStringLiteral("клиентская \r\nбиблиотека"), dll),
             PARAMS_APP(MedZakazLibrary));
}
