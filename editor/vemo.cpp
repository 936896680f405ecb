/*
 * Program entry point, passing the command line to vemo_main and returning its result.
 */
#include "editor/main_program.h"

int main(int argc, char **argv) {
    return vemo::vemo_main(argc, argv);
}
