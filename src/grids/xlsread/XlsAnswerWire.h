#pragma once
// The answer the .xls reading helper (vexxls) writes on its standard output, and the program
// decodes (XlsHelperAnswer.cpp). Numbers are little-endian whatever the machine.
//
//   sheet names:  'N', u32 count, count × (u32 length, UTF-8 bytes), end
//   one sheet:    'S', u32 rows, u16 columns, cells in the order of rows and then columns, end;
//                 a cell is u8 type (libfreexl's FREEXL_CELL_*), u32 row, u16 column, then
//                 an i32 for INT, the 8 bytes of an IEEE double for DOUBLE, or u32 length and
//                 UTF-8 bytes for TEXT, SST_TEXT, DATE, DATETIME and TIME
//   sheet unreadable: 'P', end
//   end:          u8 0, u32 number of names or cells written, the three bytes "END"
//
// Nothing may follow the end. A book the library cannot open gives no answer and exit status 2.
#include <cstdint>

namespace xlswire {

constexpr char Names = 'N';
constexpr char Sheet = 'S';
constexpr char SheetUnreadable = 'P';
constexpr std::uint8_t EndTag = 0;
constexpr char EndMark[3] = {'E', 'N', 'D'};

constexpr std::uint8_t CellInt = 102;
constexpr std::uint8_t CellDouble = 103;
constexpr std::uint8_t CellText = 104;
constexpr std::uint8_t CellSstText = 105;
constexpr std::uint8_t CellDate = 106;
constexpr std::uint8_t CellDateTime = 107;
constexpr std::uint8_t CellTime = 108;

constexpr int ExitCannotOpen = 2;
constexpr int ExitUsage = 3;
constexpr int ExitWriteFailed = 4;

} // namespace xlswire
