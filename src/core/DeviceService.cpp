// The data module's scanner and watched-folder list as the settings set them.
#include "DeviceService.h"

#include "AutoScanWatch.h"

#include "AppIniFile.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "zvBarCodeScaner.h"
#include "zvShowHintUnit.h"

#include <QFileInfo>

TDeviceService::TDeviceService(QObject *Owner, TErrorNotify Notify)
    : FOwner(Owner), FNotify(std::move(Notify)), FBarCodeScaner(new TzvBarCodeScaner(Owner))
{
}

// Defined here, where TAutoScanWatch is a complete type, as the unique_ptr to it needs; the
// scanner is left to Owner, its parent.
TDeviceService::~TDeviceService() = default;

void TDeviceService::Checkscanerparams()
{
    TAppIniFile *ini = GetAppIniFile();
    TzvBarCodeScaner *s = FBarCodeScaner;
    try {
        TBarcodeSettings &b = s->BarCodeSettings();
        b.TrimThirteenthSymbol = false;
        b.AddLeadedZeroIf12Symbols = ini->BarcodeAddLeadedZeroIf12Symbols();
        TCharCodes *prefix[] = {&b.PrefixCode1, &b.PrefixCode2, &b.PrefixCode3};
        TCharCodes *postfix[] = {&b.PostFixCode1, &b.PostFixCode2, &b.PostFixCode3};
        // The settings count from 1: i = 0 puts BarCodeHeader(1) into PrefixCode1.
        for (int i = 0; i < 3; ++i) {
            prefix[i]->SetValue(ini->BarCodeHeader(i + 1));
            postfix[i]->SetValue(ini->BarCodeTrailer(i + 1));
        }
        // each setter switches the scanner off
        s->SetScanerType(int(ini->BarCodeScanerType()));
        s->SetKBConvertRu2En(ini->BarcodeScanerConvertRu2En());
        s->SetKBConvertCapsLock(ini->BarcodeScanerConvertCapsLock());
        s->SetComport(ini->BarcodeScanerComport());
        s->SetComDevice(ini->BarcodeScanerComDevice());
        s->SetComBaudRate(ini->BarcodeScanerComBAudrate());
        s->SetTimeout(ini->BarcodeScanerTimeout());
        // Must stay after the setters, which would switch the scanner off again. Any type other
        // than keyboard or COM leaves it off.
        s->SetActive(s->ScanerType() == TzvBarCodeScaner::stKeyboard || s->ScanerType() == TzvBarCodeScaner::stCom);
    } catch (const Exception &e) {
        // A scanner with only part of its settings applied is not left running.
        s->SetActive(false);
        CreateHintE(e.message(), QStringLiteral("Ошибка установки параметров сканера"));
    }
}

bool TDeviceService::ScannerNotSet() const { return FBarCodeScaner->ScanerType() == TzvBarCodeScaner::stNone; }

QString TDeviceService::AutoScanDirFileName()
{
    return QFileInfo(TAppIniFile::ProgramIniFileName()).absolutePath() + QStringLiteral("/AutoScanFiles.v2.xml");
}

void TDeviceService::GetAutoScanDirIni(MemDataSet &Dataset)
{
    Dataset.Close();
    const QString file = AutoScanDirFileName();
    // A saved file is loaded as it is; the definitions below serve only when there is none, and
    // their names must stay those that CheckAutoScanDir and RunAutoScanDir read.
    if (QFileInfo::exists(file)) {
        Dataset.LoadFromFile(file);
        Dataset.Open();
        return;
    }
    Dataset.GetFieldDefs().Clear();
    Dataset.GetFieldDefs().Add(QStringLiteral("DirName"), ftString, 255);
    Dataset.GetFieldDefs().Add(QStringLiteral("AliasName"), ftString, 100);
    Dataset.GetFieldDefs().Add(QStringLiteral("DirCommand"), ftInteger, 0);
    Dataset.GetFieldDefs().Add(QStringLiteral("DirFileName"), ftString, 255);
    Dataset.CreateDataSet();
}

void TDeviceService::SaveAutoScanDirIni(MemDataSet &Dataset)
{
    // A row still being edited is posted first, else its changes would be missing from the file.
    if (Dataset.State() == dsEdit || Dataset.State() == dsInsert)
        Dataset.Post();
    Dataset.SaveToFile(AutoScanDirFileName(), PacketFormat::Xml);
}
