// Owner of one of the shared precompiled headers (cmake/Vex.cmake); it compiles nothing of its own.
namespace vex_pch {
int owner = 0;
}
