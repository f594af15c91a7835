#pragma once
// The rejected-series helpers every list of goods and lots uses: the colours of a bad-series
// type (from the workstation's settings, section "colors"), the number and names of the types
// (from the database's GET_TYPENAME_BS) and the script module that offers the latter two.
#include <QString>
#include <QtGlobal>

class TAppIniFile;

// Colours are 0x00BBGGRR values; 0 and kBadSeriaColorNone mean "not set".
constexpr quint32 kBadSeriaColorNone = 0x1FFFFFFFu;

struct TBadSeriaColors
{
    bool HasFontColor = false;
    bool HasBackColor = false;
    bool BoldSeria = false;
    quint32 FontColor = 0;
    quint32 BackColor = 0;
};

// The colour factor of a type (1 to 8, or 100 to 800): 1 to 7, types 7 and 8 sharing 7; 0 for
// any other type.
int BadSeriaColorFactor(int BadSeriaType);
// Colours of a type from ini (the workstation's settings when null).
TBadSeriaColors GetBadSeriaColors(int BadSeriaType, TAppIniFile *ini = nullptr);

// The number of bad-series types and the name of one ("select result_name from
// GET_TYPENAME_BS(:TYPE_BS)", the first row: type 0 gives the name of type 1, a type outside
// 0 to 8 the empty string), through the program's data module.
int GetBadSeriesTypeCount();
QString GetBadSeriesTypeName(int BadSeriaType);

// Adds the module of GetBadSeriesTypeCount and GetBadSeriesTypeName to the script modules
// (once); the program calls it at start-up, before the first script host.
void RegisterBadSeriesScriptModule();
