// vexxls: reads an old .xls book with libfreexl in a process of its own, so that a book the
// library cannot cope with ends this process and never the program that asked. The answer is
// written in binary on the standard output (XlsAnswerWire.h).
//   vexxls names FILE                  the names of the sheets
//   vexxls sheet INDEX MAXROWS FILE    the sheet's size and cells; none when it has more than
//                                      MAXROWS rows (the program refuses such a sheet)
// The end mark is written only after the library has closed the book, so a fault in its clean-up
// leaves the answer without it. The process ends with _exit once the answer is flushed: nothing
// run at exit (a leak report of a checking build) can change or spoil a complete answer.
#include "XlsAnswerWire.h"

#include <freexl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static_assert(xlswire::CellInt == FREEXL_CELL_INT && xlswire::CellDouble == FREEXL_CELL_DOUBLE
              && xlswire::CellText == FREEXL_CELL_TEXT && xlswire::CellSstText == FREEXL_CELL_SST_TEXT
              && xlswire::CellDate == FREEXL_CELL_DATE && xlswire::CellDateTime == FREEXL_CELL_DATETIME
              && xlswire::CellTime == FREEXL_CELL_TIME);

namespace {

[[noreturn]] void finish(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        _exit(xlswire::ExitWriteFailed);
    _exit(status);
}

void put(const void *p, size_t n)
{
    if (n && std::fwrite(p, 1, n, stdout) != n)
        _exit(xlswire::ExitWriteFailed);
}

void putByte(std::uint8_t v) { put(&v, 1); }

void putLe(std::uint64_t v, int bytes)
{
    unsigned char b[8];
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
    put(b, size_t(bytes));
}

void putText(const char *s)
{
    const size_t n = s ? std::strlen(s) : 0;
    if (n > 0xFFFFFFFFu)
        _exit(xlswire::ExitWriteFailed);
    putLe(n, 4);
    put(s, n);
}

void putEnd(std::uint32_t items)
{
    putByte(xlswire::EndTag);
    putLe(items, 4);
    put(xlswire::EndMark, sizeof xlswire::EndMark);
}

// A whole decimal number of the argument, or false.
bool number(const char *s, unsigned long max, unsigned long &out)
{
    if (!s || *s < '0' || *s > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    out = std::strtoul(s, &end, 10);
    return errno == 0 && *end == '\0' && out <= max;
}

const void *open(const char *file)
{
    const void *h = nullptr;
    if (freexl_open(file, &h) != FREEXL_OK)
        finish(xlswire::ExitCannotOpen);
    return h;
}

void names(const char *file)
{
    const void *h = open(file);
    unsigned int count = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    putByte(xlswire::Names);
    putLe(count, 4);
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name);
        putText(name);
    }
    freexl_close(h);
    putEnd(count);
}

void sheet(unsigned long index, unsigned long maxRows, const char *file)
{
    const void *h = open(file);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, static_cast<unsigned short>(index)) != FREEXL_OK
        || freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
        freexl_close(h);
        putByte(xlswire::SheetUnreadable);
        putEnd(0);
        return;
    }
    putByte(xlswire::Sheet);
    putLe(rows, 4);
    putLe(cols, 2);
    std::uint32_t written = 0;
    // A damaged header can claim billions of rows (of no columns), each then walked in turn.
    if (rows <= maxRows)
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    continue;
                switch (v.type) {
                case FREEXL_CELL_INT:
                case FREEXL_CELL_DOUBLE:
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    break;
                default:
                    continue;
                }
                putByte(static_cast<std::uint8_t>(v.type));
                putLe(r, 4);
                putLe(c, 2);
                if (v.type == FREEXL_CELL_INT) {
                    putLe(static_cast<std::uint32_t>(v.value.int_value), 4);
                } else if (v.type == FREEXL_CELL_DOUBLE) {
                    std::uint64_t bits;
                    std::memcpy(&bits, &v.value.double_value, sizeof bits);
                    putLe(bits, 8);
                } else {
                    putText(v.value.text_value);
                }
                ++written;
            }
    freexl_close(h);
    putEnd(written);
}

} // namespace

int main(int argc, char **argv)
{
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    unsigned long index = 0, maxRows = 0;
    if (argc == 3 && std::strcmp(argv[1], "names") == 0)
        names(argv[2]);
    else if (argc == 5 && std::strcmp(argv[1], "sheet") == 0 && number(argv[2], 0xFFFF, index)
             && number(argv[3], 0xFFFFFFFFul, maxRows))
        sheet(index, maxRows, argv[4]);
    else {
        std::fputs("vexxls names FILE | vexxls sheet INDEX MAXROWS FILE\n", stderr);
        _exit(xlswire::ExitUsage);
    }
    finish(0);
}
