// What Setup.exe does with an exception that nothing catches: it ends at once, through abort().
//
// The C++ library's default handler first prints the exception's type by its demangled name, and for
// that it brings the library's whole name demangler (about 46 KB) into the program. Setup.exe has no
// console to print to, so this handler ends the process the way the default one does after printing.
// Defining the default handler here keeps the library's own object, and the demangler, out of the link.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx
