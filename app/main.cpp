/*
 * Parses the flags first, so a bad line exits with 2 and --help with 0 before RunApp starts
 * anything.
 */
#include <iostream>

#include "app/App.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    AppOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::cerr << "shooter: " << error << "\n" << Usage();
        return 2;
    }
    if (options.help) {
        std::cout << Usage();
        return 0;
    }
    return RunApp(options, argv[0]);
}
