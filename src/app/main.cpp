#include <cstdio>

// The program's start-up arrives with the main window; until then only the libraries are built.
int main()
{
    std::puts("Программа пока не может быть запущена: собраны только её библиотеки.");
    return 0;
}
